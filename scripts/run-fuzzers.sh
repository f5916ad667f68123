#!/usr/bin/env bash
# Runs the five reader fuzz targets side by side for the given number of
# seconds each, from the seed corpus, and reports what each reached.
#   scripts/run-fuzzers.sh BUILD_DIR SECONDS WORKERS_PER_TARGET
# Every crash, hang (over 30 s for one input) or memory blow-up (over
# 2048 MB) is kept in BUILD_DIR/findings/<target>/; any finding fails the run.
# Inputs slower than 10 s are kept there too, as slow-unit-*, and only counted.
set -euo pipefail

build_dir=$1
seconds=$2
workers=$3
targets=(bitmap icon metafile palette usedcolours)

cd "$build_dir"
rm -rf seeds
./make-fuzz-seeds seeds
pids=()
for target in "${targets[@]}"; do
  mkdir -p "corpus/$target" "findings/$target" logs
  ./fuzz-"$target" -fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -max_len=8192 -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="findings/$target/" "corpus/$target" "seeds/$target" >"logs/$target.log" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || true
done

status=0
for target in "${targets[@]}"; do
  # The last progress line holds the totals: executions, coverage, features, time.
  echo "$target: $(grep -E '^#[0-9]+: cov' "logs/$target.log" | tail -n 1)"
  slow=$(find "findings/$target" -type f -name 'slow-unit-*' | wc -l)
  [ "$slow" -eq 0 ] || echo "$target: $slow input(s) slower than 10 s in $build_dir/findings/$target"
  findings=$(find "findings/$target" -type f ! -name 'slow-unit-*' | wc -l)
  if [ "$findings" -ne 0 ]; then
    echo "$target: $findings finding(s) in $build_dir/findings/$target (log: $build_dir/logs/$target.log)"
    status=1
  fi
done
exit $status
