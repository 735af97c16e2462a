#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the programs need, only those that are
# missing. Safe to run again; uses sudo when not run as root.
#   QUILLMERE_WITH_CLANG=1        also clang and its fuzzer runtime (scripts/fuzz.sh)
#   QUILLMERE_WITH_SLURM=1        also a one-node Slurm cluster (CI's cluster test)
#   QUILLMERE_WITH_PACKAGING=1    also the tools that build and check the .deb (scripts/package-check.sh)
#   QUILLMERE_WITH_SCREENSHOTS=1  also a virtual X server, a window manager and the screenshot tools
set -euo pipefail

# Build and tests; scdoc turns the manual pages into roff.
packages=(cmake g++ make ninja-build pkg-config qt6-base-dev qt6-svg-dev libgl-dev libpcre2-dev libxxhash-dev libgtest-dev
          googletest fonts-dejavu-core scdoc)
# At run time: xdg-open hands files, folders and links to the desktop's programs.
packages+=(xdg-utils)
if [ "${QUILLMERE_WITH_CLANG:-0}" = 1 ]; then
  packages+=(clang libclang-rt-14-dev)
fi
if [ "${QUILLMERE_WITH_SLURM:-0}" = 1 ]; then
  packages+=(slurm-wlm munge) # the cluster test of CI
fi
if [ "${QUILLMERE_WITH_PACKAGING:-0}" = 1 ]; then
  packages+=(dpkg-dev file lintian desktop-file-utils appstream shared-mime-info man-db)
fi
if [ "${QUILLMERE_WITH_SCREENSHOTS:-0}" = 1 ]; then
  packages+=(xvfb openbox xdotool x11-utils imagemagick)
fi
arm64=0
if [ "${QUILLMERE_WITH_ARM64:-0}" = 1 ]; then
  # The arm64 cross build of CI: Debian's cross compiler, qemu-user, the libraries for arm64.
  packages+=(g++-aarch64-linux-gnu qemu-user libpcre2-dev:arm64 libxxhash-dev:arm64 libgtest-dev:arm64)
  dpkg --print-foreign-architectures | grep -qx arm64 || arm64=1
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
[ "$arm64" = 1 ] && "${as_root[@]}" dpkg --add-architecture arm64
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
