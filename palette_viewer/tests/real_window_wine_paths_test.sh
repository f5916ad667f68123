#!/usr/bin/env bash
# The Windows build's command line under Wine in Xvfb, with Z:\ paths that
# hold spaces and letters outside ASCII, as Explorer passes the pictures or
# the folder dropped on palette-viewer.exe. --help, --version and an unknown
# option show their text in a message box titled with the application title,
# and on standard output or error too. Load over a folder, over two pictures
# in a given order and over a path that does not exist shows what
# palette-extract.exe --merge and --check give for the same paths: the last
# caption, Image2's cells and the error box's text. A picture whose name the
# ANSI code page cannot spell opens. Then the window's own tests run on this
# display: a WM_DROPFILES message built in the test, and the scroll bars.
#   real_window_wine_paths_test.sh PALETTE_VIEWER_EXE MAKE_SAMPLES_EXE PALETTE_EXTRACT_EXE WINDOW_TESTS_EXE
# WINEPREFIX must name a prefix that has been made already.
set -euo pipefail

viewer=$1
make_samples=$2
extract=$3
window_tests=$4
: "${WINEPREFIX:?WINEPREFIX must name a Wine prefix}"
export WINEDEBUG=-all
# Wine reads the names of Unix files, and the words of its command line, as
# UTF-8 in a UTF-8 locale.
export LC_ALL=C.UTF-8

work=$(mktemp -d)
pids=()
failed_shot_name=palette-viewer-wine-paths-failed-shot.png
# shellcheck source=window_checks.sh
source "$(dirname "$0")/window_checks.sh"
trap end_processes_and_work EXIT

mkdir -p "$work/app/genew"
cp "$viewer" "$work/app/palette-viewer.exe"
cp "$extract" "$work/app/palette-extract.exe"
wine "$make_samples" "$(winepath -w "$work/samples")" >/dev/null
# genew holds a picture that no walk of the user's paths may reach.
cp "$work/samples/rings-1bit.bmp" "$work/app/genew/genew-only.bmp"
# A space and a Latin letter outside ASCII (e acute) in the folder's name.
art="$work/my art "$'\xc3\xa9'
mkdir "$art"
cp "$work/samples/"*.bmp "$art/"
win() { winepath -w "$1"; }
# palette-extract.exe from beside the viewer; its palettes are bytes, its lists text with Windows line ends.
extract_exe() { (cd "$work/app" && wine palette-extract.exe "$@"); }
list_last() { extract_exe --list "$@" | tr -d '\r' | last_listed; }

start_display
wineserver -w

echo "== --help, --version and an unknown option: a message box, and the text on the stream"
# Trace of the message boxes: their text, as the system shows it.
box_text() {  # the trace of the last box in $work/viewer.log
  grep -o 'MSGBOX_OnInit L".*"' "$work/viewer.log" | tail -n1 | sed 's/^MSGBOX_OnInit L"\(.*\)"$/\1/'
}
run_with_box() {  # arguments; sets status, with standard output in $work/out and standard error in $work/err
  (cd "$work/app" && WINEDEBUG=-all,+msgbox exec wine palette-viewer.exe "$@") >"$work/out" 2>"$work/err" &
  local pid=$! box=
  pids+=($pid)
  for _ in $(seq 300); do box=$(xdotool search --onlyvisible --name '^palette-viewer$' | head -n1) && break; sleep 0.1; done
  [ -n "$box" ] || fail "no message box titled palette-viewer for $*"
  xdotool windowfocus --sync "$box"
  xdotool key Return
  status=0
  wait "$pid" || status=$?
  cp "$work/err" "$work/viewer.log"
}
run_with_box --help
[ "$status" = 0 ] || fail "--help gave status $status"
[ "$(head -n1 "$work/out")" = "Usage: palette-viewer [OPTION]... [PATH]..." ] || fail "--help printed: $(cat "$work/out")"
box_text | grep -q '^Usage: palette-viewer \[OPTION\]\.\.\. \[PATH\]\.\.\.\\n' || fail "the help box says: $(box_text)"
run_with_box -V
[ "$status" = 0 ] && grep -qxE 'palette-viewer [0-9]+\.[0-9]+\.[0-9]+' "$work/out" || fail "-V gave $status: $(cat "$work/out")"
run_with_box --frob
[ "$status" = 2 ] || fail "an unknown option gave status $status"
refusal=$(grep -a '^palette-viewer: ' "$work/err" | tr -d '\r')
[ "$refusal" = "palette-viewer: unknown or ambiguous option '--frob'; see palette-viewer --help" ] ||
  fail "an unknown option printed: $(cat "$work/err")"
[ "$(box_text)" = "$refusal" ] || fail "the refusal's box says: $(box_text)"
wineserver -w
echo "the help, the version and a refusal in a box titled palette-viewer and on the streams, status 0, 0 and 2"

viewer_pid=
start_viewer() {  # Windows paths; sets window
  if [ -n "$viewer_pid" ]; then
    kill "$viewer_pid" 2>/dev/null || true
    wait "$viewer_pid" 2>/dev/null || true
    wineserver -w
  fi
  (cd "$work/app" && WINEDEBUG=-all,+msgbox exec wine palette-viewer.exe "$@") >"$work/viewer.log" 2>&1 &
  viewer_pid=$!
  pids+=($viewer_pid)
  window=$(timeout 60 xdotool search --sync --name '^Form1$' | head -n1) || fail "no window titled Form1 for: $*"
  sleep 0.5
}
press_load() {
  xdotool mousemove --window "$window" 30 24 click 1
}

echo "== A folder"
start_viewer "$(win "$art")"
extract_exe --merge -o - "$(win "$art")" >"$work/merged.pal"
press_load
expect_walked "$window" "$(list_last "$(win "$art")")"
echo "caption and Image2 as palette-extract.exe --merge gives for $(win "$art")"

echo "== Two pictures in the order given"
pictures=("$(win "$art/classic-4bit.bmp")" "$(win "$art/sunset-8bit-256.bmp")")
for order in forward backward; do
  start_viewer "${pictures[@]}"
  extract_exe --merge -o - "${pictures[@]}" >"$work/merged.pal"
  press_load
  expect_walked "$window" "$(basename "${pictures[1]//\\//}")"
  pictures=("${pictures[1]}" "${pictures[0]}")
done
echo "caption and Image2 as palette-extract.exe --merge gives, in both orders"

echo "== A path that does not exist"
# In a folder of ASCII names: the messages are compared as text, and the
# trace and palette-extract.exe spell other letters each their own way.
missing=$(win "$work/no such.bmp")
start_viewer "$(win "$art/sunset-8bit-256.bmp")" "$missing" "$(win "$art/classic-4bit.bmp")"
(cd "$work/app" && wine palette-extract.exe --check "$(win "$art/sunset-8bit-256.bmp")" "$missing" \
  "$(win "$art/classic-4bit.bmp")") >/dev/null 2>"$work/check.err" || true
# --check goes on past a failure; the walk stops at the first one.
check_text=$(tr -d '\r' <"$work/check.err" | head -n1)
[ "${check_text%%: *}" = "$missing" ] || fail "--check's first failure: $check_text"
extract_exe --merge -o - "$(win "$art/sunset-8bit-256.bmp")" >"$work/merged.pal"
press_load
box=
for _ in $(seq 300); do box=$(xdotool search --onlyvisible --name '^palette-viewer$' | grep -v "$(xdotool search --name '^palette-viewer$' | head -n1)" | head -n1) && break; sleep 0.1; done
sleep 0.5
expected="Cannot open file \"$missing\". ${check_text#*: }"
# The trace escapes each backslash and quotation mark with a backslash.
expected=${expected//\\/\\\\}
[ "$(box_text)" = "${expected//\"/\\\"}" ] || fail "the error box says '$(box_text)'; --check says '$check_text'"
xdotool windowfocus --sync "$box"
xdotool key Return
sleep 0.5
expect_walked "$window" "no such.bmp"
echo "the error box names the path with --check's text; the caption and Image2 stop there"

echo "== A name outside the ANSI code page"
# Chinese letters, which no Western code page has: the wide command line
# keeps them, and the file opens through its short name.
chinese="$work/"$'\xe7\x94\xbb\xe5\x83\x8f'.bmp
cp "$art/sea-8bit-64.bmp" "$chinese"
start_viewer "$(win "$chinese")"
extract_exe --merge -o - "$(win "$art/sea-8bit-64.bmp")" >"$work/merged.pal"
press_load
for _ in $(seq 100); do [ "$(xdotool getwindowname "$window")" != Form1 ] && break; sleep 0.1; done
caption=$(xdotool getwindowname "$window")
[ "${caption##*.}" = BMP ] || fail "the caption is '$caption', no short name of a bitmap"
expect_walked "$window" "$caption"
kill "$viewer_pid" 2>/dev/null || true
wait "$viewer_pid" 2>/dev/null || true
wineserver -w
echo "$(win "$chinese") opened as $caption, its table in Image2"

echo "== A WM_DROPFILES message built in the test, and the scroll bars at 96 dpi"
cp "$window_tests" "$work/app/window-tests.exe"
(cd "$work/app" && wine window-tests.exe) >"$work/drop.log" 2>&1 ||
  fail "the window tests failed: $(tr -d '\r' <"$work/drop.log")"
wineserver -w
grep -a 'PASSED' "$work/drop.log" | tr -d '\r'
