#!/usr/bin/env bash
# Installs everything the build, the program and the tests need on a fresh Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libzip-dev zlib1g-dev libcurl4-openssl-dev libssl-dev
  libglib2.0-dev libfontconfig-dev libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver libxtst-dev
  xvfb xauth dbus-x11 fonts-noto-cjk fonts-noto-color-emoji
  osslsigncode openssl python3 imagemagick xdotool
  opencc libopencc-dev  # the conversion data behind tools/gen_t2s_table.mjs
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev  # the media library's probe and peaks
  gstreamer1.0-plugins-good gstreamer1.0-libav gstreamer1.0-tools ffmpeg  # playback; the tests make their media
  librsvg2-bin desktop-file-utils appstream lintian dpkg-dev fakeroot
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ! command -v node >/dev/null 2>&1; then missing+=(nodejs npm); fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ -f package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
