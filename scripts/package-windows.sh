#!/usr/bin/env bash
# Makes the Windows zip from the Windows build: a folder palette-viewer-VERSION
# with both programs, stripped, genew with the samples, the licence, the
# third-party notices and the text on use, the texts with Windows line ends;
# and beside it the installer of the same files (packaging/windows-installer.nsi).
# Two builds of one commit give the same bytes: the entries in sorted order,
# their times SOURCE_DATE_EPOCH (by default the last commit's time), their
# modes fixed, and no extra fields. The unstripped programs, with their
# symbols, stay in the build folder.
#   package-windows.sh WINDOWS_BUILD_DIR MAKE_SAMPLES
set -euo pipefail

build=$(cd "$1" && pwd)
make_samples=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name="palette-viewer-$version-win32"
# shellcheck source=source-date-epoch.sh
source "$source_dir/scripts/source-date-epoch.sh"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
folder="$stage/$name"
mkdir "$folder"
for program in palette-viewer.exe palette-extract.exe; do
  i686-w64-mingw32-strip --strip-all -o "$folder/$program" "$build/$program"
done
"$make_samples" "$folder/genew" >/dev/null
sed 's/$/\r/' "$source_dir/LICENSE" >"$folder/LICENSE.txt"
sed 's/$/\r/' "$source_dir/packaging/windows-readme.txt" >"$folder/README.txt"
sed 's/$/\r/' "$source_dir/packaging/windows-third-party-notices.txt" >"$folder/THIRD-PARTY-NOTICES.txt"

find "$stage" -type d -exec chmod 755 {} + -o -type f -name '*.exe' -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
rm -f "$build/$name.zip"
# zip keeps times in local time: UTC, so that the place of the build does not count.
(cd "$stage" && find "$name" | LC_ALL=C sort | TZ=UTC zip -q -X -@ "$build/$name.zip")
echo "$build/$name.zip"

# The installer puts in each sample by name, and its uninstaller takes back
# those names alone.
samples="$stage/samples.nsh"
(cd "$folder/genew" && LC_ALL=C ls) | sed 's/.*/!insertmacro SAMPLE "&"/' >"$samples"
installer="$build/$name-setup.exe"
rm -f "$installer"
makensis -V2 -NOCD -DVERSION="$version" -DSTAGE="$folder" -DSAMPLES="$samples" -DOUTPUT="$installer" \
  -DSIZE_KIB="$(du -sk "$folder" | cut -f1)" "$source_dir/packaging/windows-installer.nsi"
echo "$installer"
