#!/usr/bin/env bash
# Builds everything and runs every test: the Windows build (its core tests
# under Wine), the 64-bit ARM build (its core, exactness, runner, layer unit
# and fuzz-seed tests under qemu, and its Debian package checked), the Linux build with the window tests on Xvfb and the Windows
# program under Wine, then the whole program (core, layer, shell, dialog) and
# its tests once more under AddressSanitizer and UBSan, and a bounded run of
# each fuzz harness.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" \
    "${FUZZ_PACKAGES[@]}" "${ARM64_PACKAGES[@]}"

jobs=$(nproc)
here=$(pwd)
# Every build here fails on a compiler warning; the plain build of run.sh
# and of a package stays lenient.
strict=-DPARTICLES_WERROR=ON
export WINEDEBUG=-all

# Everything the tests start inherits this mark; once they are over, passed
# or not, no process may still carry it.
mark="PARTICLES_TEST_RUN=$$.$(date +%s%N)"
export "${mark?}"
check_leftovers() {
    local status=$?
    env -u PARTICLES_TEST_RUN scripts/leftovers.sh "$mark" "$$" || [ "$status" -ne 0 ] || status=1
    exit "$status"
}
trap check_leftovers EXIT

cmake -S . -B build-win32 "$strict" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-win32 -j"$jobs"

cmake -S . -B build "$strict" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARTICLES_WIN32_DIR="$here/build-win32" >/dev/null
cmake --build build -j"$jobs"
# Every test runs once, except those that drive real servers (Xvfb, Wine)
# against deadlines (label "server"): one of them that misses its deadline
# on a loaded machine gets two more tries.
(cd build && ctest --output-on-failure -j"$jobs" -LE server)
(cd build && ctest --output-on-failure -j"$jobs" -L server --repeat until-pass:3)

(cd build-win32 && WINEPREFIX="$here/build-win32/wineprefix" ctest --output-on-failure)

# The 64-bit ARM program: its NEON paths and everything else that runs
# without an X server, under user-mode emulation (the window tests need a
# real processor of the target), then its package.
cmake -S . -B build-arm64 "$strict" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-arm64 -j"$jobs"
(cd build-arm64 && ctest --output-on-failure -j"$jobs" -LE server)
rm -f build-arm64/particles_*_arm64.deb
(cd build-arm64 && cpack -G DEB >/dev/null)
scripts/check-arm64-deb.sh build-arm64

cmake -S . -B build/asan "$strict" -DCMAKE_BUILD_TYPE=Debug -DPARTICLES_SANITIZE=ON -DPARTICLES_CORE_ONLY=OFF >/dev/null
cmake --build build/asan -j"$jobs"
(cd build/asan && ctest --output-on-failure -j"$jobs" -LE server)
(cd build/asan && ctest --output-on-failure -j"$jobs" -L server --repeat until-pass:3)

# A bounded run of each fuzz harness over its committed seeds; a crash or a
# broken invariant fails the test.
cmake -S . -B build/fuzz "$strict" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DPARTICLES_FUZZ=ON >/dev/null
cmake --build build/fuzz -j"$jobs"
(cd build/fuzz && ctest --output-on-failure -j2)
