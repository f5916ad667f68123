#!/usr/bin/env bash
# Runs a program on an Xvfb display of its own, which ends with it.
#   under_xvfb.sh PROGRAM [ARGUMENT...]
set -euo pipefail
work=$(mktemp -d)
pids=()
# shellcheck source=window_checks.sh
source "$(dirname "$0")/window_checks.sh"
trap end_processes_and_work EXIT
start_display
XDG_RUNTIME_DIR="$work" "$@"
