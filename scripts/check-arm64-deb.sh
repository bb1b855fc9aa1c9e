#!/usr/bin/env bash
# Checks the arm64 Debian package of a cross build (cpack -G DEB in
# build-arm64): its architecture, that every program in it is a stripped
# 64-bit ARM executable, that its library dependencies are those of the
# arm64 libraries it links, and lintian's verdict where lintian is there.
#   scripts/check-arm64-deb.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build-arm64}
shopt -s nullglob
debs=("$build"/particles_*_arm64.deb)
[ ${#debs[@]} -eq 1 ] || { echo "check-arm64-deb: expected one arm64 package in $build" >&2; exit 1; }
deb=${debs[0]}
fail() { echo "check-arm64-deb: $*" >&2; exit 1; }

[ "$(dpkg-deb -f "$deb" Architecture)" = arm64 ] || fail "Architecture is not arm64"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libx11-6 libxext6 libxfixes3 libxft2 libxrandr2; do
    sed "s/ *([^)]*)//g; s/, /\n/g" <<<"$depends" | grep -qxF "$lib" || fail "Depends lacks $lib: $depends"
done
# Architecture-qualified names (libfoo:amd64) would say the build machine's
# libraries were read instead of the target's.
! grep -Eq '[a-z0-9]:[a-z]' <<<"$depends" || fail "Depends names an architecture: $depends"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
for path in usr/bin/particles; do
    what=$(file -b "$unpacked/$path")
    grep -q "ARM aarch64" <<<"$what" || fail "$path is not a 64-bit ARM program: $what"
    grep -q ", stripped" <<<"$what" || fail "$path is not stripped: $what"
done
[ -f "$unpacked/usr/share/man/man6/particles.6.gz" ] || fail "no manual page"
[ -f "$unpacked/usr/share/applications/org.example.particles.desktop" ] || fail "no menu entry"

if command -v lintian >/dev/null; then
    lintian --fail-on error,warning "$deb"
else
    echo "check-arm64-deb: lintian not installed; skipped"
fi
echo "check-arm64-deb: $deb: arm64; Depends: $depends"
