#!/usr/bin/env bash
# Starts the built program in a real X window under an Xvfb of its own that
# claims 144 pixels per inch (Xft.dpi), clicks Load, and checks in a
# screenshot that the outer frame keeps its stored place and size, that the
# buttons are scaled by the height of the font's digit, and that Image2's
# cells are 15 by 15 screen pixels with white lines.
#   real_window_density_test.sh PALETTE_VIEWER MAKE_SAMPLES
set -euo pipefail

viewer=$1
make_samples=$2
work=$(mktemp -d)
pids=()
cleanup() {
  local index
  for ((index = ${#pids[@]} - 1; index >= 0; index--)); do kill "${pids[index]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failed_shot_name=palette-viewer-density-failed-shot.png
# shellcheck source=window_checks.sh
source "$(dirname "$0")/window_checks.sh"

mkdir -p "$work/app/genew"
cp "$viewer" "$work/app/palette-viewer"
"$make_samples" "$work/samples"
picture=sunset-8bit-256.bmp
cp "$work/samples/$picture" "$work/app/genew/"

# Xvfb clears the resources when its last client leaves, as xrdb does, unless
# told not to reset.
start_display -noreset
echo "Xft.dpi: 144" | xrdb -nocpp -merge
export XDG_CONFIG_HOME="$work/config"
(cd / && exec "$work/app/palette-viewer") >"$work/viewer.log" 2>&1 &
pids+=($!)
window=$(timeout 20 xdotool search --sync --name '^Form1$' | head -n1) || fail "no window titled Form1"
sleep 0.5

# No window manager frames it, so the window is its outer rectangle.
eval "$(xdotool getwindowgeometry --shell "$window")"  # sets X, Y, WIDTH and HEIGHT
# Inside the Load button for any digit height from 13 to 39.
xdotool mousemove --window "$window" 30 24 click 1
wait_for_caption "$window" "$picture"
sleep 0.5
import -window root "$work/shot.png"

expect_second_density "$X" "$Y" "$WIDTH" "$HEIGHT"
echo "real window at 144 dpi: outer frame as stored, buttons scaled for a digit of $digit_height pixels, Image2's cells 15 by 15"
