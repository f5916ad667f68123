#!/usr/bin/env bash
# Starts the Windows build of the program under Wine in Xvfb, from a folder
# of its own with a "genew" beside it, clicks Load and then Save Palette with
# xdotool, types a path into the save dialog, and checks the window's place
# and size, both grids and a tooltip in screenshots, the 1024 bytes saved,
# the error box of a walk that stops, and that Alt+F4 ends the program.
# Then at 144 pixels per inch: the frame as stored, the buttons scaled, and
# Image2's cells 15 by 15 screen pixels, and the window's own test of its
# scroll bars.
#   real_window_wine_test.sh PALETTE_VIEWER_EXE MAKE_SAMPLES_EXE WINDOW_TESTS_EXE
# WINEPREFIX must name a prefix that has been made already.
set -euo pipefail

viewer=$1
make_samples=$2
window_tests=$3
: "${WINEPREFIX:?WINEPREFIX must name a Wine prefix}"
export WINEDEBUG=-all

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

failed_shot_name=palette-viewer-wine-failed-shot.png
# shellcheck source=window_checks.sh
source "$(dirname "$0")/window_checks.sh"

mkdir -p "$work/app/genew"
cp "$viewer" "$work/app/palette-viewer.exe"
# The samples come from the Windows build of make-samples too.
wine "$make_samples" "$(winepath -w "$work/samples")" >/dev/null
picture=sunset-8bit-256.bmp
cp "$work/samples/$picture" "$work/app/genew/"

# A display of its own: Xvfb picks a free number and reports it. No window
# manager runs, so each Windows top-level window is an X window of exactly
# its client area, and Wine's frame metrics put it inside the outer rectangle.
start_display

# Wine programs run before without a display leave a desktop behind that
# has none; the window must open on a session of this display.
wineserver -w
(cd "$work/app" && WINEDEBUG=-all,+msgbox exec wine palette-viewer.exe) >"$work/viewer.log" 2>&1 &
viewer_pid=$!
pids+=($viewer_pid)
window=$(timeout 60 xdotool search --sync --name '^Form1$' | head -n1) || fail "no window titled Form1"
sleep 0.5

# Outer rectangle 237,198 by 553 x 354. Wine's default frame: a 4-pixel
# sizing border all round and a 19-pixel caption, so the client area is
# 545 x 327 at 241,221.
eval "$(xdotool getwindowgeometry --shell "$window")"  # sets X, Y, WIDTH and HEIGHT of the client area
[ "$X,$Y,$WIDTH,$HEIGHT" = "241,221,545,327" ] || fail "client area at $X,$Y size ${WIDTH}x$HEIGHT"

# The Load button sits at 8,8 with a size of 57 by 33 in the client area.
xdotool mousemove --window "$window" 30 24 click 1
wait_for_caption "$window" "$picture"
sleep 0.5
import -window root "$work/shot.png"

expect_both_grids
# Right of Image2 and below the buttons the form shows the system's button
# face, as the Load button's own face inside its edges does.
expect_colour "form background" 540 20 "$(screen_colour 14 24)"

# Resting on entry 37 of Image2 shows its hint in a tooltip below and right
# of the pointer, over the cell of entry 73; moving off the images hides it.
xdotool mousemove --window "$window" $((272 + $(cell_x 37))) $((48 + $(cell_y 37)))
sleep 1.5
import -window root "$work/shot.png"
[ "$(screen_colour 420 114)" != "$(table_colour 73)" ] || fail "no tooltip over Image2"
xdotool mousemove --window "$window" 540 20
sleep 0.5
import -window root "$work/shot.png"
expect_colour "Image2 entry 73 once the tooltip has gone" 420 114 "$(table_colour 73)"

# Save Palette sits at 72,8 with a size of 89 by 33.
xdotool mousemove --window "$window" 116 24 click 1
dialog=$(timeout 30 xdotool search --sync --name '^Save As$' | head -n1) || fail "no save dialog"
sleep 1
# The dialog starts with an empty name, and the focus in its name field.
saved="$work/palette.pal"
xdotool type --delay 20 "$(winepath -w "$saved")"
xdotool key Return
for _ in $(seq 100); do [ -f "$saved" ] && break; sleep 0.1; done
[ -f "$saved" ] || fail "no file was saved"
sleep 0.2
[ "$(stat -c %s "$saved")" = 1024 ] || fail "saved $(stat -c %s "$saved") bytes"
# Every entry of the picture's table, all four bytes, in index order.
cmp -s "$saved" <(tail -c +55 "$work/app/genew/$picture" | head -c 1024) || fail "saved bytes differ from the table"
[ "$(xdotool getwindowname "$window")" = "$picture" ] || fail "Save Palette changed the caption"

# The task bar's entry: the application's own window, of no size and titled
# with the application title, owns the form, which keeps out of the task bar.
application_window=$(xdotool search --name '^palette-viewer$')
[ "$(echo "$application_window" | wc -l)" = 1 ] || fail "not one window titled palette-viewer: $application_window"
xprop -id "$window" WM_TRANSIENT_FOR | grep -q "$(printf '0x%x' "$application_window")$" ||
  fail "the form is not the application window's: $(xprop -id "$window" WM_TRANSIENT_FOR)"
xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR || fail "the form has a task-bar entry of its own"

# The system menu of a window sends the commands that the task bar sends.
system_menu_command() {  # window, the command's letter
  xdotool windowfocus --sync "$1"
  xdotool key alt+space
  sleep 1
  xdotool key "$2"
}
form_shown() {  # yes|no
  local _
  for _ in $(seq 50); do
    if xdotool search --onlyvisible --name "^$(xdotool getwindowname "$window")\$" >/dev/null; then
      [ "$1" = yes ] && return
    else
      [ "$1" = no ] && return
    fi
    sleep 0.1
  done
  fail "the form is not shown: $1"
}
# Minimizing the form leaves only the application's button; restoring that
# brings the form back.
system_menu_command "$window" n
form_shown no
system_menu_command "$application_window" r
form_shown yes

# A walk that stops shows an error box titled with the application title.
# Wine's trace of message boxes gives its text: a message ending in a letter
# gets a full stop, one ending in a parenthesis none. Enter closes the box,
# and the focus is back on Load, which the space bar then presses: the same
# walk stops at the same entry again.
boxes_shown=0
# The visible windows titled with the application title other than the
# application's own window.
error_boxes() {
  xdotool search --onlyvisible --name '^palette-viewer$' | grep -vx "$application_window"
}
expect_error_box() {  # text
  local box
  for _ in $(seq 300); do box=$(error_boxes | head -n1) && break; sleep 0.1; done
  [ -n "$box" ] || fail "no error box titled palette-viewer"
  boxes_shown=$((boxes_shown + 1))
  local text
  text=$(grep -o 'MSGBOX_OnInit L".*"' "$work/viewer.log" | sed -n "${boxes_shown}s/^MSGBOX_OnInit L\"\(.*\)\"$/\1/p")
  [ "$text" = "$1" ] || fail "error box $boxes_shown says '$text', not '$1'"
  # Keys from the X server reach the window that has its focus.
  xdotool windowfocus --sync "$box"
  xdotool key Return
  for _ in $(seq 50); do error_boxes >/dev/null || return 0; sleep 0.1; done
  fail "Enter left the error box open"
}
printf 'not a picture\n' >"$work/app/genew/notes.txt"
xdotool mousemove --window "$window" 30 24 click 1
expect_error_box "Unknown picture file extension (.txt)"
[ "$(xdotool getwindowname "$window")" = notes.txt ] || fail "caption '$(xdotool getwindowname "$window")' after the failure"
xdotool key space
expect_error_box "Unknown picture file extension (.txt)"
rm "$work/app/genew/notes.txt"
printf 'XX not a bitmap' >"$work/app/genew/broken.bmp"
xdotool mousemove --window "$window" 30 24 click 1
expect_error_box "Bitmap image is not valid."

# A metafile is played by the system at its own size from Image1's corner,
# and then the walk stops, since a metafile takes no grid. Each is the only
# entry, and each draws one rectangle from 10,10 over a background that shows
# the form's colour.
little_endian() {  # bytes a value, values: each written low byte first
  local size=$1 value byte
  shift
  for value; do
    for ((byte = 0; byte < size; byte++)); do printf "$(printf '\\x%02x' $((value >> 8 * byte & 255)))"; done
  done
}
le16() { little_endian 2 "$@"; }
le32() { little_endian 4 "$@"; }
show_only_metafile() {  # file name, in the test's folder
  rm "$work/app/genew/"*
  cp "$work/$1" "$work/app/genew/"
  xdotool mousemove --window "$window" 30 24 click 1
  expect_error_box "Can only modify an image if it contains a bitmap."
  sleep 0.5
  import -window root "$work/shot.png"
  expect_colour "$1 beside its rectangle" $((8 + 5)) $((48 + 5)) "$(screen_colour 540 20)"
}

# An enhanced metafile whose rectangle, 10,10 to 60,40 in pixels, is filled
# with red 200, green 30, blue 90 and has no outline.
{
  le32 1 88                      # EMR_HEADER, its size
  le32 0 0 99 49                 # bounds in pixels, inclusive
  le32 0 0 2645 1322             # frame in hundredths of a millimetre
  le32 0x464D4520 0x10000 180 6  # " EMF", version, bytes in the file, records
  le32 2 0 0 0                   # handles (two, the first one reserved), description, palette
  le32 1920 1080 508 286         # the reference device: pixels and millimetres, 96 an inch
  le32 39 24 1 0 0x5A1EC8 0      # EMR_CREATEBRUSHINDIRECT: handle 1, solid, the colour as 0x00BBGGRR
  le32 37 12 1                   # EMR_SELECTOBJECT: the brush
  le32 37 12 0x80000008          # EMR_SELECTOBJECT: the stock NULL_PEN
  le32 43 24 10 10 61 41         # EMR_RECTANGLE; without a pen it fills up to 60,40
  le32 14 20 0 16 20             # EMR_EOF
} >"$work/drawing.emf"
show_only_metafile drawing.emf
expect_colour "the metafile's rectangle" $((8 + 35)) $((48 + 25)) "200,30,90"
expect_colour "the metafile's last filled pixel" $((8 + 59)) $((48 + 39)) "200,30,90"
expect_colour "Image1 past the metafile" $((8 + 150)) $((48 + 25)) "$(screen_colour 540 20)"

# A Windows metafile with the placeable header, of 96 units an inch, goes
# through the conversion to an enhanced one: its rectangle, filled with red
# 30, green 160, blue 60, has the default black outline.
{
  le16 0xCDD7 0x9AC6 0                   # the placeable key, no handle
  le16 0 0 100 50 96 0 0                 # bounding box, units an inch, reserved
  le16 $((0xCDD7 ^ 0x9AC6 ^ 100 ^ 50 ^ 96))  # checksum: the ten words before it, XORed
  le16 1 9 0x0300 40 0 1 7 0 0           # METAHEADER: in memory, 9 words, version 3, 40 words, 1 object, largest record 7
  le16 5 0 0x020B 0 0                    # META_SETWINDOWORG 0,0
  le16 5 0 0x020C 50 100                 # META_SETWINDOWEXT: 100 by 50 (height first)
  le16 7 0 0x02FC 0 0xA01E 0x003C 0      # META_CREATEBRUSHINDIRECT: solid, the colour as 0x00BBGGRR
  le16 4 0 0x012D 0                      # META_SELECTOBJECT: the brush
  le16 7 0 0x041B 41 61 10 10            # META_RECTANGLE: bottom, right, top, left
  le16 3 0 0                             # META_EOF
} >"$work/drawing.wmf"
show_only_metafile drawing.wmf
expect_colour "the placeable metafile's rectangle" $((8 + 35)) $((48 + 25)) "30,160,60"
expect_colour "its outline" $((8 + 10)) $((48 + 25)) "0,0,0"

# Alt+F4 closes the window, and with it the program, asking nothing.
xdotool key --window "$window" alt+F4 2>/dev/null
for _ in $(seq 150); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$viewer_pid" 2>/dev/null || fail "the program still runs after Alt+F4"

echo "real window under Wine: place, size, caption, both grids, a tooltip, the saved 1024 bytes, the task-bar entry, the error box, a metafile and Alt+F4 as expected"

# Once more on a screen of 144 pixels per inch, set in the registry of a
# prefix of the test's own.
use_own_wine_prefix "$work/prefix-144"
for key in 'HKCU\Control Panel\Desktop' 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
  wine reg add "$key" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null
done
wineserver -w
rm "$work/app/genew/"*
cp "$work/samples/$picture" "$work/app/genew/"
(cd "$work/app" && exec wine palette-viewer.exe) >"$work/viewer-144.log" 2>&1 &
viewer_pid=$!
pids+=($viewer_pid)
load_at_second_density 60
# The X window is the client area. Wine draws the frame around it: a sizing
# border as wide on the left, the right and the bottom, the caption on top.
border=$((X - 237))
[ "$border" -ge 1 ] && [ "$border" -le 12 ] || fail "client area at $X,$Y: no frame of a plausible width"
expect_second_density 237 198 $((WIDTH + 2 * border)) $((Y - 198 + HEIGHT + border))
# Closing the task-bar entry closes the form and ends the program.
system_menu_command "$(xdotool search --name '^palette-viewer$')" c
for _ in $(seq 150); do kill -0 "$viewer_pid" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$viewer_pid" 2>/dev/null || fail "the program still runs after its task-bar entry was closed"
wineserver -w
echo "real window under Wine at 144 dpi: outer frame as stored, buttons scaled for a digit of $digit_height pixels, Image2's cells 15 by 15, closed from its task-bar entry"
(cd "$work/app" && wine "$window_tests" --gtest_filter='Win32ScrollBarsTest.*') >"$work/scroll.log" 2>&1 ||
  fail "the scroll bars at 144 dpi: $(tr -d '\r' <"$work/scroll.log")"
wineserver -w
echo "the scroll bars at 144 dpi: $(grep -a 'PASSED' "$work/scroll.log" | tr -d '\r')"
