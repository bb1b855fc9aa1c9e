#!/usr/bin/env bash
# Draws the README's pictures into docs/:
#   docs/screenshot.png  the program on a desktop (Xvfb with openbox), with
#                        its Options dialog open beside the picture;
#   docs/particles.webp  a loop of a seeded run, frame by frame from
#                        particles-sim, as an animated WebP.
# Run it again whenever the program's looks change; it needs only Debian
# packages (scripts/packages.sh installs them as root).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${PICTURE_PACKAGES[@]}"

# The run in the animation: its seed, its first frame and how many follow.
SEED=2026
FIRST=1990
FRAMES=56
FRAME_MS=50

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target particles particles-sim >/dev/null
mkdir -p docs
work=$(mktemp -d)
pids=()
# The program, then the window manager, then the server.
cleanup() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; --i)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# The animation: each frame is the picture after that many frames, exactly
# as the program would show it at 1x.
frames=()
for ((f = FIRST; f < FIRST + FRAMES; ++f)); do
    name=$(printf '%s/frame%05d.png' "$work" "$f")
    build/particles-sim --seed "$SEED" --frames "$f" --png "$name" >/dev/null
    frames+=("$name")
done
convert -delay "$((FRAME_MS / 10))" -loop 0 "${frames[@]}" \
    -quality 70 -define webp:method=6 docs/particles.webp

# The screenshot: a private server on a free display, a window manager and
# a plain desktop colour.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
HOME="$work" openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
xsetroot -solid '#3a6ea5'
build/particles &
pids+=($!)
xdotool search --sync --name "^Virudarazed's Particles$" >/dev/null
sleep 2
# A right-click on the picture opens the dialog; it comes up centred, so it
# is moved beside the picture.
xdotool mousemove 512 384 click 3
dialog=$(xdotool search --sync --name '^Options$' | head -n1)
sleep 0.5
xdotool windowmove "$dialog" 736 40
xdotool mousemove 1000 740
sleep 2
import -window root docs/screenshot.png
echo "Wrote docs/screenshot.png and docs/particles.webp"
ls -l docs/screenshot.png docs/particles.webp
