#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# kelvo-demo under Xvfb with its own D-Bus session and accessibility bus, its tree read over
# AT-SPI (as Orca reads it) during a whole verification.
#   check-atspi.sh <kelvo-demo> <atspi-walk.py>
# Three runs: a whole verification to success (screens, picker, countdown, dialogs) in Persian, the
# SDK's default, and again in English (the demo's --language en), where every name must also be
# English; and an invalid national code (the alert). The demo's settings file is a fresh one, so a
# language or text scale set by hand is not read.
# Exit 77 (skipped) where the accessibility bus or its Python binding is missing.
set -uo pipefail
demo=$1 walker=$2
python=/usr/bin/python3
launcher=/usr/libexec/at-spi-bus-launcher
for tool in "$python" "$launcher"; do
  [ -x "$tool" ] || { echo "skipped: $tool is missing"; exit 77; }
done
command -v dbus-run-session >/dev/null && command -v xvfb-run >/dev/null || { echo "skipped: no dbus-run-session or xvfb-run"; exit 77; }
"$python" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null || { echo "skipped: no Atspi binding"; exit 77; }

config=$(mktemp -d) || exit 1
trap 'rm -rf "$config"' EXIT
dbus-run-session -- env XDG_CONFIG_HOME="$config" bash -c '
  launcher=$1 python=$2 walker=$3 demo=$4
  "$launcher" --launch-immediately --a11y=1 >/dev/null 2>&1 &
  bus=$!
  trap "kill $bus 2>/dev/null" EXIT
  sleep 0.5
  # An authority file of our own: xvfb-run then makes no temporary folder, whose removal at the
  # end could fail (exit 5) and stand in for the program'"'"'s own exit code.
  run=(xvfb-run --auto-servernum --auth-file="$XDG_CONFIG_HOME/Xauthority" --server-args="-screen 0 1280x1024x24"
       env QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$demo" --headless --timeout 120)
  status=0
  "$python" "$walker" kelvo-demo 0 button,dialog,picture,announcement "${run[@]}" --mode compact || status=1
  "$python" "$walker" kelvo-demo 1 button,alert "${run[@]}" --national-code 0013542418 || status=1
  "$python" "$walker" --language en kelvo-demo 0 button,dialog,picture,announcement "${run[@]}" --mode compact \
    --language en || status=1
  exit $status
' bash "$launcher" "$python" "$walker" "$demo"
