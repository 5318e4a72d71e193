#!/usr/bin/env bash
# Configures and builds the project. Usage: scripts/build.sh [--sanitize]
# The normal build goes to build/, the sanitizer build to build-asan/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# Optimised without debug information, and the sanitizer build unoptimised with
# line tables only: the two builds cost the least compile time that way.
dir=build
extra=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG")
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  extra=(-DTARVIK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
         -DTARVIK_BUILD_BENCH=OFF)
fi
# A compiler cache, where the machine has one, shares objects between checkouts.
if command -v ccache >/dev/null 2>&1; then
  extra+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD"
fi
# TARVIK_JOBS limits the parallel compiles (several checkouts building at once).
jobs=${TARVIK_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B "$dir" -G Ninja "${extra[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
