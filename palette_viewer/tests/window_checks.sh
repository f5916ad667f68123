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
start_display() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/display")"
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
