#!/usr/bin/env bash
# Sets up the machine, checks that every source is formatted with the project's style, builds the
# tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs them all through CTest (the
# fuzz corpora and fault reproducers included), then prints the skipped tests with their reasons.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/check-style.sh"
build="$root/build/test"
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DMARLOWIN_SANITIZE=ON -DMARLOWIN_TESTS=ON
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
# The display tests (an X server, a window manager and a sanitized toolkit program each) take a
# slot of the "displays" resource, those of the real workbench a slot of "workbenches" too
# (tests/CMakeLists.txt). The machine carries a display per core and a half and per 768 MiB of
# the memory free now, whichever is less, and a workbench (about a GiB with its display) per two
# displays: ctest starts no more of them at once than that, while the other tests use every core.
cores=$(nproc)
free_mib=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
displays=$((cores * 2 / 3))
[ "$((free_mib / 768))" -lt "$displays" ] && displays=$((free_mib / 768))
[ "$displays" -lt 2 ] && displays=2
workbenches=$((displays / 2))
mkdir -p "$build/Testing"
spec="$build/Testing/resources.json"
printf '{"version": {"major": 1, "minor": 0}, "local": [{"displays": [{"id": "0", "slots": %d}], "workbenches": [{"id": "0", "slots": %d}]}]}\n' \
  "$displays" "$workbenches" >"$spec"
echo "run-tests: $cores cores, $free_mib MiB free: $displays displays, $workbenches of them workbenches" >&2
# Every test runs once: a test that fails fails the command. The summary after ctest names every
# skipped test with its reason (scripts/test-report.py), so none goes unnoticed; the output kept of
# a passed test is large enough for the reason its skip gave, and its middle goes first when it is
# longer.
junit="$build/Testing/ctest-results.xml"
status=0
ctest --output-on-failure -j "$cores" --timeout 300 --resource-spec-file "$spec" --output-junit "$junit" \
  --test-output-size-passed 65536 --test-output-size-failed 1048576 --test-output-truncation middle || status=$?
/usr/bin/python3 "$root/scripts/test-report.py" "$build" "$junit" || true
exit "$status"
