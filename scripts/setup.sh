#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs every Debian 12 package that the build, the tests, the benchmarks and the fuzzers need.
# Idempotent: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-websockets-dev
  qt6-multimedia-dev qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-qpa-plugins
  # Qt's Quick CMake package (the QML layer, its tests and example) looks for Qt6OpenGL, which
  # qt6-base-dev only recommends.
  libqt6opengl6-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev ffmpeg
  libturbojpeg0-dev libopenh264-dev
  libgstreamer1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libopencv-objdetect-dev libopencv-imgproc-dev libopencv-core-dev opencv-data
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev clang-format
  fonts-dejavu-core openssl ccache xvfb xauth
  # A network namespace with a shaped uplink for the slow-link test (ip, tc).
  iproute2
  dbus-bin at-spi2-core python3-gi gir1.2-atspi-2.0
  doxygen abigail-tools qt6-declarative-dev qml6-module-qtquick qml6-module-qtquick-window
  # The QML example host's button and layout.
  qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
  qml6-module-qtqml-workerscript
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
