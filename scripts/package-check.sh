#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# package-check.sh BUILD_DIR: makes the Debian package from a built tree, unpacks it into a
# temporary root, checks its desktop files, and starts the installed program headless. The
# program must keep its data in the XDG data folder, reach its main window and start its
# engine from the installed library folder, then stop when asked.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
pid=
cleanup() {
  [[ -n "$pid" ]] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "package-check: $*" >&2
  exit 1
}

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null) || fail "cpack did not make the package"
deb=$(ls "$work"/out/tavrin_*.deb)
depends=$(dpkg-deb --field "$deb" Depends)
[[ "$depends" == *libqt6widgets6* ]] || fail "the package does not depend on Qt: $depends"
root="$work/root"
dpkg-deb -x "$deb" "$root"

program="$root/usr/bin/tavrin"
engine=$(find "$root/usr/lib" -name libtavrin-gnutella.so)
for file in "$program" "$engine" \
    "$root/usr/share/applications/tavrin.desktop" \
    "$root/usr/share/metainfo/tavrin.metainfo.xml" \
    "$root/usr/share/icons/hicolor/scalable/apps/tavrin.svg" \
    "$root/usr/share/icons/hicolor/48x48/apps/tavrin.png" \
    "$root/usr/share/doc/tavrin/README.md" \
    "$root/usr/share/doc/tavrin/copyright" \
    "$root/usr/share/doc/tavrin/changelog.gz" \
    "$root/usr/share/man/man1/tavrin.1.gz"; do
  [[ -n "$file" && -f "$file" ]] || fail "missing from the package: ${file#$root}"
done
# Every page the README links to is installed beside it.
for page in $(grep -o '(docs/[a-z-]*\.md' "$root/usr/share/doc/tavrin/README.md" | cut -c2- | sort -u); do
  [[ -f "$root/usr/share/doc/tavrin/$page" ]] || fail "the README links to $page, which is not installed"
done
grep -qx "MimeType=x-scheme-handler/magnet;" "$root/usr/share/applications/tavrin.desktop" ||
  fail "the desktop entry does not take magnet links"
# Debian's own check of the package: no error and no warning (informational notes pass).
command -v lintian >/dev/null || fail "lintian is not installed (scripts/packages.txt lists it)"
lintian --fail-on error,warning "$deb" > "$work/lintian.txt" 2>&1 ||
  { cat "$work/lintian.txt" >&2; fail "lintian found errors or warnings"; }
# The package's scripts call no ldconfig: the engine library is private to the program.
[[ -z "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'postinst|postrm')" ]] ||
  fail "the package carries maintainer scripts"
version=$(dpkg-deb --field "$deb" Version)
[[ "$(zcat "$root/usr/share/doc/tavrin/changelog.gz" | sed -n 1p)" == "tavrin ($version) "* ]] ||
  fail "the changelog's first entry is not version $version"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/tavrin.metainfo.xml" ||
  fail "the AppStream metainfo does not name release $version"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/tavrin.desktop" || fail "desktop entry"
fi
if command -v appstreamcli >/dev/null; then
  # The component is named after the program, as its desktop entry and executable are.
  appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info \
    "$root/usr/share/metainfo/tavrin.metainfo.xml" >/dev/null || fail "AppStream metainfo"
fi

# A user of its own: settings, data and lock folders; no connecting and no web fetches.
home="$work/home"
mkdir -p -m 700 "$home/runtime"
mkdir -p "$home/config/Tavrin" "$home/data/tavrin/Data"
printf '[Options]\nAutoConnect=0\nUpdateCaches=0\n' > "$home/config/Tavrin/Tavrin.ini"
# The engine start merges this default host list into Data/cache.net.
printf '127.0.0.1:6346\r\n' > "$home/data/tavrin/Data/defaultcache.net"
env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" \
  XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
  QT_QPA_PLATFORM=offscreen "$program" > "$work/output.txt" 2>&1 &
pid=$!
# Splash (3 s), main window, engine 5 s after the window first shows.
for ((tenth = 0; tenth < 400; ++tenth)); do
  grep -qs "127.0.0.1:6346" "$home/data/tavrin/Data/cache.net" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid" && status=0 || status=$?
  pid=
  cat "$work/output.txt" >&2
  fail "the installed program ended by itself with status $status"
fi
grep -qs "127.0.0.1:6346" "$home/data/tavrin/Data/cache.net" ||
  { cat "$work/output.txt" >&2; fail "the installed program did not start its engine"; }
for folder in Covers Lyrics; do
  [[ -d "$home/data/tavrin/$folder" ]] || fail "no $folder in the XDG data folder"
done
[[ -f "$home/data/tavrin/Data/MyMedia.edb" ]] || fail "no music library in the XDG data folder"
[[ ! -e "$root/usr/bin/Data" && ! -e "$root/usr/bin/Covers" ]] ||
  fail "the installed program wrote beside its executable"

kill -TERM "$pid"
wait "$pid" && status=0 || status=$?
pid=
# 143: ended by the signal's default action; anything else is a crash or a failed exit.
[[ $status -eq 0 || $status -eq 143 ]] ||
  { cat "$work/output.txt" >&2; fail "the installed program stopped with status $status"; }
echo "package-check: $(basename "$deb") installs and runs"
