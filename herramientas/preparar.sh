#!/usr/bin/env bash
# Installs the Debian packages the program needs (only those missing) and builds it in ./build.
set -euo pipefail
cd "$(dirname "$0")/.."

PAQUETES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-image-formats-plugins qt6-serialport-dev libgl-dev
    libsqlite3-dev sqlite3 libssl-dev libcurl4-openssl-dev libcpp-httplib-dev nlohmann-json3-dev
    libqrencode-dev libgtest-dev libgmock-dev libbenchmark-dev
    fonts-liberation fonts-dejavu-core fonts-noto-color-emoji
    qt6-translations-l10n
    xvfb xauth imagemagick xdotool
    poppler-utils python3 python3-cryptography zbar-tools
)

faltan=()
for p in "${PAQUETES[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || faltan+=("$p")
done
if [ ${#faltan[@]} -gt 0 ]; then
    COMO_ROOT=()
    [ "$(id -u)" -eq 0 ] || COMO_ROOT=(sudo)
    "${COMO_ROOT[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${COMO_ROOT[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${faltan[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
