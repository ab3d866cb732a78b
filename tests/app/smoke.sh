#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the program headless with its own settings and lock folders, lets it run past the
# engine start, and fails when it ended by itself before being asked to stop. It is then stopped
# with SIGTERM, as a logout or shutdown does, and must take its orderly way out: exit status 0,
# the search histories and the engine's host caches written, and its lock released.
set -u
program=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime" "$home/config" "$home/config/Tavrin"
# No automatic connection: a test never reaches out to the network's bootstrap hosts.
printf '[Options]\nAutoConnect=0\nUpdateCaches=0\n' > "$home/config/Tavrin/Tavrin.ini"
data=$(dirname "$program")/Data
mkdir -p "$data"
QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
  "$program" &
pid=$!
sleep 11
if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid"
  echo "tavrin ended early with status $?"
  exit 1
fi
# The engine writes its caches at its start too: only what is written after this counts.
touch "$home/stopping"
sleep 1
kill -TERM "$pid"
wait "$pid"
status=$?
failed=0
if [[ $status -ne 0 ]]; then
  echo "tavrin ended with status $status after SIGTERM instead of taking its exit steps"
  failed=1
fi
for file in keywords.dat artists.dat cache.net ultracache.net webcache.net; do
  if [[ ! "$data/$file" -nt "$home/stopping" ]]; then
    echo "Data/$file was not written at the end"
    failed=1
  fi
done
if [[ -e "$home/runtime/Tavrin.lock" ]]; then
  echo "Tavrin.lock was left behind"
  failed=1
fi
[[ $failed -eq 0 ]] && echo "tavrin ran for 11 seconds and ended in order on SIGTERM"
exit $failed
