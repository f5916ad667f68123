#!/usr/bin/env bash
# Runs a program on an Xvfb display of its own, which ends with it. With
# XFT_DPI set, the display's resources claim that density.
#   [XFT_DPI=N] under_xvfb.sh PROGRAM [ARGUMENT...]
set -euo pipefail
work=$(mktemp -d)
pids=()
# shellcheck source=window_checks.sh
source "$(dirname "$0")/window_checks.sh"
trap end_processes_and_work EXIT
if [ -n "${XFT_DPI:-}" ]; then
  # Xvfb forgets the resources when its last client leaves, unless told not to.
  start_display -noreset
  echo "Xft.dpi: $XFT_DPI" | xrdb -nocpp -merge
else
  start_display
fi
XDG_RUNTIME_DIR="$work" "$@"
