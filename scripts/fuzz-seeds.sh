#!/usr/bin/env bash
# Rewrites the committed seed corpora (fuzz/corpus) and fault reproducers (fuzz/regressions) with
# the project's own encoders, from the test build (build/test, built when missing).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/test"
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DMARLOWIN_SANITIZE=ON -DMARLOWIN_TESTS=ON >/dev/null
"$build/fuzz/fuzz_seeds" "$root/fuzz/corpus" "$root/fuzz/regressions" \
  "$root/tests/datatypes/data/loopback-ipv4.pcap"
