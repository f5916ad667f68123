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
share/metainfo/io.github.paletteviewer.PaletteViewer.metainfo.xml
share/palette-viewer/install-manifest.txt"
# The install refreshes the applications folder's MIME cache, which is no
# file of its own; a staged install leaves it to the package.
expected_files_with_cache=$(printf '%s\nshare/applications/mimeinfo.cache' "$expected_files")
installed=$(cd "$prefix" && find . \( -type f -o -type l \) -not -path './lib/palette-viewer/genew/*' | sed 's|^\./||' | sort)
[ "$installed" = "$(sort <<<"$expected_files_with_cache")" ] ||
  fail "installed files differ: $(diff <(sort <<<"$expected_files_with_cache") <(echo "$installed"))"
# GIO, and so the file managers, offer the viewer for a bitmap at once.
grep -qx 'image/bmp=io.github.paletteviewer.PaletteViewer.desktop;' "$prefix/share/applications/mimeinfo.cache" ||
  fail "the MIME cache does not offer the viewer for image/bmp: $(cat "$prefix/share/applications/mimeinfo.cache")"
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
# The file manager hands it the files chosen, and offers it for bitmaps
# alone: Load shows an icon or a metafile only as a message, and never a
# folder.
grep -qx "Exec=$prefix/bin/palette-viewer %F" "$entry" || fail "the desktop entry does not start the installed link with %F"
picture_types="image/bmp;image/x-bmp;image/x-ms-bmp;"
[ "$(sed -n 's/^MimeType=//p' "$entry")" = "$picture_types" ] || fail "MimeType is $(grep '^MimeType' "$entry")"
# GenericName names the kind of program, not the program again; the launcher
# shows that it is starting.
[ "$(sed -n 's/^GenericName=//p' "$entry")" != "$(sed -n 's/^Name=//p' "$entry")" ] || fail "GenericName repeats Name"
grep -qx 'StartupNotify=true' "$entry" || fail "the entry does not ask for startup notification"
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
for option in $(grep -E '^  -' "$work/help.txt" | grep -oE -- '--?[a-zA-Z][a-zA-Z0-9-]*'); do
  grep -qE -- "^ *(-[a-zA-Z], )?$option\b" "$work/palette-extract.txt" || fail "palette-extract.1 lacks $option"
done
"$prefix/bin/palette-viewer" --help >"$work/viewer-help.txt"
for option in $(grep -E '^  -' "$work/viewer-help.txt" | grep -oE -- '--?[a-zA-Z][a-zA-Z0-9-]*'); do
  grep -qE -- "^ *(-[a-zA-Z], )?$option\b" "$work/palette-viewer.txt" || fail "palette-viewer.1 lacks $option"
done
# The install's page tells the install's genew: its samples are put in once
# and left alone.
tr -s ' \n' '  ' <"$work/palette-viewer.txt" | grep -qF 'The install puts the samples there when the folder does not exist yet, and never touches it after that' ||
  fail "palette-viewer.1 does not tell the install's genew: $(sed -n '/^FILES/,/^EXAMPLES/p' "$work/palette-viewer.txt")"
grep -q '^SYNOPSIS' -A1 "$work/palette-viewer.txt" && grep -qF 'palette-viewer [OPTION]... [PATH]...' "$work/palette-viewer.txt" ||
  fail "palette-viewer.1 gives no synopsis with PATH"
echo "both validators pass, the entry takes %F for the picture types; both pages render without warnings and name every option"

echo "== Bash completion"
# The words of a command line; prints what the last one completes to. LINE,
# when set, is the line as typed: bash splits "--format=g" into three words.
complete_line() {
  PATH="$prefix/bin:$PATH" LINE="${LINE:-$*}" bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$0"
    # Outside a completion that bash runs, compopt has no line to change.
    compopt() { :; }
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    COMP_LINE=$LINE; COMP_POINT=${#COMP_LINE}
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
[ "$(LINE="palette-extract --format=" complete_line palette-extract --format = "")" = "$formats" ] ||
  fail "--format= completes to: $(LINE="palette-extract --format=" complete_line palette-extract --format = "")"
[ "$(LINE="palette-extract --format=g" complete_line palette-extract --format = g)" = gpl ] ||
  fail "--format=g completes to: $(LINE="palette-extract --format=g" complete_line palette-extract --format = g)"
[ "$(complete_line palette-extract --for)" = --format= ] || fail "--for completes to: $(complete_line palette-extract --for)"
progress=$(complete_line palette-extract --pro; complete_line palette-extract --no-p)
[ "$progress" = $'--progress\n--no-progress' ] || fail "--pro and --no-p complete to: $progress"
echo "-f and --format= complete to the formats:" $formats

echo "== The installed viewer, started through its link, walks the installed genew"
"$prefix/bin/palette-extract" --merge -o - "$genew" >"$work/merged.pal"
last=$("$prefix/bin/palette-extract" --list "$genew" | last_listed)
start_display
# Qt keeps settings in the user's home: not the user's here.
mkdir -p "$work/home"
# Runs a viewer command from /, clicks Load in its window, checks that the walk
# ends at the caption given, and ends the viewer.
load_in_viewer() {  # log, caption, how the viewer was started, command...
  local log=$1 caption=$2 how=$3 viewer_pid window
  shift 3
  (cd / && HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" exec "$@") >"$log" 2>&1 &
  viewer_pid=$!
  pids+=($viewer_pid)
  window=$(timeout 20 xdotool search --sync --name '^Form1$' | head -n1) || fail "no window titled Form1$how"
  xdotool mousemove --window "$window" 30 24 click 1
  expect_walked "$window" "$caption"
  kill "$viewer_pid"
  wait "$viewer_pid" 2>/dev/null || true
}
load_in_viewer "$work/viewer.log" "$last" "" "$prefix/bin/palette-viewer"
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
load_in_viewer "$work/viewer-exec.log" "$last" " from the entry's Exec" "${command[@]}"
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

install_into() {  # log, make's arguments
  local log=$1
  shift
  make -C "$source_dir" --no-print-directory install BUILD_DIR="$build" "$@" >"$log" 2>&1 ||
    fail "make install $*: $(cat "$log")"
}
uninstall_from() {  # log, make's arguments; with no build folder to read
  local log=$1
  shift
  make -C "$source_dir" --no-print-directory uninstall BUILD_DIR="$work/no-build" "$@" >"$log" 2>&1 ||
    fail "make uninstall $*: $(cat "$log")"
}
# Every path under a folder, the samples' folder's contents aside.
tree_of() {
  (cd "$1" && find . | grep -v '^\./lib/palette-viewer/genew/' | sort)
}

echo "== The uninstall, with no build folder, keeps every folder that was there before"
# A user's ~/.local that has empty bin and applications folders, as the
# default prefix; and a prefix laid out as Debian's /usr/local, whose empty
# share/man the man link points at.
home="$work/user"
mkdir -p "$home/.local/bin" "$home/.local/share/applications"
system="$work/usr-local"
mkdir -p "$system/share/man" "$system/bin"
ln -s share/man "$system/man"
for case in home system; do
  if [ $case = home ]; then root="$home/.local"; args=(HOME="$home"); else root="$system"; args=(PREFIX="$system"); fi
  before=$(tree_of "$root")
  install_into "$work/install.log" "${args[@]}"
  grep -qx 'bin/palette-viewer' "$root/share/palette-viewer/install-manifest.txt" ||
    fail "the installed manifest does not list bin/palette-viewer"
  uninstall_from "$work/uninstall.log" "${args[@]}"
  after=$(tree_of "$root")
  expected=$(printf '%s\n' "$before" ./lib ./lib/palette-viewer ./lib/palette-viewer/genew | sort)
  [ "$after" = "$expected" ] || fail "$case: before the install and after the uninstall: $(diff <(echo "$expected") <(echo "$after"))"
  grep -q '^-- Removing: .*/bin/palette-viewer$' "$work/uninstall.log" || fail "$case: the uninstall removed nothing"
done
[ "$(readlink -f "$system/man")" = "$(readlink -f "$system/share/man")" ] && [ -d "$system/man" ] ||
  fail "the man link points at nothing"
! make -C "$source_dir" --no-print-directory uninstall BUILD_DIR="$work/no-build" PREFIX="$system" >"$work/again.log" 2>&1 ||
  fail "a second uninstall succeeded: $(cat "$work/again.log")"
grep -q "Nothing to uninstall" "$work/again.log" || fail "a second uninstall says: $(cat "$work/again.log")"
echo "~/.local's empty bin and applications, the empty share/man and its link stay; a second uninstall has nothing to do"

echo "== After the install, the one line on PATH"
path_line() {  # PATH to install with; prints the install's notice, if any
  PATH="$1" HOME="$home" make -C "$source_dir" --no-print-directory install BUILD_DIR="$build" 2>&1 | grep "is not on this shell's PATH" || true
}
expected_line="$home/.local/bin is not on this shell's PATH yet: a new login adds it, or run export PATH=\"$home/.local/bin:\$PATH\""
[ "$(path_line "$PATH")" = "$expected_line" ] || fail "the notice is: $(path_line "$PATH")"
[ -z "$(path_line "$home/.local/bin:$PATH")" ] || fail "a notice with the folder on PATH: $(path_line "$home/.local/bin:$PATH")"
uninstall_from "$work/uninstall.log" HOME="$home"
echo "$expected_line"

echo "== A staged install (DESTDIR) writes the staging folder only"
stage="$work/stage"
install_into "$work/install.log" PREFIX=/usr DESTDIR="$stage"
grep -qx "Exec=/usr/bin/palette-viewer %F" "$stage/usr/share/applications/io.github.paletteviewer.PaletteViewer.desktop" ||
  fail "the staged desktop entry does not start /usr/bin/palette-viewer"
[ "$(cd "$stage/usr" && find . \( -type f -o -type l \) -not -path './lib/palette-viewer/genew/*' | sed 's|^\./||' | sort)" = \
  "$(sort <<<"$expected_files")" ] || fail "the staged files differ from the install's"
uninstall_from "$work/uninstall.log" PREFIX=/usr DESTDIR="$stage"
[ "$(cd "$stage" && find . | sort)" = "$(printf '%s\n' . ./usr ./usr/lib ./usr/lib/palette-viewer ./usr/lib/palette-viewer/genew \
  $(ls "$stage/usr/lib/palette-viewer/genew" | sed 's|^|./usr/lib/palette-viewer/genew/|') | sort)" ] ||
  fail "the staged uninstall left: $(cd "$stage" && find . | sort)"
echo "the same files under $stage/usr, and the uninstall takes them back"

# The checks below run make as a user who is not root: nobody, when this runs
# as root and nobody can read the tree; otherwise the user running it.
open="$work/open"
mkdir "$open"
chmod 711 "$work"
chmod 755 "$open"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$open")
fi

echo "== Without sudo, install-deps.sh installs nothing and says what to ask for"
# Stand-ins that note that they ran: apt-get, and a sudo that refuses.
mkdir "$open/bin" "$open/refusing-sudo"
printf '#!/bin/sh\ntouch "%s/apt-get-ran"\n' "$open" >"$open/bin/apt-get"
printf '#!/bin/sh\necho "$(id -un) is not in the sudoers file." >&2\nexit 1\n' >"$open/refusing-sudo/sudo"
chmod 755 "$open/bin/apt-get" "$open/refusing-sudo/sudo"
cp "$source_dir/scripts/install-deps.sh" "$open/"
absent=palette-viewer-test-absent-package
expected_message="install-deps.sh: nothing was installed: this user cannot run sudo.
palette-viewer needs these Debian packages: $absent
Ask an administrator to run: sudo apt-get install $absent"
no_sudo_cases=("$open/refusing-sudo:$open/bin:$PATH")
# No sudo at all can be shown only where none is installed.
command -v sudo >/dev/null || no_sudo_cases+=("$open/bin:$PATH")
if [ "$(id -u)" -ne 0 ] || "${as_user[@]}" test -r "$open/install-deps.sh"; then
  for path in "${no_sudo_cases[@]}"; do
    status=0
    message=$("${as_user[@]}" env PATH="$path" "$open/install-deps.sh" "$absent" 2>&1) || status=$?
    [ "$status" = 1 ] && [ "$message" = "$expected_message" ] || fail "with PATH $path: status $status, said: $message"
    [ ! -e "$open/apt-get-ran" ] || fail "apt-get ran without sudo"
  done
  echo "$expected_message"
fi

echo "== make install chooses sudo by DESTDIR, not by PREFIX"
cp "$source_dir/Makefile" "$open/"
install_line() {  # make's arguments; prints the install's command as make would run it
  (cd "$open" && "${as_user[@]}" make -n --no-print-directory install BUILD_DIR="$build" "$@") | grep -A1 'cmake --install' | head -n1
}
if [ -w /usr ] && [ ${#as_user[@]} -eq 0 ]; then
  echo "skipped: /usr is this user's to write"
else
  mkdir "$open/stage"
  [ ${#as_user[@]} -eq 0 ] || chown nobody:nogroup "$open/stage"
  line=$(install_line PREFIX=/usr)
  [[ "$line" == sudo\ sh\ -c* ]] || fail "PREFIX=/usr goes without sudo: $line"
  line=$(install_line PREFIX=/usr DESTDIR="$open/stage")
  [[ "$line" == *sh\ -c* && "$line" != *sudo* ]] || fail "PREFIX=/usr DESTDIR=$open/stage goes through sudo: $line"
  echo "PREFIX=/usr through sudo; with DESTDIR in the user's folder, as the user"
fi

echo "== An install through sudo leaves nothing of root's in the build folder"
# As root: the build is lent to nobody, whose make reaches root through a
# sudo that takes back the user and group ids 0, as the real one does.
if [ "$(id -u)" -eq 0 ] && "${as_user[@]}" test -r "$source_dir/Makefile" -a -x "$build"; then
  owner=$(stat -c %u:%g "$build")
  restore_build() { chown -R "$owner" "$build"; }
  trap 'restore_build; end_processes_and_work' EXIT
  chown -R nobody:nogroup "$build"
  mkdir "$open/sudo-bin"
  printf '#!/bin/sh\nexec setpriv --reuid=0 --regid=0 --clear-groups -- "$@"\n' >"$open/sudo-bin/sudo"
  chmod 755 "$open/sudo-bin/sudo"
  roots="$work/roots-prefix"
  mkdir "$roots"
  # As in a build that was never installed from: root would make the list.
  rm -f "$build/install_manifest.txt"
  for target in install uninstall; do
    setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=+setuid,+setgid --ambient-caps=+setuid,+setgid \
      env HOME="$open" PATH="$open/sudo-bin:$PATH" \
      make -C "$source_dir" --no-print-directory $target PREFIX="$roots" BUILD_DIR="$build" >"$work/sudo-$target.log" 2>&1 ||
      fail "make $target through sudo: $(cat "$work/sudo-$target.log")"
    grep -q '^sudo ' "$work/sudo-$target.log" || fail "make $target did not go through sudo"
    [ -z "$(find "$build" \! -user nobody)" ] || fail "after make $target through sudo, root owns: $(find "$build" \! -user nobody)"
  done
  [ "$(stat -c %U "$roots/bin/palette-extract" 2>/dev/null || echo gone)" = gone ] || fail "the uninstall through sudo left files"
  restore_build
  trap end_processes_and_work EXIT
  echo "the build's files stay nobody's after the install and the uninstall through sudo"
else
  echo "skipped: needs root, and a tree that the user nobody can read"
fi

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
[ "$listing" = "$(printf '%s\n' LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt palette-extract.exe palette-viewer.exe)" ] || fail "the zip holds: $listing"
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
