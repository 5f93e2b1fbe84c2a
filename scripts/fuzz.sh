#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz) and runs one of them for a number of
# minutes on a copy of its seed corpus, one job, and prints libFuzzer's final statistics.
# Usage: scripts/fuzz.sh TARGET [MINUTES] [extra libFuzzer options...]
#        scripts/fuzz.sh --list
# Findings (crash-*, timeout-*, oom-*) land in build/fuzz/findings/TARGET; the grown corpus in
# build/fuzz/corpus/TARGET. A finding that is fixed gets a reproducer in fuzz/regressions/TARGET.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
# Every target fuzz/CMakeLists.txt names: in its set(marlowin_fuzz_targets ...) and in each
# list(APPEND marlowin_fuzz_targets ...), each of which may span lines (comments left out).
targets=$(sed -e 's/#.*//' "$root/fuzz/CMakeLists.txt" |
  awk '/(^|[^A-Za-z_])(set\(|list\(APPEND[ \t]+)marlowin_fuzz_targets([ \t)]|$)/ { on = 1 }
       on { print; if (index($0, ")")) on = 0 }' |
  tr '()' '  ' | tr -s ' \t' '\n\n' |
  grep -v -x -e 'set' -e 'list' -e 'APPEND' -e 'marlowin_fuzz_targets' -e '')
if [ "${1:-}" = "--list" ]; then
  echo "$targets"
  exit 0
fi
target=${1:?usage: scripts/fuzz.sh TARGET [MINUTES] (scripts/fuzz.sh --list names the targets)}
minutes=${2:-10}
shift $(( $# >= 2 ? 2 : 1 ))
echo "$targets" | grep -qx "$target" || { echo "unknown target: $target" >&2; exit 2; }

"$root/scripts/setup.sh"
if [ ! -f "$build/build.ninja" ]; then
  mkdir -p "$build"
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMARLOWIN_FUZZ=ON -DMARLOWIN_TESTS=OFF >/dev/null
fi
# Runs started side by side build one after the other.
mkdir -p "$build"
flock "$build/.build.lock" cmake --build "$build" --target "fuzz_$target" -j "${MARLOWIN_JOBS:-8}" >/dev/null

corpus="$build/corpus/$target"
findings="$build/findings/$target"
mkdir -p "$corpus" "$findings"
cp -n "$root/fuzz/corpus/$target"/* "$corpus/" 2>/dev/null || true
[ -d "$root/fuzz/regressions/$target" ] && cp -n "$root/fuzz/regressions/$target"/* "$corpus/" 2>/dev/null || true

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$findings"
exec "$build/fuzz/fuzz_$target" -max_total_time=$((minutes * 60)) -jobs=1 -workers=1 -timeout=10 \
  -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" "$@" "$corpus"
