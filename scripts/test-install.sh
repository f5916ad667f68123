#!/usr/bin/env bash
# Installs into a temporary prefix with `make install` and checks what a
# user's desktop, man, bash and the window see there, then that a second
# install and `make uninstall` leave the genew folder alone, then unpacks the
# Windows zip and runs its viewer under Wine from another folder.
#   test-install.sh BUILD_DIR WINDOWS_BUILD_DIR
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
windows_build=$(cd "$2" && pwd)

work=$(mktemp -d)
pids=()
failed_shot_name=palette-viewer-install-failed-shot.png
# shellcheck source=../palette_viewer/tests/window_checks.sh
source "$source_dir/palette_viewer/tests/window_checks.sh"
trap end_processes_and_work EXIT

prefix="$work/prefix"
genew="$prefix/lib/palette-viewer/genew"
make -C "$source_dir" --no-print-directory install PREFIX="$prefix" BUILD_DIR="$build" >"$work/install.log"

echo "== What the install put in place"
expected_files="bin/palette-extract
bin/palette-viewer
lib/palette-viewer/palette-viewer
share/applications/io.github.paletteviewer.PaletteViewer.desktop
share/bash-completion/completions/palette-extract
$(for size in 16 24 32 48 64 128 256; do echo "share/icons/hicolor/${size}x$size/apps/palette-viewer.png"; done)
share/man/man1/palette-extract.1
share/man/man1/palette-viewer.1
share/metainfo/io.github.paletteviewer.PaletteViewer.metainfo.xml"
installed=$(cd "$prefix" && find . \( -type f -o -type l \) -not -path './lib/palette-viewer/genew/*' | sed 's|^\./||' | sort)
[ "$installed" = "$(sort <<<"$expected_files")" ] || fail "installed files differ: $(diff <(sort <<<"$expected_files") <(echo "$installed"))"
[ "$(readlink "$prefix/bin/palette-viewer")" = ../lib/palette-viewer/palette-viewer ] ||
  fail "bin/palette-viewer is not the relative link: $(ls -l "$prefix/bin/palette-viewer")"
samples=$(ls "$genew")
[ "$(wc -l <<<"$samples")" -ge 2 ] || fail "genew holds: $samples"
for size in 16 32 256; do
  [ "$(identify -format %wx%h "$prefix/share/icons/hicolor/${size}x$size/apps/palette-viewer.png")" = "${size}x$size" ] ||
    fail "the ${size} px icon has another size"
done
echo "the files, the relative link, the samples and icons of their sizes"

echo "== The desktop entry, the metainfo and the manual pages"
desktop-file-validate "$prefix/share/applications/io.github.paletteviewer.PaletteViewer.desktop" ||
  fail "desktop-file-validate"
entry="$prefix/share/applications/io.github.paletteviewer.PaletteViewer.desktop"
# The file manager hands it the files chosen, and offers it for the pictures
# that Load shows, never for folders.
grep -qx "Exec=$prefix/bin/palette-viewer %F" "$entry" || fail "the desktop entry does not start the installed link with %F"
picture_types="image/bmp;image/x-bmp;image/x-ms-bmp;image/vnd.microsoft.icon;image/x-icon;image/wmf;image/x-wmf;image/emf;image/x-emf;"
[ "$(sed -n 's/^MimeType=//p' "$entry")" = "$picture_types" ] || fail "MimeType is $(grep '^MimeType' "$entry")"
metainfo="$prefix/share/metainfo/io.github.paletteviewer.PaletteViewer.metainfo.xml"
[ "$(sed -n 's|^ *<mediatype>\(.*\)</mediatype>$|\1;|p' "$metainfo" | tr -d '\n')" = "$picture_types" ] ||
  fail "the metainfo provides other media types: $(grep mediatype "$metainfo")"
appstreamcli validate --no-net "$prefix/share/metainfo/io.github.paletteviewer.PaletteViewer.metainfo.xml" >"$work/appstream.log" ||
  fail "appstreamcli validate: $(cat "$work/appstream.log")"
for page in palette-extract palette-viewer; do
  MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/share/man/man1/$page.1" >"$work/$page.txt" 2>"$work/$page.err" ||
    fail "man -l $page.1 failed: $(cat "$work/$page.err")"
  [ ! -s "$work/$page.err" ] || fail "man -l $page.1 warned: $(cat "$work/$page.err")"
  grep -q "^NAME" "$work/$page.txt" || fail "$page.1 renders no NAME section"
done
# The manual names every option and every format that --help does.
"$prefix/bin/palette-extract" --help >"$work/help.txt"
# An option line names a short and a long form ("-o, --output=FILE") or one.
for option in $(grep -E '^  -' "$work/help.txt" | grep -oE -- '--?[a-zA-Z][a-zA-Z-]*'); do
  grep -qE -- "^ *(-[a-zA-Z], )?$option\b" "$work/palette-extract.txt" || fail "palette-extract.1 lacks $option"
done
"$prefix/bin/palette-viewer" --help >"$work/viewer-help.txt"
for option in $(grep -E '^  -' "$work/viewer-help.txt" | grep -oE -- '--?[a-zA-Z][a-zA-Z-]*'); do
  grep -qE -- "^ *(-[a-zA-Z], )?$option\b" "$work/palette-viewer.txt" || fail "palette-viewer.1 lacks $option"
done
grep -q '^SYNOPSIS' -A1 "$work/palette-viewer.txt" && grep -qF 'palette-viewer [OPTION]... [PATH]...' "$work/palette-viewer.txt" ||
  fail "palette-viewer.1 gives no synopsis with PATH"
echo "both validators pass, the entry takes %F for the picture types; both pages render without warnings and name every option"

echo "== Bash completion"
complete_line() {  # the words of a command line; prints what the last one completes to
  PATH="$prefix/bin:$PATH" bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$0"
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _palette_extract palette-extract "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' \
    "$prefix/share/bash-completion/completions/palette-extract" "$@"
}
formats=$(complete_line palette-extract -f "")
grep -qx rgbquad <<<"$formats" && grep -qx gpl <<<"$formats" || fail "-f completes to: $formats"
# Every name offered is one that palette-extract takes.
sample="$genew/$(head -n1 <<<"$samples")"
for format in $formats; do
  "$prefix/bin/palette-extract" -f "$format" -o - "$sample" >/dev/null || fail "-f completed to $format, which is refused"
done
[ "$(complete_line palette-extract -f g)" = gpl ] || fail "-f g completes to: $(complete_line palette-extract -f g)"
[ "$(complete_line palette-extract --me)" = --merge ] || fail "--me completes to: $(complete_line palette-extract --me)"
echo "-f completes to the formats:" $formats

echo "== The installed viewer, started through its link, walks the installed genew"
"$prefix/bin/palette-extract" --merge -o - "$genew" >"$work/merged.pal"
last=$("$prefix/bin/palette-extract" --list "$genew" | last_listed)
start_display
# Qt keeps settings in the user's home: not the user's here.
mkdir -p "$work/home"
(cd / && HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" exec "$prefix/bin/palette-viewer") >"$work/viewer.log" 2>&1 &
viewer_pid=$!
pids+=($viewer_pid)
window=$(timeout 20 xdotool search --sync --name '^Form1$' | head -n1) || fail "no window titled Form1"
xdotool mousemove --window "$window" 30 24 click 1
expect_walked "$window" "$last"
kill "$viewer_pid"
wait "$viewer_pid" 2>/dev/null || true
echo "caption $last and Image2 the samples' merged table"

echo "== The desktop entry's Exec, given a folder, walks that folder"
# Two of the samples, in a folder of the user's with a space in its name.
art="$work/my art"
mkdir "$art"
for sample in $(head -n2 <<<"$samples"); do cp "$genew/$sample" "$art/"; done
"$prefix/bin/palette-extract" --merge -o - "$art" >"$work/merged.pal"
last=$("$prefix/bin/palette-extract" --list "$art" | last_listed)
# %F becomes the files chosen, each a word of its own.
read -r -a command <<<"$(sed -n 's/^Exec=//p' "$entry")"
for ((word = 0; word < ${#command[@]}; word++)); do [ "${command[word]}" = %F ] && command[word]=$art; done
(cd / && HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" exec "${command[@]}") >"$work/viewer-exec.log" 2>&1 &
viewer_pid=$!
pids+=($viewer_pid)
window=$(timeout 20 xdotool search --sync --name '^Form1$' | head -n1) || fail "no window titled Form1 from the entry's Exec"
xdotool mousemove --window "$window" 30 24 click 1
expect_walked "$window" "$last"
kill "$viewer_pid"
echo "caption $last and Image2 the folder's merged table, not genew's"

echo "== A second install and the uninstall leave genew alone"
printf 'mine' >"$genew/mine.bmp"
rm "$genew/$(head -n1 <<<"$samples")"
before=$(cd "$genew" && ls -l --time-style=full-iso)
make -C "$source_dir" --no-print-directory install PREFIX="$prefix" BUILD_DIR="$build" >"$work/install.log"
[ "$(cd "$genew" && ls -l --time-style=full-iso)" = "$before" ] || fail "the second install changed genew"
make -C "$source_dir" --no-print-directory uninstall PREFIX="$prefix" BUILD_DIR="$build" >"$work/uninstall.log"
left=$(cd "$prefix" && find . | sort)
expected_left=$(printf '%s\n' . ./lib ./lib/palette-viewer ./lib/palette-viewer/genew \
  $(cd "$genew" && ls | sed 's|^|./lib/palette-viewer/genew/|') | sort)
[ "$left" = "$expected_left" ] || fail "after the uninstall: $(diff <(echo "$expected_left") <(echo "$left"))"
[ "$(cat "$genew/mine.bmp")" = mine ] || fail "the uninstall changed the user's picture"
echo "genew and its pictures stay, nothing else"

echo "== The Windows zip, unpacked elsewhere, under Wine"
build=$windows_build
# shellcheck source=wine-prefix.sh
source "$source_dir/scripts/wine-prefix.sh"
zip=$(ls "$windows_build"/palette-viewer-*-win32.zip)
stick="$work/usb stick"
mkdir "$stick"
unzip -q "$zip" -d "$stick"
folder=$(ls -d "$stick"/palette-viewer-*)
listing=$(cd "$folder" && find . -type f | sed 's|^\./||' | grep -v '^genew/' | sort)
[ "$listing" = "$(printf '%s\n' LICENSE.txt README.txt palette-extract.exe palette-viewer.exe)" ] || fail "the zip holds: $listing"
[ "$(ls "$folder/genew")" = "$samples" ] || fail "the zip's genew holds: $(ls "$folder/genew")"
grep -q $'\r$' "$folder/README.txt" || fail "README.txt has no Windows line ends"
(cd "$folder" && wine palette-extract.exe --merge -o - genew) >"$work/merged.pal"
last=$(cd "$folder" && wine palette-extract.exe --list genew | tr -d '\r' | last_listed)
wineserver -w
# Started from another folder: it finds genew beside itself.
(cd "$work" && exec wine "$folder/palette-viewer.exe") >"$work/wine-viewer.log" 2>&1 &
pids+=($!)
window=$(timeout 60 xdotool search --sync --name '^Form1$' | head -n1) || fail "no window titled Form1 under Wine"
sleep 0.5
xdotool mousemove --window "$window" 30 24 click 1
expect_walked "$window" "$last"
# Resting on Load shows its tooltip, below the pointer.
cp "$work/shot.png" "$work/before.png"
xdotool mousemove --window "$window" 30 24
sleep 1.5
import -window root "$work/shot.png"
for shot in before shot; do convert "$work/$shot.png" -crop "545x60+$X+$((Y + 30))" "$work/$shot-strip.png"; done
changed=$(compare -metric AE "$work/before-strip.png" "$work/shot-strip.png" null: 2>&1 || true)
[ "${changed%% *}" != 0 ] || fail "no tooltip shows over the Load button"
xdotool key --window "$window" alt+F4 2>/dev/null
wineserver -w
echo "caption $last and Image2 the samples' merged table, from $stick; Load's tooltip shows"
