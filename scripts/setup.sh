#!/usr/bin/env bash
# Installs every Debian package the build and the tests need, then configures and builds.
# Safe to run again: packages already present are not fetched twice.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git ca-certificates
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libasio-dev libssl-dev libcurl4-openssl-dev
  libspdlog-dev libfmt-dev libicu-dev libsqlite3-dev sqlite3 libxml2-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev ffmpeg
  libturbojpeg0-dev libcairo2-dev fonts-dejavu-core fonts-material-design-icons-iconfont
  libcpp-httplib-dev libopenal-dev libzbar-dev libqrencode-dev
  clang libclang-rt-14-dev curl openssl iproute2 socat jq
  libsecret-1-dev gnome-keyring dbus-daemon
  libwebsocketpp-dev chromium chromium-driver lld
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The checking trees, the fuzz tree and the optimised tree together outgrow ccache's default 5 GB,
# and every miss is a full compile.
if command -v ccache >/dev/null; then ccache --max-size=25G >/dev/null; fi

if [ "${SETUP_NO_BUILD:-0}" != "1" ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build
fi
