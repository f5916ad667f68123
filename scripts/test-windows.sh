#!/usr/bin/env bash
# Runs the Windows build under Wine: first the test programs (through ctest,
# with Wine as the emulator), then palette-extract.exe as a user runs it, then
# the real window, then the installer.
#   test-windows.sh BUILD_DIR MAKE_SAMPLES
set -euo pipefail

build=$(cd "$1" && pwd)
make_samples=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# shellcheck source=wine-prefix.sh
source "$source_dir/scripts/wine-prefix.sh"

echo "== The platform layer's tests under Wine"
(cd "$build" && ctest --output-on-failure -j "$jobs")

echo "== palette-extract.exe under Wine"
# Standard output carries the palette's bytes unchanged, "\n" included, and
# a bad file gives status 1 with the message that Load would show.
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
wine "$build/make-samples.exe" "$(winepath -w "$check")" >/dev/null
# The 64 entries of this sample hold a byte 0x0A; the other 192 are zero.
sample="$check/sea-8bit-64.bmp"
wine "$build/palette-extract.exe" -o - "$(winepath -w "$sample")" >"$check/table"
cmp "$check/table" <(tail -c +55 "$sample" | head -c 256; head -c 768 /dev/zero) ||
  { echo "FAIL: palette-extract -o - changed the bytes" >&2; exit 1; }
printf 'BM' >"$check/cut.bmp"
status=0
wine "$build/palette-extract.exe" --check "$(winepath -w "$check/cut.bmp")" >/dev/null 2>"$check/err" || status=$?
[ "$status" = 1 ] && grep -q ': Stream read error\.$' "$check/err" || { echo "FAIL: --check gave $status: $(cat "$check/err")" >&2; exit 1; }
echo "palette-extract.exe: the table on standard output byte for byte, and a bad file's message"
# A full disk, which a file size limit of 4 KiB stands for (its signal
# ignored, so that the write fails): a hard-linked output is written in
# place, and one that would grow past the limit keeps its old bytes and
# size. The server is started first, free of the limit, unless one runs.
gpl="$check/linked.gpl"
head -c 1000 /dev/zero | tr '\0' '#' >"$gpl"
ln "$gpl" "$check/other.gpl"
cp "$gpl" "$check/old.gpl"
wineserver -p5 2>/dev/null || true
status=0
(trap '' XFSZ; ulimit -f 4; wine "$build/palette-extract.exe" -f gpl -o "$(winepath -w "$gpl")" \
  "$(winepath -w "$check/sunset-8bit-256.bmp")") 2>"$check/err" || status=$?
[ "$status" = 1 ] && grep -q '^palette-extract: Cannot replace file ' "$check/err" ||
  { echo "FAIL: the save past a full disk gave $status: $(cat "$check/err")" >&2; exit 1; }
cmp "$gpl" "$check/old.gpl" || { echo "FAIL: the save past a full disk changed the old bytes" >&2; exit 1; }
echo "palette-extract.exe: an output written in place that a full disk refuses keeps its old bytes"
"$source_dir/palette_extract/tests/wine_names_test.sh" "$build/palette-extract.exe" "$build/make-samples.exe"

echo "== Memory under Wine"
wine "$build/raster-memory-probe.exe" "$(winepath -w "$check")"

# Programs that ran without a display must be gone before the window opens.
wineserver -w
echo "== The real window under Wine"
"$source_dir/palette_viewer/tests/real_window_wine_test.sh" \
  "$build/palette-viewer.exe" "$build/make-samples.exe" "$build/palette_viewer_win32_window_tests.exe"
# The Wine session ends with its last program.
wineserver -w
echo "== The command line and drops under Wine"
"$source_dir/palette_viewer/tests/real_window_wine_paths_test.sh" "$build/palette-viewer.exe" "$build/make-samples.exe" \
  "$build/palette-extract.exe" "$build/palette_viewer_win32_window_tests.exe"
wineserver -w
echo "== The installer under Wine"
"$source_dir/packaging/tests/windows_installer_test.sh" "$build" "$make_samples"
wineserver -w
