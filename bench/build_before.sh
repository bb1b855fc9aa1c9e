#!/usr/bin/env bash
# Builds particles-fps and particles-sim of an earlier commit, for
# program_bench --before and --before-sim: a detached worktree of COMMIT in
# DIR, with this tree's frame counter and its target added, built as the
# test command builds (RelWithDebInfo). The counter also adds up the pixels
# of every XShmPutImage (wrapped at link time), which the earlier program
# then reports as this one does.
#
#   bench/build_before.sh COMMIT DIR   ->   DIR/build/particles-fps, DIR/build/particles-sim
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: bench/build_before.sh COMMIT DIR" >&2; exit 2; }
here=$(cd "$(dirname "$0")/.." && pwd)
commit=$1 dir=$2
[ -e "$dir" ] || git -C "$here" worktree add --detach "$dir" "$commit" >/dev/null
cp "$here/bench/frame_counter.cpp" "$dir/bench/"
if ! grep -q particles-fps "$dir/bench/CMakeLists.txt"; then
    cat >> "$dir/bench/CMakeLists.txt" <<'CMAKE'

if(TARGET win32x11)
  add_executable(particles-fps ${PROJECT_SOURCE_DIR}/shell/winmain.cpp frame_counter.cpp)
  target_link_libraries(particles-fps PRIVATE particles_shell particles_core particles_sys win32x11_entry)
  target_link_options(particles-fps PRIVATE -Wl,--wrap=_Z12computeFramev)
endif()
CMAKE
fi
if ! grep -q wrap=XShmPutImage "$dir/bench/CMakeLists.txt"; then
    cat >> "$dir/bench/CMakeLists.txt" <<'CMAKE'

if(TARGET particles-fps)
  target_link_options(particles-fps PRIVATE -Wl,--wrap=XShmPutImage -Wl,--wrap=XPutImage)
endif()
CMAKE
fi
cmake -S "$dir" -B "$dir/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir/build" -j"$(nproc)" --target particles-fps particles-sim
echo "$dir/build/particles-fps"
echo "$dir/build/particles-sim"
