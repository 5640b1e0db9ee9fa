#!/usr/bin/env bash
# Installs every Debian package the build, the game, the asset makers and the tests need.
# Does nothing when they are all present.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config make python3
  libsdl2-dev libgtk-3-dev libcurl4-openssl-dev libsndfile1-dev zlib1g-dev
  libpng-dev libjpeg62-turbo-dev libopenjp2-7-dev libgif-dev libfreetype-dev
  libogg-dev libvorbis-dev libpixman-1-dev libx11-dev libfontconfig-dev
  librsvg2-bin librsvg2-dev fonts-dejavu-core fonts-comic-neue fonts-vlgothic fonts-mplus
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  xvfb xauth
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
