#!/usr/bin/env bash
# Makes the Windows zip from the Windows build: a folder palette-viewer-VERSION
# with both programs, genew with the samples, the licence and the text on use,
# the texts with Windows line ends.
#   package-windows.sh WINDOWS_BUILD_DIR MAKE_SAMPLES
set -euo pipefail

build=$(cd "$1" && pwd)
make_samples=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name="palette-viewer-$version-win32"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
folder="$stage/$name"
mkdir "$folder"
cp "$build/palette-viewer.exe" "$build/palette-extract.exe" "$folder/"
"$make_samples" "$folder/genew" >/dev/null
sed 's/$/\r/' "$source_dir/LICENSE" >"$folder/LICENSE.txt"
sed 's/$/\r/' "$source_dir/packaging/windows-readme.txt" >"$folder/README.txt"

rm -f "$build/$name.zip"
(cd "$stage" && zip -q -r -X "$build/$name.zip" "$name")
echo "$build/$name.zip"
