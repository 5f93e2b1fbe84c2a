#!/usr/bin/env bash
# Fails when a C or C++ source of the repository is not formatted with the project's
# .clang-format (Debian's clang-format). Checks the tracked files and the new ones not ignored.
# Usage: scripts/check-style.sh [--fix]   (--fix formats the files in place instead)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
command -v clang-format >/dev/null || { echo "check-style: clang-format is missing (scripts/setup.sh)" >&2; exit 2; }
files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h' '*.c' '*.cc' '*.hpp'
  else
    find . -path ./build -prune -o -path './build-*' -prune -o -path ./.git -prune -o -type f \
      \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.cc' -o -name '*.hpp' \) -print0
  fi
}
if [ "${1:-}" = "--fix" ]; then
  files | xargs -0 -r -P8 -n32 clang-format -i
  exit 0
fi
out=$(files | xargs -0 -r -P8 -n32 clang-format --dry-run --Werror 2>&1 || true)
if [ -n "$out" ]; then
  echo "$out" | grep -E 'error:' | sed -E 's/:[0-9]+:[0-9]+: error:.*//' | sort -u | sed 's/^/not formatted: /' >&2
  echo "check-style: format with scripts/check-style.sh --fix (or clang-format -i FILE)" >&2
  exit 1
fi
