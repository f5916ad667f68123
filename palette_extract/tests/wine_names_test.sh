#!/usr/bin/env bash
# palette-extract.exe under Wine with names that the ANSI code page (1252)
# cannot spell, or spells as a look-alike: each is listed and opened as
# itself, --json spells it in UTF-8, a console shows it, -o into a folder so
# named writes there, and two palettes that one folder would hold under
# names differing by case alone are refused before any is written.
#   wine_names_test.sh PALETTE_EXTRACT_EXE MAKE_SAMPLES_EXE
# WINEPREFIX must name a prefix that has been made already.
set -euo pipefail

extract=$1
make_samples=$2
: "${WINEPREFIX:?WINEPREFIX must name a Wine prefix}"
export WINEDEBUG=-all
# Wine reads the names of Unix files, and the words of its command line, as
# UTF-8 in a UTF-8 locale; its ANSI code page there is 1252.
export LC_ALL=C.UTF-8

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
cd "$work"
wine "$make_samples" samples >/dev/null
run() { wine "$extract" "$@"; }
# What follows the name in a --list line.
described() { run --list "$1" | tr -d '\r' | sed 's/^[^:]*: //'; }

echo "== Five names, listed and opened as themselves"
mkdir u ascii
cyrillic=палитра.bmp japanese=日本の赤.bmp emoji="emoji 🎨.bmp" omega=Ωmega.gpl latin=Omega.gpl
cp samples/sea-8bit-64.bmp "u/$cyrillic"
cp samples/classic-4bit.bmp "u/$japanese"
cp samples/rings-1bit.bmp "u/$emoji"
# The best fit of 1252 spells Omega with a capital O: the two must stay apart.
printf 'GIMP Palette\nName: one\n#\n1 2 3\tfirst\n' >"u/$omega"
printf 'GIMP Palette\nName: two\n#\n1 2 3\tfirst\n4 5 6\tsecond\n' >"u/$latin"
cp samples/sea-8bit-64.bmp ascii/cyrillic.bmp
cp samples/classic-4bit.bmp ascii/japanese.bmp
cp samples/rings-1bit.bmp ascii/emoji.bmp
cp "u/$omega" ascii/omega.gpl
cp "u/$latin" ascii/latin.gpl
declare -A ascii_of=([$cyrillic]=cyrillic.bmp [$japanese]=japanese.bmp [$emoji]=emoji.bmp [$omega]=omega.gpl
  [$latin]=latin.gpl)
expected_list=
for name in "${!ascii_of[@]}"; do
  line=$(described "ascii\\${ascii_of[$name]}")
  [ "$(run --list "u\\$name" | tr -d '\r')" = "u\\$name: $line" ] ||
    fail "--list u\\$name gave: $(run --list "u\\$name" 2>&1)"
  expected_list+="u\\$name: $line"$'\n'
done
# The folder's walk gives each name once, in the file system's order.
listed=$(run --list u | tr -d '\r')
[ "$(sort <<<"$listed")" = "$(sort <<<"${expected_list%$'\n'}")" ] || fail "--list u gave:
$listed"
json=$(run --list --json "u\\$omega" | tr -d '\r')
grep -qF "{\"name\": \"u\\\\$omega\", \"kind\": \"gpl\", \"entries\": 1" <<<"$json" || fail "--json gave: $json"
echo "each name in the folder's list and opened by itself with its own table; --json in UTF-8"

echo "== -o into a folder named outside the code page"
mkdir Ωout
run -f gpl -o Ωout "u\\$japanese" "u\\$omega"
[ "$(ls Ωout)" = "$(printf '%s\n' "$japanese.gpl" "$omega.gpl" | sort)" ] || fail "Ωout holds: $(ls Ωout)"
[ "$(ls)" = "$(printf '%s\n' ascii samples u Ωout | sort)" ] || fail "the folder holds: $(ls)"
run -o Ωtable.pal "u\\$cyrillic"
cmp Ωtable.pal <(run -o - "ascii\\cyrillic.bmp") || fail "-o Ωtable.pal wrote another table"
echo "both palettes in Ωout, and Ωtable.pal by its own name"

echo "== Names differing by case alone into one folder"
mkdir -p col/a col/b out
cp samples/sea-8bit-64.bmp col/first.bmp
cp samples/classic-4bit.bmp col/a/X.bmp
cp samples/rings-1bit.bmp col/b/x.bmp
status=0
run -f gpl -o out 'col\first.bmp' 'col\a\X.bmp' 'col\b\x.bmp' 2>err || status=$?
message=$(head -n1 err | tr -d '\r')
[ "$status" = 2 ] && [ "$message" = 'palette-extract: col\a\X.bmp and col\b\x.bmp would both write out\x.bmp.gpl' ] ||
  fail "the case collision gave $status: $(cat err)"
[ -z "$(ls out)" ] || fail "the refused run wrote: $(ls out)"
echo "refused with status 2 and nothing written"

echo "== A console"
# script gives Wine a terminal, which it makes the program's console. Wine's
# console shows a character past U+FFFF as two replacement characters, so
# the emoji's name is left out.
console() { timeout 120 script -qec "$1" /dev/null | sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' | tr -d '\r\n'; }
shown=$(console "wine '$extract' --list 'u\\$cyrillic' 'u\\$japanese' 'u\\$omega'")
for name in "$cyrillic" "$japanese" "$omega"; do
  grep -qF "u\\$name: " <<<"$shown" || fail "the console shows: $shown"
done
shown=$(console "wine '$extract' --check 'u\\нет.bmp' 2>&1" || true)
grep -qF 'u\нет.bmp:' <<<"$shown" || fail "the console shows for a missing file: $shown"
echo "the console shows the names, on standard output and standard error"
