#!/usr/bin/env bash
# clang-tidy, with the checks of .clang-tidy, over every tracked C and C++
# source, each with the flags of the build that compiles it: the Linux build's
# compile database first, then the Windows cross build's for the files that
# only it compiles. Our headers are checked where the sources include them.
#   lint.sh LINUX_BUILD_DIR WINDOWS_BUILD_DIR JOBS
# Fails on any finding, and on a source that neither build compiles.
set -euo pipefail
linux_build=$1
windows_build=$2
jobs=$3
cd "$(dirname "$0")/.."
tidy=${CLANG_TIDY:-clang-tidy-14}

# The files each compile database holds, as absolute paths.
compiled() {
  python3 -c 'import json, sys; print("\n".join(sorted({e["file"] for e in json.load(open(sys.argv[1]))})))' \
    "$1/compile_commands.json"
}
linux_files=$(compiled "$linux_build")
windows_files=$(compiled "$windows_build")

# clang takes the MinGW build's flags, but not its compiler's own search path
# for the C++ library: it is given here, with the target.
mingw_gcc=$(i686-w64-mingw32-g++-posix -print-libgcc-file-name | xargs dirname)
windows_args=(--extra-arg=--target=i686-w64-mingw32 --extra-arg=-nostdinc++)
for folder in "$mingw_gcc/include/c++" "$mingw_gcc/include/c++/i686-w64-mingw32" "$mingw_gcc/include/c++/backward"; do
  windows_args+=("--extra-arg=-isystem$folder")
done

linux_list=$(mktemp)
windows_list=$(mktemp)
trap 'rm -f "$linux_list" "$windows_list"' EXIT
uncompiled=()
while IFS= read -r -d '' file; do
  path=$PWD/$file
  if grep -qxF "$path" <<<"$linux_files"; then
    printf '%s\0' "$path" >>"$linux_list"
  elif grep -qxF "$path" <<<"$windows_files"; then
    printf '%s\0' "$path" >>"$windows_list"
  else
    uncompiled+=("$file")
  fi
done < <(git ls-files -z '*.c' '*.cpp')
if [ ${#uncompiled[@]} -gt 0 ]; then
  echo "lint.sh: no build compiles ${uncompiled[*]}; add it to a target or remove it" >&2
  exit 1
fi

# One clang-tidy a file, side by side; a file's findings are printed together.
check() {
  local build=$1
  shift
  xargs -0 -r -n 1 -P "$jobs" sh -c '
    out=$("$@" 2>&1) && exit 0
    printf "%s\n" "$out" | grep -Ev "^[0-9]+ (warning|error)s?( and [0-9]+ errors?)? generated\.$" >&2
    exit 1' sh "$tidy" -p "$build" --quiet "$@"
}
status=0
check "$linux_build" <"$linux_list" || status=1
check "$windows_build" "${windows_args[@]}" <"$windows_list" || status=1
[ $status -eq 0 ] && echo "clang-tidy: $(cat "$linux_list" "$windows_list" | tr -cd '\0' | wc -c) files, no findings"
exit $status
