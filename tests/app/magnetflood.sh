#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the program headless, lets its engine start, then floods its second-start socket with
# thousands of magnet links, one second start each, and stops it with SIGTERM while the flood
# is being taken: it must take its orderly way out (status 0) within its 3-second promise.
set -u
program=$1
flood=$2
links=${3:-4000}
home=$(mktemp -d)
pid=
floodpid=
cleanup() {
  [[ -n $floodpid ]] && kill "$floodpid" 2>/dev/null
  [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
mkdir -m 700 "$home/runtime" "$home/config" "$home/config/Tavrin"
# No automatic connection: a test never reaches out to the network's bootstrap hosts.
printf '[Options]\nAutoConnect=0\nUpdateCaches=0\n' > "$home/config/Tavrin/Tavrin.ini"
mkdir -p "$(dirname "$program")/Data"
QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
  "$program" 2>"$home/stderr" &
pid=$!
# The engine starts a few seconds after the window.
sleep 11
if ! kill -0 "$pid" 2>/dev/null; then
  echo "tavrin ended early"
  exit 1
fi
"$flood" "$home/runtime/Tavrin.socket" "$links" > "$home/delivered" &
floodpid=$!
# The flood is under way, and its first links are being taken.
sleep 4
start=$(date +%s%N)
kill -TERM "$pid"
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
took=$((($(date +%s%N) - start) / 1000000))
if kill -0 "$pid" 2>/dev/null; then
  echo "tavrin had not ended ${took} ms after SIGTERM with a flood of $links links under way"
  exit 1
fi
wait "$pid"
status=$?
pid=
if [[ $status -ne 0 ]]; then
  echo "tavrin ended with status $status after SIGTERM"
  exit 1
fi
if ((took > 3000)); then
  echo "tavrin took ${took} ms to end after SIGTERM with a flood of $links links under way"
  exit 1
fi
echo "tavrin ended in order ${took} ms after SIGTERM with a flood of $links links under way"
