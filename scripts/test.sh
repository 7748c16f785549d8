#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the Linux build and the whole suite (ctest),
#   2. the same suite under AddressSanitizer and UndefinedBehaviorSanitizer,
#   3. the 32-bit Windows plugin, its export table, and its checks under Wine,
#   4. the Linux suite once more as one process in random order (no test may lean on another),
#   5. every fuzz target for 20 s (scripts/fuzz.sh; scripts/fuzz.sh --long for the long run).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --all

echo "== Linux build and tests"
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev

echo "== Sanitizer build and tests"
cmake --preset asan >/dev/null
cmake --build --preset asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan

echo "== Windows plugin"
cmake --preset windows >/dev/null
cmake --build --preset windows
scripts/check-windows.sh build/windows

echo "== The suite as one process, in random order"
build/dev/razi_tests --gtest_shuffle --gtest_brief=1

echo "== Fuzzing"
scripts/fuzz.sh 20
