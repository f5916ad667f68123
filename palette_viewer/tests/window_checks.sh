# Shared by the real-window tests: a display of their own, waiting for the
# caption, and checking both grids in a screenshot against the picture's
# colour table. The caller sets work (its folder), picture (the file in
# $work/app/genew) and, once the window is there, X and Y of its client area.

# For the caller's EXIT trap: ends the processes in pids, the last started
# first (a viewer must not outlive its display), and removes work.
end_processes_and_work() {
  local index
  for ((index = ${#pids[@]} - 1; index >= 0; index--)); do kill "${pids[index]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}

fail() {
  echo "FAIL: $*" >&2
  if [ -f "$work/shot.png" ]; then
    cp "$work/shot.png" "${TMPDIR:-/tmp}/${failed_shot_name:-palette-viewer-failed-shot.png}"
    echo "screenshot kept in ${TMPDIR:-/tmp}/${failed_shot_name:-palette-viewer-failed-shot.png}" >&2
  fi
  exit 1
}

# Xvfb picks a free number and reports it; the caller's pids list gets it.
# Arguments go to Xvfb.
start_display() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp "$@" 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/display")"
}

# A Wine prefix of the caller's own at DEST, made from the shared one in
# WINEPREFIX and then exported in its place: the shared prefix's files
# linked, its registry copied, since Wine writes that. The server writes the
# registry as it exits: it is waited for, so that no file of the prefix
# changes while it is copied.
use_own_wine_prefix() {  # DEST
  wineserver -w
  cp -al "$WINEPREFIX" "$1"
  for registry in "$WINEPREFIX"/*.reg; do
    rm "$1/$(basename "$registry")"
    cp "$registry" "$1/"
  done
  export WINEPREFIX="$1"
}

wait_for_caption() {  # window, caption
  for _ in $(seq 100); do
    [ "$(xdotool getwindowname "$1")" = "$2" ] && return
    sleep 0.1
  done
  fail "caption is '$(xdotool getwindowname "$1")', not '$2'"
}

# The colour of the screenshot's pixel at a client-area point, as "r,g,b".
screen_colour() {
  convert "$work/shot.png" -format "%[fx:int(255*p{$((X + $1)),$((Y + $2))}.r)],%[fx:int(255*p{$((X + $1)),$((Y + $2))}.g)],%[fx:int(255*p{$((X + $1)),$((Y + $2))}.b)]" info:
}
# Colour-table entry k of the picture file, from its bytes: blue, green, red at 54 + 4k.
table_colour() {
  read -r blue green red < <(od -An -tu1 -j $((54 + 4 * $1)) -N3 "$work/app/genew/$picture")
  echo "$red,$green,$blue"
}
expect_colour() {  # label, x, y, expected
  local seen
  seen=$(screen_colour "$2" "$3")
  [ "$seen" = "$4" ] || fail "$1 at $2,$3: expected $4, saw $seen"
}

# Entry k's cell starts 16 (k mod 16) + 1 across and 16 (k div 16) + 1 down.
cell_x() { echo $((16 * ($1 % 16) + 8)); }
cell_y() { echo $((16 * ($1 / 16) + 8)); }

# Image2 at 272,48 shows the palette table alone, Image1 at 8,48 the same
# table over the picture; the lines and Image2's last row stay white.
expect_both_grids() {
  local entry
  for entry in 0 15 16 37 255; do
    expect_colour "Image2 entry $entry" $((272 + $(cell_x $entry))) $((48 + $(cell_y $entry))) "$(table_colour $entry)"
  done
  expect_colour "Image2 line" 272 48 "255,255,255"
  expect_colour "Image2 line" $((272 + 160)) $((48 + 100)) "255,255,255"
  expect_colour "Image2 last row" $((272 + 100)) $((48 + 256)) "255,255,255"
  for entry in 0 15 16 200; do
    expect_colour "Image1 entry $entry" $((8 + $(cell_x $entry))) $((48 + $(cell_y $entry))) "$(table_colour $entry)"
  done
}

# A second density. The digit 0 of the form's font, h pixels high where it
# was 13, moves each edge of a control to edge * h / 13, rounded; the
# pictures and grids stay in screen pixels.
scaled() {  # edge
  echo $(((2 * $1 * digit_height + 13) / 26))
}

# The digit height that the window used, from where Image2's grid landed:
# its first cell shows entry 0 and sits one pixel in from Image2's corner.
find_digit_height() {
  local h first
  first=$(table_colour 0)
  for h in $(seq 14 40); do
    digit_height=$h
    if [ "$(screen_colour $(($(scaled 272) + 8)) $(($(scaled 48) + 8)))" = "$first" ] &&
      [ "$(screen_colour $(($(scaled 272))) $(($(scaled 48) + 8)))" = "255,255,255" ]; then
      return
    fi
  done
  fail "Image2's grid is nowhere that a digit height of 14 to 40 pixels puts it"
}

# A button of the stored bounds, scaled: its outline lies on its edges, and
# the form's background begins right outside them.
expect_scaled_button() {  # label, left, top, width, height
  local left top right bottom middle_x middle_y
  left=$(scaled "$2") top=$(scaled "$3") right=$(scaled $(($2 + $4))) bottom=$(scaled $(($3 + $5)))
  middle_x=$(((left + right) / 2)) middle_y=$(((top + bottom) / 2))
  expect_colour "$1 left of it" $((left - 1)) "$middle_y" "$background"
  expect_colour "$1 right of it" "$right" "$middle_y" "$background"
  expect_colour "$1 above it" "$middle_x" $((top - 1)) "$background"
  expect_colour "$1 below it" "$middle_x" "$bottom" "$background"
  local x y
  for x in "$left" $((right - 1)); do
    [ "$(screen_colour "$x" "$middle_y")" != "$background" ] || fail "$1: no edge at x $x"
  done
  for y in "$top" $((bottom - 1)); do
    [ "$(screen_colour "$middle_x" "$y")" != "$background" ] || fail "$1: no edge at y $y"
  done
}

# The colours of count screenshot pixels from a client-area point, one a line,
# going right or down.
screen_run() {  # x, y, count, right|down
  local size="${3}x1"
  [ "$4" = down ] && size="1x$3"
  convert "$work/shot.png" -crop "$size+$((X + $1))+$((Y + $2))" +repage -depth 8 txt:- |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

# Image2's cells along a line from its edge, right along the first row or
# down the first column: a white line, then 15 pixels of the entry's colour,
# for as many cells as asked, and the next white line.
expect_cells_along() {  # x, y, right|down, cells, entries from one cell to the next
  local -a line
  local cell offset entry
  mapfile -t line < <(screen_run "$1" "$2" $((16 * $4 + 1)) "$3")
  for ((cell = 0; cell <= $4; cell++)); do
    [ "${line[16 * cell]}" = "255,255,255" ] || fail "Image2: no white line $((16 * cell)) pixels $3, but ${line[16 * cell]}"
    ((cell < $4)) || break
    entry=$((cell * $5))
    for ((offset = 1; offset < 16; offset++)); do
      [ "${line[16 * cell + offset]}" = "$(table_colour "$entry")" ] ||
        fail "Image2 entry $entry, $((16 * cell + offset)) pixels $3: expected $(table_colour "$entry"), saw ${line[16 * cell + offset]}"
    done
  done
}
expect_grid_cells() {  # image left, image top, columns, rows
  expect_cells_along "$1" $(($2 + 8)) right "$3" 1
  expect_cells_along $(($1 + 8)) "$2" down "$4" 16
}

# Once the viewer runs at the second density: finds its window, sets X, Y,
# WIDTH and HEIGHT from the window's geometry, clicks Load and takes the
# screenshot with the pointer away from every control, so that no tooltip
# covers them.
load_at_second_density() {  # seconds to wait for the window
  window=$(timeout "$1" xdotool search --sync --name '^Form1$' | head -n1) || fail "no window titled Form1 at 144 dpi"
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # Inside the Load button for any digit height from 13 to 39.
  xdotool mousemove --window "$window" 30 24 click 1
  wait_for_caption "$window" "$picture"
  xdotool mousemove --window "$window" 540 4
  sleep 0.5
  import -window root "$work/shot.png"
}

# What a second density must keep and change: the outer frame as stored, the
# two buttons scaled by the digit's height, Image2's cells 15 by 15 screen
# pixels. The caller has taken the screenshot after Load and set X and Y.
expect_second_density() {  # outer left, top, width, height as the window system reports them
  [ "$1,$2,$3,$4" = "237,198,553,354" ] || fail "outer frame at $1,$2 size $3x$4"
  # Above the buttons, which begin 8 pixels down at 96 pixels per inch.
  background=$(screen_colour 300 4)
  find_digit_height
  [ "$digit_height" -ge 17 ] || fail "the digit is $digit_height pixels high, no more than the font's 17"
  expect_scaled_button Load 8 8 57 33
  expect_scaled_button "Save Palette" 72 8 89 33
  expect_grid_cells "$(scaled 272)" "$(scaled 48)" 6 12
}

# At an integer scale s of Qt's (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS,
# a Wayland output's scale), Qt places a control edge in whole units of s
# device pixels: the scaled edge, rounded to the nearest multiple of s.
placed() {  # edge; needs scale and digit_height
  local edge
  edge=$(scaled "$1")
  echo $((scale * ((2 * edge + scale) / (2 * scale))))
}

# The digit height that the window used, from where Image2 landed at the
# scale: its first cell shows entry 0, right of a pixel that is not white.
find_placed_digit_height() {
  local first
  first=$(table_colour 0)
  for digit_height in $(seq 13 40); do
    [ "$(screen_colour $(($(placed 272) + 8)) $(($(placed 48) + 8)))" = "$first" ] &&
      [ "$(screen_colour $(($(placed 272) - 1)) $(($(placed 48) + 8)))" != "255,255,255" ] && return
  done
  fail "Image2's grid is nowhere that a digit height of 13 to 40 pixels puts it at scale $scale"
}

# Both controls in the screenshot, every pixel, in device pixels (see
# screen_grids.py), and the form's background alone between the buttons and
# the pictures and between the two pictures. The caller has set X, Y,
# scale and digit_height.
expect_grids_in_device_pixels() {  # label
  local image1_left image2_left images_top buttons_bottom image1_right
  image1_left=$(placed 8) image2_left=$(placed 272) images_top=$(placed 48)
  buttons_bottom=$(placed 41) image1_right=$(placed 264)
  "$(dirname "${BASH_SOURCE[0]}")/screen_grids.py" "$work/shot.png" "$work/app/genew/$picture" \
    --image1 "$((X + image1_left)),$((Y + images_top)),$(($(scaled 264) - $(scaled 8))),$(($(scaled 304) - $(scaled 48)))" \
    --image2 "$((X + image2_left)),$((Y + images_top)),$(($(scaled 528) - $(scaled 272))),$(($(scaled 305) - $(scaled 48)))" \
    --clear "$((X + image1_left)),$((Y + buttons_bottom)),$(($(placed 528) - image1_left)),$((images_top - buttons_bottom))" \
    --clear "$((X + image1_right)),$((Y + images_top)),$((image2_left - image1_right)),$(($(placed 304) - images_top))" \
    --background "$((X + $(placed 300))),$((Y + 4))" || fail "$1: the grids in device pixels"
}

# Entry k of the 1024-byte palette file $work/merged.pal as "r,g,b".
merged_colour() {
  read -r blue green red < <(od -An -tu1 -j $((4 * $1)) -N3 "$work/merged.pal")
  echo "$red,$green,$blue"
}
# After Load has walked: the caption names the last entry and Image2 at
# 272,48 shows the merged table, which palette-extract --merge computes the
# way Load does, in $work/merged.pal. Sets X and Y of the client area.
expect_walked() {  # window, last entry
  local entry
  wait_for_caption "$1" "$2"
  # Off the Load button, whose tooltip would cover Image2.
  xdotool mousemove --window "$1" 540 20
  sleep 0.5
  import -window root "$work/shot.png"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  for entry in 0 1 15 16 37 63 64 200 255; do
    expect_colour "Image2 entry $entry" $((272 + $(cell_x $entry))) $((48 + $(cell_y $entry))) "$(merged_colour $entry)"
  done
}
# The name of the last entry of a --list, as the file system gives the folder.
# Bytes, not letters: under Wine the list spells names in the Windows code page.
last_listed() {
  tail -n1 | LC_ALL=C sed 's/: bitmap.*//; s/.*[\\/]//'
}
