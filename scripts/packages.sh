# Sourced by run.sh and test.sh: makes sure the Debian packages they need are
# installed. As root it installs what is missing; otherwise it prints the
# exact command and stops.

# ensure_packages PACKAGE...
ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    # Packages of another architecture (wine32:i386) need it enabled first.
    local arches=()
    for p in "${missing[@]}"; do
        case "$p" in *:*) arches+=("${p##*:}") ;; esac
    done
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        for p in "${arches[@]}"; do
            dpkg --print-foreign-architectures | grep -qx "$p" || dpkg --add-architecture "$p"
        done
        apt-get update -q >/dev/null || { echo "apt-get update failed" >&2; exit 1; }
        apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null ||
            { echo "apt-get install ${missing[*]} failed" >&2; exit 1; }
    else
        echo "Missing Debian packages. Install them with:" >&2
        for p in "${arches[@]}"; do
            echo "  sudo dpkg --add-architecture $p" >&2
        done
        [ ${#arches[@]} -eq 0 ] || echo "  sudo apt-get update" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
}

# What building the program and the runner needs.
BUILD_PACKAGES=(cmake make g++ pkg-config libpng-dev
    libx11-dev libxext-dev libxrandr-dev libxfixes-dev libxft-dev libfontconfig-dev fonts-dejavu-core)

# What the tests need on top: the test frameworks, a real X server (XTEST
# drives it, X-Resource tells which process made a window) and the window
# managers the program is tried under (xfwm4 reads its settings over a
# session bus, which the tests start with dbus-daemon); for the package tests
# the validators of the desktop entry and the metainfo, man and python3 (the
# icon script). Xorg with the dummy driver and xrandr give the tests a
# primary monitor away from the screen's corner, which Xvfb cannot make.
# Weston on its headless back end, with Xwayland, is the X window manager of
# a Wayland desktop. The screensaver runs the program as one of its own.
TEST_PACKAGES=(libgtest-dev libbenchmark-dev libxtst-dev libxres-dev xvfb openbox xfwm4 dbus-daemon fluxbox icewm i3-wm
    desktop-file-utils appstream man-db python3
    xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils weston xwayland xscreensaver)

# What `cpack -G DEB` needs to make the Debian package: dpkg-shlibdeps works
# out its library dependencies, and reads the binaries' type with file.
PACKAGE_PACKAGES=(dpkg-dev file)

# What the fuzz harnesses need: clang, with libFuzzer and the sanitizer
# runtimes in its compiler-rt package.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# What the Windows build and its tests under Wine need: the cross compiler
# with windres, GoogleTest's sources to build for the target, NSIS for the
# installer, and Wine.
WINDOWS_PACKAGES=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
    googletest nsis wine wine32:i386)

# What the 64-bit ARM cross build, its tests under user-mode emulation and
# its package need: the cross compiler, qemu, GoogleTest's sources to build
# for the target, the target's libraries from multiarch, the C++ runtime's
# among them (their shlibs files give the package's dependencies; the cross
# compiler's own copy has none) and lintian for the package.
ARM64_PACKAGES=(g++-aarch64-linux-gnu gcc-aarch64-linux-gnu binutils-aarch64-linux-gnu qemu-user-static googletest
    libpng-dev:arm64 libx11-dev:arm64 libxext-dev:arm64 libxrandr-dev:arm64 libxfixes-dev:arm64 libxft-dev:arm64
    libfontconfig-dev:arm64 libxtst-dev:arm64 libxres-dev:arm64 libstdc++6:arm64 libgcc-s1:arm64 lintian)

# What the web build and its tests need: Debian's emscripten (with node and
# its modules), GoogleTest's sources to build for wasm, and chromium, which
# the page's tests drive headless.
WEB_PACKAGES=(emscripten nodejs googletest chromium)

# What scripts/make_pictures.sh needs to draw the README's pictures: a desktop
# on Xvfb with openbox, a pointer driven by xdotool, and ImageMagick to grab
# the screen and assemble the animation.
PICTURE_PACKAGES=(xvfb openbox xdotool imagemagick x11-xserver-utils)
