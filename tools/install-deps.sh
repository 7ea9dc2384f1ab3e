#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the examples need, when any is missing.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libjsoncpp-dev libmcpp-dev libsoxr-dev
  qt6-base-dev libqscintilla2-qt6-dev qt6-multimedia-dev
  bison flex sox espeak-ng
  ffmpeg
  libavcodec-dev
  xvfb x11-utils
  pulseaudio pulseaudio-utils
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
