#!/usr/bin/env bash
# The long form of the store's crash check (the test suite runs 16 rounds of it): builds
# razi_crash_soak in a preset's build and runs ROUNDS rounds, each one writer killed at an
# arbitrary step and one recovery checked, then prints the figures (rounds, writers killed,
# committed steps checked, faults, time). Fails when a round finds a fault.
#
#   scripts/crash-soak.sh [ROUNDS] [PRESET]      defaults: 400 rounds, preset dev (asan also works)
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-400}
preset=${2:-dev}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target razi_crash_soak razi_store_writer
"build/$preset/razi_crash_soak" "$rounds"
