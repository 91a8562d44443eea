#!/usr/bin/env bash
# Installs every Debian 12 package needed to build, run, test and benchmark karvel;
# with --fuzz also what the fuzz targets need.
# Idempotent: packages already present are skipped, and apt-get update runs once at most.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config python3
  liblua5.1-0-dev lua5.1 libluajit-5.1-dev
  libglfw3-dev libglew-dev libgl-dev libglu1-mesa-dev
  libpng-dev zlib1g-dev libfreetype-dev
  libopenal-dev libopenal1 libvorbis-dev
  libbox2d-dev
  libcurl4-openssl-dev ca-certificates
  libzip-dev zip
  dpkg-dev file
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick python3-xlib openssl
  libgl1-mesa-dri mesa-utils
)

# Only `make fuzz` needs clang and its libFuzzer runtime (tools/install-deps.sh --fuzz).
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
if [ "${1:-}" = "--fuzz" ]; then PACKAGES+=("${FUZZ_PACKAGES[@]}"); fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
