#!/usr/bin/env bash
# Builds the desktop program and starts it; arguments are passed on (a task document to open).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
exec "${BUILD_DIR:-$root/build}/quillmere" "$@"
