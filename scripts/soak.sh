#!/usr/bin/env bash
# Runs the program for a long while (default ten minutes) on its own Xvfb
# under storms of input and option switches, and prints its resident memory
# after each round: at the start, after one minute and at the end. Not part
# of test.sh. Usage: scripts/soak.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target robustness_tests particles-probe >/dev/null
PARTICLES_SOAK_SECONDS="${1:-600}" build/robustness_tests --gtest_also_run_disabled_tests --gtest_filter='StormTest.DISABLED_Soak'
