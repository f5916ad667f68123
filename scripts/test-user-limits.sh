#!/usr/bin/env bash
# palette-extract's tests as an ordinary login runs the program: at most
# 1,024 open files, soft and hard, and not as root. Run as root (as CI is),
# they run as nobody through setpriv, on a copy of the program, the test
# program and the texts they read, which nobody can read wherever the build
# lies. The tests run in shards side by side to keep it short.
# Usage: scripts/test-user-limits.sh BUILD_DIR [SHARDS]
set -euo pipefail
build=$(cd "$1" && pwd)
shards=${2:-4}
source=$(cd "$(dirname "$0")/.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$build/palette-extract" "$build/palette_extract/palette_extract_tests" "$work/"
cp "$source/README.md" "$source/packaging/palette-extract.1.scd" "$work/"
mkdir -m 1777 "$work/tmp"
mkdir -m 777 "$work/home"

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
# The lower of 1,024 and what the hard limit allows.
limit=$(ulimit -Hn)
if [ "$limit" = unlimited ] || [ "$limit" -gt 1024 ]; then
  limit=1024
fi

echo "palette-extract's tests as $(${as_user[@]+"${as_user[@]}"} id -un), under ulimit -n $limit, in $shards shards"
status=0
for ((shard = 0; shard < shards; ++shard)); do
  ${as_user[@]+"${as_user[@]}"} env HOME="$work/home" TMPDIR="$work/tmp" \
    PALETTE_EXTRACT_PROGRAM="$work/palette-extract" PALETTE_EXTRACT_README="$work/README.md" \
    PALETTE_EXTRACT_MANUAL_PAGE="$work/palette-extract.1.scd" \
    GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$shard" \
    bash -c 'ulimit -n "$1" && exec "$2" --gtest_brief=1' limits "$limit" "$work/palette_extract_tests" \
    >"$work/shard$shard.log" 2>&1 &
done
for ((shard = 0; shard < shards; ++shard)); do
  wait -n || status=1
done
for ((shard = 0; shard < shards; ++shard)); do
  if ! grep -q '^\[  PASSED  \]' "$work/shard$shard.log" || grep -q '^\[  FAILED  \]' "$work/shard$shard.log"; then
    cat "$work/shard$shard.log"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "palette-extract's tests passed as an ordinary login runs them"
exit "$status"
