#!/usr/bin/env bash
# Starts the built program in a real X window under Xvfb, from a folder of
# its own with a "genew" beside it, clicks Load with xdotool, and checks the
# caption and both grids in a screenshot. Then clicks Save Palette, types a
# path into the save dialog and checks the file against the picture's table.
# Then, on a display that claims 144 pixels per inch, checks that the outer
# frame keeps its stored place and size, that the buttons are scaled by the
# height of the font's digit, and that Image2's cells are 15 by 15 screen
# pixels with white lines. Then the same with QT_SCALE_FACTOR=2 and
# QT_SCREEN_SCALE_FACTORS=2, every pixel of both controls.
#   real_window_test.sh PALETTE_VIEWER MAKE_SAMPLES
set -euo pipefail

viewer=$1
make_samples=$2
work=$(mktemp -d)
pids=()
# shellcheck source=window_checks.sh
source "$(dirname "$0")/window_checks.sh"
trap end_processes_and_work EXIT

mkdir -p "$work/app/genew"
cp "$viewer" "$work/app/palette-viewer"
"$make_samples" "$work/samples"
picture=sunset-8bit-256.bmp
cp "$work/samples/$picture" "$work/app/genew/"

start_display

# Qt's file dialog keeps its history in the user's settings: not the user's here.
export XDG_CONFIG_HOME="$work/config"
(cd / && exec "$work/app/palette-viewer") >"$work/viewer.log" 2>&1 &
pids+=($!)
window=$(timeout 20 xdotool search --sync --name '^Form1$' | head -n1) || fail "no window titled Form1"

# Task bars group the window by its class and may show its icon name: both
# are the application title, made from the executable's name.
xprop -id "$window" WM_CLASS | grep -q ', "palette-viewer"$' || fail "WM_CLASS is $(xprop -id "$window" WM_CLASS)"
[ "$(xprop -id "$window" _NET_WM_ICON_NAME)" = '_NET_WM_ICON_NAME(UTF8_STRING) = "palette-viewer"' ] ||
  fail "the icon name is $(xprop -id "$window" _NET_WM_ICON_NAME)"

# The Load button sits at 8,8 with a size of 57 by 33 in the client area.
xdotool mousemove --window "$window" 30 24 click 1
wait_for_caption "$window" "$picture"
sleep 0.5
import -window root "$work/shot.png"

eval "$(xdotool getwindowgeometry --shell "$window")"  # sets X and Y of the client area

expect_both_grids

echo "real window: caption and both grids as expected"

# Save Palette sits at 72,8 with a size of 89 by 33 in the client area.
mkdir -p "$work/out"
saved="$work/out/sunset palette"  # a space, and no extension to be added
xdotool mousemove --window "$window" 116 24 click 1
dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Save As$' | head -n1) || fail "no save dialog"
# Without a window manager nobody hands the new window the keyboard; the
# file-name field is the dialog's focus once the window has it.
xdotool windowfocus --sync "$dialog"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 5 "$saved"
xdotool key Return
for _ in $(seq 100); do [ -f "$saved" ] && break; sleep 0.1; done
[ -f "$saved" ] || fail "no file at '$saved'; the folder holds: $(ls -A "$work/out")"
[ "$(ls -A "$work/out")" = "$(basename "$saved")" ] || fail "the folder holds more than the palette: $(ls -A "$work/out")"

# The picture's whole 256-entry table: 1024 bytes from offset 54.
dd if="$work/app/genew/$picture" of="$work/expected.pal" bs=1 skip=54 count=1024 status=none
cmp "$work/expected.pal" "$saved" || fail "the palette file differs from the picture's table"
[ "$(xdotool getwindowname "$window")" = "$picture" ] || fail "caption changed to '$(xdotool getwindowname "$window")'"
for _ in $(seq 50); do xdotool search --onlyvisible --name '^Save As$' >/dev/null || break; sleep 0.1; done
xdotool search --onlyvisible --name '^Save As$' >/dev/null && fail "the save dialog stayed open"

echo "real window: Save Palette wrote the picture's 1024-byte table"

# Xvfb forgets the resources when its last client leaves, as xrdb does,
# unless told not to reset.
failed_shot_name=palette-viewer-density-failed-shot.png
start_display -noreset
echo "Xft.dpi: 144" | xrdb -nocpp -merge
(cd / && exec "$work/app/palette-viewer") >"$work/viewer-144.log" 2>&1 &
pids+=($!)
load_at_second_density 20
# No window manager frames it, so the window is its outer rectangle.
expect_second_density "$X" "$Y" "$WIDTH" "$HEIGHT"
echo "real window at 144 dpi: outer frame as stored, buttons scaled for a digit of $digit_height pixels, Image2's cells 15 by 15"

# A scale that the user sets for Qt doubles the density as Xft.dpi 192
# would: the same layout in device pixels, each edge at a whole unit of
# Qt's. The window keeps its stored place and size, to a pixel where half
# of one cannot be placed, and is then made large enough to show both
# controls whole, as a user would.
scale=2
for setting in QT_SCALE_FACTOR=2 QT_SCREEN_SCALE_FACTORS=2; do
  failed_shot_name="palette-viewer-${setting%%=*}-failed-shot.png"
  start_display -screen 0 1280x1024x24
  (cd / && exec env "$setting" "$work/app/palette-viewer") >"$work/viewer-$setting.log" 2>&1 &
  pids+=($!)
  window=$(timeout 20 xdotool search --sync --name '^Form1$' | head -n1) || fail "no window titled Form1 with $setting"
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$window")"
  case "$X,$Y,$WIDTH,$HEIGHT" in
    237,198,553,354 | 238,198,553,354 | 237,198,554,354 | 238,198,554,354) ;;
    *) fail "$setting: outer frame at $X,$Y size ${WIDTH}x$HEIGHT" ;;
  esac
  xdotool windowsize --sync "$window" 1100 700
  sleep 0.3
  xdotool mousemove --window "$window" 30 24 click 1
  wait_for_caption "$window" "$picture"
  xdotool mousemove --window "$window" 1090 4
  sleep 0.5
  import -window root "$work/shot.png"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  find_placed_digit_height
  expect_grids_in_device_pixels "$setting"
  echo "real window with $setting: a digit of $digit_height device pixels, Image2's 256 cells 15 by 15 with white lines, Image1 1:1"
done
