#!/usr/bin/env bash
# Builds everything and runs every test: the Windows build (its core tests
# under Wine), the 64-bit ARM build (its core, exactness, runner, layer unit
# and fuzz-seed tests under qemu, and its Debian package checked), the web
# build (its core, exactness and page tests as wasm under node, its zip, and
# the page in headless chromium), the Linux build with the window tests on
# Xvfb and the Windows program under Wine, then the whole program (core, layer, shell, dialog) and its tests once more
# under AddressSanitizer and UBSan, and a bounded run of each fuzz harness.
#
# The work that keeps the processors busy (the six builds, the tests under
# emulators and node, the sanitizer build's plain tests, the fuzzers) runs
# side by side; the tests that drive real servers against deadlines run
# after it, so that nothing else competes with them. On a machine with fewer than 8
# processors every lane runs on its own, one after another.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" \
    "${FUZZ_PACKAGES[@]}" "${ARM64_PACKAGES[@]}" "${WEB_PACKAGES[@]}"

jobs=$(nproc)
here=$(pwd)
export WINEDEBUG=-all
# Every build here fails on a compiler warning; the plain build of run.sh
# and of a package stays lenient.
strict=-DPARTICLES_WERROR=ON
logs=$here/build/logs
mkdir -p "$logs"
started=$SECONDS

# Everything the tests start inherits this mark; once they are over, passed
# or not, no process may still carry it.
mark="PARTICLES_TEST_RUN=$$.$(date +%s%N)"
export "${mark?}"
declare -A lanes=()
check_leftovers() {
    local status=$?
    # A lane still running after another failed is stopped with its children.
    for lane in "${!lanes[@]}"; do kill -TERM -- "-${lanes[$lane]}" 2>/dev/null || true; done
    env -u PARTICLES_TEST_RUN scripts/leftovers.sh "$mark" "$$" || [ "$status" -ne 0 ] || status=1
    [ "$status" -eq 0 ] && echo "test.sh: every test passed in $((SECONDS - started)) s"
    exit "$status"
}
trap check_leftovers EXIT
# Each lane in its own process group (job control), so that it can be
# stopped as a whole.
set -m

# lane NAME FUNCTION: runs it in the background, its output in build/logs;
# on a small machine at once, in the foreground.
lane() {
    if [ "$jobs" -lt 8 ]; then
        echo "== $1"
        "$2"
        return
    fi
    "$2" >"$logs/$1.log" 2>&1 &
    lanes[$1]=$!
}
# join NAME: waits for the lane, shows what it wrote, and stops the whole
# run when it failed.
join() {
    [ -n "${lanes[$1]:-}" ] || return 0
    local status=0
    wait "${lanes[$1]}" || status=$?
    unset "lanes[$1]"
    echo "== $1"
    cat "$logs/$1.log"
    if [ "$status" -ne 0 ]; then
        echo "test.sh: $1 failed (status $status); its output is in build/logs/$1.log" >&2
        exit "$status"
    fi
}

windows_build() {
    cmake -S . -B build-win32 "$strict" --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
        >/dev/null
    cmake --build build-win32 -j"$jobs"
    # The tests under Wine share one prefix, made before they start side by
    # side.
    export WINEPREFIX="$here/build-win32/wineprefix"
    [ -d "$WINEPREFIX" ] || env -u DISPLAY wineboot -i >/dev/null 2>&1
    (cd build-win32 && ctest --output-on-failure -j"$jobs")
    unset WINEPREFIX
}

linux_build() {
    cmake -S . -B build "$strict" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARTICLES_WIN32_DIR="$here/build-win32" \
        -DPARTICLES_WEB_DIR="$here/build-web/particles-web" >/dev/null
    cmake --build build -j"$jobs"
    (cd build && ctest --output-on-failure -j"$jobs" -LE server)
}

# The 64-bit ARM program: its NEON paths and everything else that runs
# without an X server, under user-mode emulation (the window tests need a
# real processor of the target), then its package.
arm64() {
    cmake -S . -B build-arm64 "$strict" --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build-arm64 -j"$jobs"
    (cd build-arm64 && ctest --output-on-failure -j"$jobs" -LE server)
    rm -f build-arm64/particles_*_arm64.deb
    (cd build-arm64 && cpack -G DEB >/dev/null)
    scripts/check-arm64-deb.sh build-arm64
}

# The web build (emscripten): the core's golden digests, its paths against
# their reference and the page's own code, as wasm under node; then the
# page's zip. The page itself is tested in chromium with the servers, from
# the Linux build, against its runner.
web() {
    emcmake cmake -S . -B build-web "$strict" -DPARTICLES_CORE_ONLY=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build-web -j"$jobs"
    (cd build-web && ctest --output-on-failure -j"$jobs")
    rm -f build-web/particles-*-web.zip
    (cd build-web && cpack -G ZIP >/dev/null)
}

sanitizers() {
    cmake -S . -B build/asan "$strict" -DCMAKE_BUILD_TYPE=Debug -DPARTICLES_SANITIZE=ON -DPARTICLES_CORE_ONLY=OFF \
        >/dev/null
    cmake --build build/asan -j"$jobs"
    (cd build/asan && ctest --output-on-failure -j"$jobs" -LE server)
}

# A bounded run of each fuzz harness over its committed seeds; a crash or a
# broken invariant fails the test.
fuzz() {
    cmake -S . -B build/fuzz "$strict" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DPARTICLES_FUZZ=ON >/dev/null
    cmake --build build/fuzz -j"$jobs"
    (cd build/fuzz && ctest --output-on-failure -j2)
}

lane arm64 arm64
lane web web
lane sanitizers sanitizers
lane fuzz fuzz
# The Linux build's Wine tests need the Windows build's programs.
windows_build
linux_build
join arm64
join web
join sanitizers
join fuzz

# Every test runs once, except those that drive real servers (Xvfb, Wine)
# against deadlines (label "server"): one of them that misses its deadline
# on a loaded machine gets two more tries.
servers() { (cd "$1" && ctest --output-on-failure -j"$jobs" -L server --repeat until-pass:3); }
linux_servers() { servers build; }
sanitizer_servers() { servers build/asan; }
lane sanitizer-servers sanitizer_servers
linux_servers
join sanitizer-servers
