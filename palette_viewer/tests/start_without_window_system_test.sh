#!/usr/bin/env bash
# A start where no window can open ends with one line on standard error and
# status 2, never an abort: with no display at all, and with a platform that
# Qt has no plugin for.
#   start_without_window_system_test.sh PALETTE_VIEWER
set -euo pipefail
viewer=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expect_start() {  # label, expected line, environment...
  local label=$1 expected=$2 status=0
  shift 2
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work" "$@" "$viewer" \
    >"$work/out" 2>"$work/err" </dev/null || status=$?
  [ "$status" -eq 2 ] || { echo "FAIL: $label: status $status, stderr: $(cat "$work/err")" >&2; exit 1; }
  [ ! -s "$work/out" ] || { echo "FAIL: $label: wrote to standard output: $(cat "$work/out")" >&2; exit 1; }
  [ "$(cat "$work/err")" = "$expected" ] ||
    { echo "FAIL: $label: stderr was '$(cat "$work/err")', not '$expected'" >&2; exit 1; }
}

expect_start "no display" \
  "palette-viewer: no display to open a window on (WAYLAND_DISPLAY and DISPLAY are unset)"
expect_start "a Wayland session without a compositor" \
  "palette-viewer: no display to open a window on (WAYLAND_DISPLAY and DISPLAY are unset)" XDG_SESSION_TYPE=wayland
expect_start "a platform without a plugin" \
  "palette-viewer: no window system could be started (Could not find the Qt platform plugin \"nowhere\" in \"\")" \
  QT_QPA_PLATFORM=nowhere
expect_start "an X display that is not there" \
  "palette-viewer: no window system could be started (could not connect to display :999)" DISPLAY=:999
echo "every start without a window system: one line, status 2"
