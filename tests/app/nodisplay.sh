#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# --help and --version answer in a terminal without any display: no window system is asked for.
set -u
program=$1
failed=0
for option in --help -h --version; do
  output=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" "$option" 2>&1)
  status=$?
  if [[ $status -ne 0 ]]; then
    echo "tavrin $option ended with status $status: $output"
    failed=1
  fi
  case $option in
    --version) wanted="Tavrin [0-9]" ;;
    *) wanted="Usage: " ;;
  esac
  if ! grep -q "$wanted" <<<"$output"; then
    echo "tavrin $option did not print \"$wanted\": $output"
    failed=1
  fi
done
[[ $failed -eq 0 ]] && echo "tavrin answered --help, -h and --version without a display"
exit $failed
