#!/usr/bin/env bash
# Builds the fuzz configuration with clang and runs every libFuzzer target for a set time on a
# scratch copy of its seed corpus, then, unless told otherwise, the socket fuzzer against the
# sanitized server. Fails on the first crash, property break or sanitizer report.
# Usage: fuzz/run.sh [--build-dir DIR] [--seconds N] [--requests N] [--socket-seconds N] [--jobs N]
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$source_dir/build-fuzz
seconds=60
requests=20000
socket_seconds=600
jobs=2
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build_dir=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --requests) requests=$2; shift 2 ;;
    --socket-seconds) socket_seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

targets=(byte_range media_params browse_query scan_body host_guard natural_cmp exif_reader rendition)

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DGLIMMERDECK_FUZZ=ON -DGLIMMERDECK_FRONTEND=OFF >/dev/null
build_targets=(fuzz_targets)
[ "$requests" -gt 0 ] && build_targets+=(glimmerdeck)
cmake --build "$build_dir" -j "$jobs" --target "${build_targets[@]}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failed=0
for target in "${targets[@]}"; do
  corpus=$scratch/corpus-$target
  cp -r "$source_dir/fuzz/corpus/$target" "$corpus"
  log=$scratch/$target.log
  if "$build_dir/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
       -artifact_prefix="$scratch/$target-" "$corpus" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
    echo "fuzz_$target: ${runs:-?} runs in ${seconds} s, $coverage, no crash"
  else
    failed=1
    echo "fuzz_$target FAILED:" >&2
    tail -n 60 "$log" >&2
    mkdir -p "$build_dir/crashes"
    cp "$scratch/$target-"* "$build_dir/crashes/" 2>/dev/null &&
      echo "the failing input is kept in $build_dir/crashes/" >&2
  fi
done
[ "$failed" -eq 0 ] || exit 1

if [ "$requests" -gt 0 ]; then
  python3 "$source_dir/fuzz/socket_fuzzer.py" --binary "$build_dir/fuzz/glimmerdeck" \
          --requests "$requests" --seconds "$socket_seconds"
fi
