#!/usr/bin/env bash
# Builds particles-fps of an earlier commit, for program_bench --before:
# a detached worktree of COMMIT in DIR, with this tree's frame counter and
# its target added, built as the test command builds (RelWithDebInfo).
#
#   bench/build_before.sh COMMIT DIR   ->   DIR/build/particles-fps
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
cmake -S "$dir" -B "$dir/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir/build" -j"$(nproc)" --target particles-fps
echo "$dir/build/particles-fps"
