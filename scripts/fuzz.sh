#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under ASan and UBSan (build-fuzz/) and
# runs every target for SECONDS (default 20), as many at once as there are
# cores, each from its seed corpus in fuzz/corpus/<target>/ (copied, so the
# checked-in seeds stay small). A crash, a failed check, a leak or a time-out
# fails the run; its input is kept in build-fuzz/findings/, each target's log
# in build-fuzz/logs/.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
bash scripts/setup.sh

dir=build-fuzz
extra=()
if command -v ccache >/dev/null 2>&1; then
  extra+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD"
fi
jobs=${TARVIK_JOBS:-$(nproc 2>/dev/null || echo 2)}
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" \
  -DTARVIK_FUZZ=ON -DTARVIK_BUILD_TESTS=OFF -DTARVIK_BUILD_BENCH=OFF "${extra[@]}" >/dev/null
cmake --build "$dir" --target fuzz_all -j "$jobs"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvik-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$dir/findings" "$dir/logs"

run_one() {
  local target=$1 seconds=$2 dir=$3 work=$4
  mkdir -p "$work/$target"
  if [ -d "fuzz/corpus/$target" ]; then cp -r "fuzz/corpus/$target/." "$work/$target/"; fi
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     "$dir/fuzz/fuzz_$target" "$work/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -max_len=65536 -print_final_stats=1 -artifact_prefix="$dir/findings/$target-" >"$work/$target.log" 2>&1; then
    local runs cov
    runs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target.log" | grep -o '[0-9]*$')
    cov=$(grep -o 'cov: [0-9]*' "$work/$target.log" | tail -1 | grep -o '[0-9]*$')
    echo "fuzz $target: ok, $runs runs, cov $cov"
    cp "$work/$target.log" "$dir/logs/$target.log"
  else
    cp "$work/$target.log" "$dir/logs/$target.log"
    echo "fuzz $target: FAILED"
    tail -40 "$work/$target.log"
    return 1
  fi
}
export -f run_one

status=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$dir" "$work" \
  >"$work/summary" || status=1
cat "$work/summary"
passed=$(grep -c ': ok,' "$work/summary" || true)
failed=$(grep -c ': FAILED' "$work/summary" || true)
echo "fuzz: $passed passed, $failed failed"
exit $status
