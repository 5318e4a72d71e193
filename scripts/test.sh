#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
# Usage: scripts/test.sh [--sanitize|--tsan]   (--sanitize: under ASan and UBSan, in build-asan/;
# --tsan: the test programs of threads and child processes under ThreadSanitizer, in build-tsan/)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh "$@"

dir=build
if [ "${1:-}" = "--sanitize" ]; then dir=build-asan; fi
if [ "${1:-}" = "--tsan" ]; then dir=build-tsan; fi
# Qt is not built with ThreadSanitizer: the suppressions name only its libraries.
# A report fails the test (exit code 66, as the program's own code would not be).
export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$PWD/scripts/tsan.supp:halt_on_error=1:second_deadlock_stack=1}
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
jobs=${TARVIK_JOBS:-$(nproc 2>/dev/null || echo 2)}
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
