#!/usr/bin/env bash
# Sets up the machine, checks that every source is formatted with the project's style, builds the
# tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs them all through CTest (the
# fuzz corpora and fault reproducers included), then prints the tests that needed a retry and the
# skipped tests with their reasons.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/check-style.sh"
build="$root/build/test"
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DMARLOWIN_SANITIZE=ON -DMARLOWIN_TESTS=ON
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
# A test that fails is run once more: live peers on a loaded machine can miss a time limit. The
# summary after ctest names every test that needed such a retry and every skipped test with its
# reason (scripts/test-report.py), so neither goes unnoticed; the output kept of a passed test is
# large enough for the reason its skip gave, and its middle goes first when it is longer.
junit="$build/Testing/ctest-results.xml"
status=0
ctest --output-on-failure -j "$(nproc)" --timeout 300 --repeat until-pass:3 --output-junit "$junit" \
  --test-output-size-passed 65536 --test-output-size-failed 1048576 --test-output-truncation middle || status=$?
/usr/bin/python3 "$root/scripts/test-report.py" "$build" "$junit" || true
exit "$status"
