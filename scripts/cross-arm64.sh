#!/usr/bin/env bash
# Builds the core (everything without Qt) for arm64 with Debian's cross compiler and runs its
# tests under qemu-user: the portable processor path, on a processor with neither SSE2 nor AVX2,
# and little-endian code that is not x86. The runner's own tests start the runner as a program of
# this machine, which needs the kernel's binfmt support for arm64; they run only where that is set up.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${CROSS_BUILD_DIR:-$root/build-arm64}"
QUILLMERE_WITH_ARM64=1 "$root/scripts/deps.sh"

generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMERE_BUILD_GUI=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"

# The tests once per processor path (_on_) are left out: arm64 has only the portable path, which
# the tests run on anyway.
exclude='_on_'
# Without the kernel's binfmt support for arm64 nothing can start the runner as a program, so the
# tests that do (the runner's, and the checks of its --help against the manual page and completion)
# are left out too.
if [ ! -e /proc/sys/fs/binfmt_misc/qemu-aarch64 ]; then
  exclude='_on_|^Runner\.|^packaging_'
fi
cd "$build"
QUILLMERE_TEST_TIME_SCALE=20 ctest --output-on-failure --parallel "$(nproc)" --timeout 1200 -E "$exclude"
echo "arm64: $(qemu-aarch64 ./quillmere-run --version | tail -n 1)"
