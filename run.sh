#!/usr/bin/env bash
# Builds the program and starts it on your display.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target particles particles-sim

if [ -x build/particles ]; then
    exec build/particles
fi
# Without the window program, the headless runner draws a picture instead.
build/particles-sim --frames 300 --png build/particles.png
echo "The picture after 300 frames is in build/particles.png"
