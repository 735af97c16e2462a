#!/usr/bin/env bash
# Builds the desktop program and the runner (not the tests and benchmarks) and starts the desktop
# program; arguments are passed on (a task document to open).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_TARGETS="quillmere quillmere-run" "$root/scripts/build.sh"
exec "${BUILD_DIR:-$root/build}/quillmere" "$@"
