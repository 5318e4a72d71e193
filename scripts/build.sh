#!/usr/bin/env bash
# Configures and builds the project. Usage: scripts/build.sh [--sanitize|--tsan]
# The normal build goes to build/, the sanitizer build to build-asan/, the
# ThreadSanitizer build (only the test programs of threads and child processes,
# and what they run) to build-tsan/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# Optimised without debug information, and the sanitizer build unoptimised with
# line tables only: the two builds cost the least compile time that way.
dir=build
extra=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG")
targets=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  extra=(-DTARVIK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
         -DTARVIK_BUILD_BENCH=OFF)
elif [ "${1:-}" = "--tsan" ]; then
  # The test programs of the output window, the window messages, the launcher
  # and --all (with the programs and plug-ins that --all runs): the others run no threads.
  dir=build-tsan
  tsan_tests="platform_tests;ui_tests;ui_qt_tests;tools_tests"
  extra=(-DTARVIK_TSAN=ON -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1"
         -DTARVIK_BUILD_BENCH=OFF "-DTARVIK_TEST_PROGRAMS=$tsan_tests")
  targets=(--target ${tsan_tests//;/ })
fi
# A compiler cache, where the machine has one, shares objects between checkouts.
if command -v ccache >/dev/null 2>&1; then
  extra+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD"
fi
# TARVIK_JOBS limits the parallel compiles (several checkouts building at once).
jobs=${TARVIK_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B "$dir" -G Ninja "${extra[@]}" >/dev/null
cmake --build "$dir" -j "$jobs" "${targets[@]}"
