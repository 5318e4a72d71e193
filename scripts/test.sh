#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
# Usage: scripts/test.sh [--sanitize]   (--sanitize: under ASan and UBSan, in build-asan/)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh "$@"

dir=build
if [ "${1:-}" = "--sanitize" ]; then dir=build-asan; fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
jobs=${TARVIK_JOBS:-$(nproc 2>/dev/null || echo 2)}
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
