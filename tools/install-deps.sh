#!/usr/bin/env bash
# Installs the Debian packages that are missing, in one apt-get call (nothing is asked of apt when
# all are there). `install-deps.sh test` (./test.sh, CI): what the build and the tests need, with
# clang-format (14 on Debian 12, which the ctest `formatting` holds the tree to);
# `install-deps.sh run` (./run.sh, the default): also the example's speech voice (espeak-ng) and
# ffmpeg, which bench/anchors.sh times the encoders against. The fonts are the only ones the tests
# draw with (tests/CMakeLists.txt names them to fontconfig).
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libjsoncpp-dev libmcpp-dev libsoxr-dev libxxhash-dev
  qt6-base-dev libqscintilla2-qt6-dev qt6-multimedia-dev
  bison flex sox midicsv
  libavcodec-dev
  xvfb xauth x11-utils libx11-dev
  fonts-dejavu-core fonts-dejavu-extra
  pulseaudio pulseaudio-utils
)
case "${1:-run}" in
  test) packages+=(clang-format) ;;
  run) packages+=(espeak-ng ffmpeg) ;;
  *) echo "usage: install-deps.sh [test|run]" >&2; exit 2 ;;
esac
# One dpkg-query for the lot: the packages it lists as installed are dropped.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
  awk '$NF == "installed" && $(NF-1) == "ok" { print $1 }' || true)
missing=()
for p in "${packages[@]}"; do
  grep -qx "$p" <<<"$installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  # A fresh machine's packages need not survive a power cut half-way, so dpkg skips its fsyncs.
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    -o Dpkg::Options::=--force-unsafe-io "${missing[@]}"
fi
