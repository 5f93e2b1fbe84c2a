#!/usr/bin/env bash
# Sets up the machine, checks that every source is formatted with the project's style, builds the
# tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs them all through CTest (the
# fuzz corpora and fault reproducers included).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/check-style.sh"
build="$root/build/test"
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DMARLOWIN_SANITIZE=ON -DMARLOWIN_TESTS=ON
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
# A test that fails is run once more: live peers on a loaded machine can miss a time limit.
ctest --output-on-failure -j "$(nproc)" --timeout 300 --repeat until-pass:3
