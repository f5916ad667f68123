#!/usr/bin/env bash
# The viewer's command line, in a real X window under Xvfb. --help,
# --version and an unknown option open no window. Load over a folder, over
# two pictures in a given order and over a path that does not exist shows
# what palette-extract --merge and --check give for the same paths: the last
# caption, Image2's cells, and the error box's text. Then a folder dragged
# onto the window over XDND, by a drag source of the test's own, becomes what
# Load walks, and Load runs.
#   real_window_paths_test.sh PALETTE_VIEWER MAKE_SAMPLES PALETTE_EXTRACT DRAG_SOURCE
set -euo pipefail

viewer=$1
make_samples=$2
extract=$3
drag_source=$4
work=$(mktemp -d)
pids=()
failed_shot_name=palette-viewer-paths-failed-shot.png
# shellcheck source=window_checks.sh
source "$(dirname "$0")/window_checks.sh"
trap end_processes_and_work EXIT

# The user's art, with a space in its folder's name, and a genew beside the
# program whose picture no walk of the user's paths may reach.
art="$work/my art"
"$make_samples" "$art" >/dev/null
mkdir -p "$work/app/genew"
cp "$viewer" "$work/app/palette-viewer"
cp "$art/rings-1bit.bmp" "$work/app/genew/genew-only.bmp"
viewer="$work/app/palette-viewer"

echo "== --help, --version and an unknown option, with no display to open a window on"
run_without_window() {  # arguments; sets status, and the output in $work/out and $work/err
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$viewer" "$@" >"$work/out" 2>"$work/err" || status=$?
}
run_without_window --help
[ "$status" = 0 ] || fail "--help gave status $status: $(cat "$work/err")"
[ "$(head -n1 "$work/out")" = "Usage: palette-viewer [OPTION]... [PATH]..." ] || fail "--help printed: $(cat "$work/out")"
[ ! -s "$work/err" ] || fail "--help wrote to standard error: $(cat "$work/err")"
run_without_window -V
[ "$status" = 0 ] && grep -qxE 'palette-viewer [0-9]+\.[0-9]+\.[0-9]+' "$work/out" || fail "-V gave $status: $(cat "$work/out")"
run_without_window --frob "$art"
[ "$status" = 2 ] || fail "an unknown option gave status $status"
[ ! -s "$work/out" ] && [ "$(wc -l <"$work/err")" = 1 ] && grep -q "^palette-viewer: .*'--frob'" "$work/err" ||
  fail "an unknown option printed '$(cat "$work/out")' and '$(cat "$work/err")'"
echo "help and version with status 0, an unknown option with one line and status 2, and no window"

start_display
# Qt keeps settings in the user's home: not the user's here.
export XDG_CONFIG_HOME="$work/config"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"

viewer_pid=
start_viewer() {  # arguments; sets window
  if [ -n "$viewer_pid" ]; then
    kill "$viewer_pid" 2>/dev/null || true
    wait "$viewer_pid" 2>/dev/null || true
  fi
  (cd "$work" && exec "$viewer" "$@") >"$work/viewer.log" 2>&1 &
  viewer_pid=$!
  pids+=($viewer_pid)
  window=$(timeout 20 xdotool search --sync --name '^Form1$' | head -n1) || fail "no window titled Form1 for: $*"
}
press_load() {
  xdotool mousemove --window "$window" 30 24 click 1
}

echo "== A folder"
start_viewer "$art"
sleep 0.5
# The window opens as ever: caption Form1, nothing loaded until Load is pressed.
import -window root "$work/shot.png"
eval "$(xdotool getwindowgeometry --shell "$window")"
expect_colour "Image2 before Load" $((272 + $(cell_x 0))) $((48 + $(cell_y 0))) "$(screen_colour 540 20)"
"$extract" --merge -o - "$art" >"$work/merged.pal"
press_load
expect_walked "$window" "$("$extract" --list "$art" | last_listed)"
echo "caption and Image2 as palette-extract --merge gives for the folder"

echo "== Two pictures in the order given"
# The 4-bit table first, the 8-bit one over it: the other order would leave
# entries 0 to 15 the 4-bit file's.
pictures=("$art/classic-4bit.bmp" "$art/sunset-8bit-256.bmp")
for order in forward backward; do
  start_viewer "${pictures[@]}"
  "$extract" --merge -o - "${pictures[@]}" >"$work/merged.pal"
  press_load
  expect_walked "$window" "$(basename "${pictures[1]}")"
  pictures=("${pictures[1]}" "${pictures[0]}")
done
echo "caption and Image2 as palette-extract --merge gives for the same pictures, in both orders"

echo "== A path that does not exist"
missing="$work/no such.bmp"
start_viewer "$art/sunset-8bit-256.bmp" "$missing" "$art/classic-4bit.bmp"
"$extract" --check "$art/sunset-8bit-256.bmp" "$missing" "$art/classic-4bit.bmp" >"$work/check.out" 2>"$work/check.err" || true
# --check goes on past a failure; the walk stops at the first one.
check_text=$(head -n1 "$work/check.err")
[ "${check_text%%: *}" = "$missing" ] || fail "--check's first failure: $check_text"
"$extract" --merge -o - "$art/sunset-8bit-256.bmp" >"$work/merged.pal"
press_load
box=
for _ in $(seq 100); do box=$(xdotool search --onlyvisible --name '^palette-viewer$' | head -n1) && break; sleep 0.1; done
[ -n "$box" ] || fail "no error box titled palette-viewer"
# The box's text can be selected with the mouse, which puts it in the
# primary selection: a triple click on its first line takes all of it.
sleep 0.5
xdotool mousemove --window "$box" 80 18 click --repeat 3 --delay 80 1
sleep 0.3
box_text=$(xclip -o -selection primary)
[ "$box_text" = "Cannot open file \"$missing\". ${check_text#*: }" ] ||
  fail "the error box says '$box_text'; --check says '$check_text'"
xdotool key Return
for _ in $(seq 50); do xdotool search --onlyvisible --name '^palette-viewer$' >/dev/null || break; sleep 0.1; done
expect_walked "$window" "$(basename "$missing")"
echo "the error box names the path with --check's text; the caption and Image2 stop there"

echo "== A folder dragged onto the window"
start_viewer
"$extract" --merge -o - "$art" >"$work/merged.pal"
(exec "$drag_source" "$art") >"$work/drag.log" 2>"$work/drag.err" &

pids+=($!)
timeout 20 xdotool search --sync --name '^drag-source$' >/dev/null || fail "no drag source"
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$window")"
# Press on the source at the screen's corner, move over the viewer's
# pictures in steps, as a hand does, and let go there.
xdotool mousemove 50 50 mousedown 1
sleep 0.3
for step in 1 2 3 4 5; do
  xdotool mousemove $((50 + step * (X + 300 - 50) / 5)) $((50 + step * (Y + 150 - 50) / 5))
  sleep 0.2
done
sleep 0.5
xdotool mouseup 1
for _ in $(seq 50); do [ -s "$work/drag.log" ] && break; sleep 0.1; done
[ "$(cat "$work/drag.log")" = copied ] || fail "the drag ended with: $(cat "$work/drag.log" "$work/drag.err")"
expect_walked "$window" "$("$extract" --list "$art" | last_listed)"
echo "a drag over XDND: the window took the folder, and Load walked it at once"
