#!/usr/bin/env bash
# The Windows installer under Wine, in Xvfb, in a Wine prefix of its own:
# it asks for no administrator rights, /S installs into the user's
# AppData\Local\Programs\Palette Viewer with a Start menu entry, "Open with"
# for .bmp in the user's classes and an entry in Apps & features; the
# installed viewer walks its genew; the registered command line opens a
# picture; /S uninstalls all of it, but a picture that the user added to
# genew stays; a second install and uninstall leaves nothing. Then the
# packaging again from the same build gives the same bytes, and the programs
# in the zip carry no debugging sections and the last commit's time as
# their time stamp.
#   windows_installer_test.sh WINDOWS_BUILD_DIR MAKE_SAMPLES
# WINEPREFIX must name a prefix that has been made already.
set -euo pipefail

build=$(cd "$1" && pwd)
make_samples=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
: "${WINEPREFIX:?WINEPREFIX must name a Wine prefix}"
export WINEDEBUG=-all
installer=$(ls "$build"/palette-viewer-*-win32-setup.exe)
zip=$(ls "$build"/palette-viewer-*-win32.zip)

work=$(mktemp -d)
pids=()
failed_shot_name=palette-viewer-installer-failed-shot.png
# shellcheck source=../../palette_viewer/tests/window_checks.sh
source "$source_dir/palette_viewer/tests/window_checks.sh"
# The prefix's server goes with the test's prefix.
trap '[ "$WINEPREFIX" != "$work/prefix" ] || wineserver -k 2>/dev/null || true; end_processes_and_work' EXIT

echo "== The installer asks for no administrator rights"
grep -qa 'requestedExecutionLevel level="asInvoker"' "$installer" || fail "the installer's manifest asks for more than the user's rights"
echo "its manifest runs it as the user who starts it"

# A prefix of the test's own, since the install writes to it.
use_own_wine_prefix "$work/prefix"
start_display
wineserver -w

windows_variable() { wine cmd /c echo "%$1%" | tr -d '\r'; }
local_app_data=$(windows_variable LOCALAPPDATA)
folder="$local_app_data\\Programs\\Palette Viewer"
unix_folder=$(winepath -u "$folder")
start_menu=$(winepath -u "$(windows_variable APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs")
classes='HKCU\Software\Classes'
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\PaletteViewer'
# What the user's profile and classes hold, for the comparison after the uninstall.
state() {
  wineserver -w
  (cd "$(winepath -u "$(windows_variable USERPROFILE)")" && find . -path ./Temp -prune -o -path ./AppData/Local/Temp -prune -o -print | LC_ALL=C sort)
  # A key that is not there is a state too.
  { wine reg query "$classes" /s 2>/dev/null || true; } | tr -d '\r'
  { wine reg query "$uninstall_key" /s 2>/dev/null || true; } | tr -d '\r'
}
registered() {  # key, value name or empty for the default; prints the data
  local name=${2:-(Default)}
  { wine reg query "$1" $([ -n "${2:-}" ] && echo /v "$2" || echo /ve) 2>/dev/null || true; } | tr -d '\r' |
    sed -n "s/^ *$(printf '%s' "$name" | sed 's/[].[*^$]/\\&/g') *REG_[A-Z_]* *//p"
}
state >"$work/before"

echo "== A silent install"
wine "$installer" /S
wineserver -w
"$make_samples" "$work/samples" >/dev/null
samples=$(cd "$work/samples" && LC_ALL=C ls)
[ "$(cd "$unix_folder" && LC_ALL=C ls)" = "$(printf '%s\n' LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt genew \
  palette-extract.exe palette-viewer.exe uninstall.exe | LC_ALL=C sort)" ] || fail "the folder holds: $(ls "$unix_folder")"
[ "$(cd "$unix_folder/genew" && LC_ALL=C ls)" = "$samples" ] || fail "genew holds: $(ls "$unix_folder/genew")"
[ -f "$start_menu/Palette Viewer.lnk" ] || fail "no Start menu entry in $start_menu: $(ls "$start_menu")"
command="\"$folder\\palette-viewer.exe\" \"%1\""
[ "$(registered "$classes\\Applications\\palette-viewer.exe\\shell\\open\\command")" = "$command" ] ||
  fail "the application's command is: $(registered "$classes\\Applications\\palette-viewer.exe\\shell\\open\\command")"
wine reg query "$classes\\Applications\\palette-viewer.exe\\SupportedTypes" /v .bmp >/dev/null 2>&1 ||
  fail "the application names no .bmp among its types"
[ "$(registered "$classes\\PaletteViewer.Bitmap\\shell\\open\\command")" = "$command" ] || fail "the class's command differs"
wine reg query "$classes\\.bmp\\OpenWithProgids" /v PaletteViewer.Bitmap >/dev/null 2>&1 ||
  fail ".bmp does not name the class among the programs that open it"
[ "$(registered "$uninstall_key" DisplayName)" = "Palette Viewer" ] &&
  [ "$(registered "$uninstall_key" UninstallString)" = "\"$folder\\uninstall.exe\"" ] &&
  [ "$(registered "$uninstall_key" QuietUninstallString)" = "\"$folder\\uninstall.exe\" /S" ] ||
  fail "the Apps & features entry: $(wine reg query "$uninstall_key" 2>&1 | tr -d '\r')"
echo "programs, samples, Start menu entry, \"Open with\" for .bmp and the Apps & features entry in place"

# Starts the viewer (PROGRAM and its ARGUMENTS), clicks Load, expects the
# walk to end at LAST, and closes the window.
click_load_and_expect() {  # LAST PROGRAM [ARGUMENT...]
  local last=$1
  shift
  (cd "$work" && exec wine "$@") >"$work/viewer.log" 2>&1 &
  viewer_pid=$!
  pids+=($viewer_pid)
  window=$(timeout 60 xdotool search --sync --name '^Form1$' | head -n1) || fail "no window titled Form1"
  sleep 0.5
  xdotool mousemove --window "$window" 30 24 click 1
  expect_walked "$window" "$last"
  xdotool key --window "$window" alt+F4 2>/dev/null
  wait "$viewer_pid" 2>/dev/null || true
  wineserver -w
}

echo "== The installed viewer walks its genew"
(cd "$unix_folder" && wine palette-extract.exe --merge -o - genew) >"$work/merged.pal"
last=$(cd "$unix_folder" && wine palette-extract.exe --list genew | tr -d '\r' | last_listed)
wineserver -w
click_load_and_expect "$last" "$folder\\palette-viewer.exe"
echo "Load walked the installed genew to $last"

echo "== \"Open with\" through the registered command line"
mkdir "$work/pictures"
cp "$work/samples/sea-8bit-64.bmp" "$work/pictures/my sea.bmp"
picture=$(winepath -w "$work/pictures/my sea.bmp")
# The command line as the shell makes it: the program, then %1 replaced by the picture.
program=$(sed 's/^"\([^"]*\)" "%1"$/\1/' <<<"$command")
(cd "$unix_folder" && wine palette-extract.exe --merge -o - "$picture") >"$work/merged.pal"
click_load_and_expect "my sea.bmp" "$program" "$picture"
echo "$picture opened through the registered command"

echo "== A silent uninstall keeps the user's pictures"
cp "$work/samples/rings-1bit.bmp" "$unix_folder/genew/mine.bmp"
wine "$folder\\uninstall.exe" /S
# The uninstaller runs from a copy of itself, which it starts and leaves.
wineserver -w
[ "$(cd "$unix_folder" && find . | LC_ALL=C sort)" = "$(printf '%s\n' . ./genew ./genew/mine.bmp)" ] ||
  fail "after the uninstall the folder holds: $(cd "$unix_folder" && find .)"
# The user removes it; so the folder of programs that the install made goes too.
rm -r "$unix_folder"
grep -qx './AppData/Local/Programs' "$work/before" || rmdir "$(dirname "$unix_folder")"
diff "$work/before" <(state) || fail "the uninstall left the differences above"
echo "programs, samples, entry and registration gone; the user's mine.bmp kept"

echo "== A second install and uninstall leave nothing"
wine "$installer" /S
wineserver -w
wine "$folder\\uninstall.exe" /S
wineserver -w
[ ! -e "$unix_folder" ] || fail "the folder is left: $(find "$unix_folder")"
diff "$work/before" <(state) || fail "the uninstall left the differences above"
echo "nothing of it left in the profile or the registry"

echo "== The same bytes from the same build"
cp "$zip" "$installer" "$work/"
"$source_dir/scripts/package-windows.sh" "$build" "$make_samples" >/dev/null
cmp "$zip" "$work/$(basename "$zip")" || fail "a second packaging gave another zip"
cmp "$installer" "$work/$(basename "$installer")" || fail "a second packaging gave another installer"
mkdir "$work/unzipped"
unzip -q "$zip" -d "$work/unzipped"
# The linker writes no time stamp; strip writes SOURCE_DATE_EPOCH's.
# shellcheck source=../../scripts/source-date-epoch.sh
source "$source_dir/scripts/source-date-epoch.sh"
for program in "$work"/unzipped/*/*.exe; do
  ! i686-w64-mingw32-objdump -h "$program" | grep -q '\.debug_' || fail "$(basename "$program") keeps debugging sections"
  # The PE header's TimeDateStamp: 4 bytes, 8 bytes into the header at e_lfanew.
  header=$(od -An -tu4 -j 60 -N4 "$program" | tr -d ' ')
  stamp=$(od -An -tu4 -j $((header + 8)) -N4 "$program" | tr -d ' ')
  [ "$stamp" = "$SOURCE_DATE_EPOCH" ] || fail "$(basename "$program") carries the time stamp $stamp, not $SOURCE_DATE_EPOCH"
done
echo "zip and installer the same bytes again; the programs stripped, stamped with the last commit's time"
