#!/usr/bin/env bash
# Sets up the machine, builds the program and runs its main job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
"$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DMARLOWIN_TESTS=OFF
"$build/app/marlowin" --version
"$build/app/marlowin" --help
