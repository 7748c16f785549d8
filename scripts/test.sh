#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
#   1. the Linux build and the whole suite (ctest),
#   2. the same suite under AddressSanitizer and UndefinedBehaviorSanitizer,
#   3. the 32-bit Windows plugin (razi.dll) and the 64-bit Windows build of the suite,
#   4. the release package of that razi.dll (scripts/package.sh: its version resource read back,
#      the zip's DLL compared byte for byte with build/windows/razi.dll), then that DLL's export
#      table and its Wine checks in a machine that runs 32-bit programs (this one, or the
#      virtual machine of scripts/win32-vm.sh, whose image is built on first use),
#   5. the suite as a Windows program (razi_tests.exe) under wine64,
#   6. the Linux suite once more as one process in random order (no test may lean on another),
#   7. every fuzz target for 20 s (scripts/fuzz.sh; scripts/fuzz.sh --long for the long run).
# The virtual machine runs only when nothing compiles beside it: both want the two processors.
# Its disk (download and unpacking, little processor) is made in the background from the start.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --all

step() { echo "== $1 ($(date -u +%H:%M:%S), ${SECONDS} s in)"; }

. scripts/win32-vm/runs-32bit.sh
disk_job="" disk_log=""
if ! runs_32bit; then
  disk_log=$(mktemp)
  scripts/win32-vm.sh image --disk >"$disk_log" 2>&1 &
  disk_job=$!
  echo "== the virtual machine's disk is made in the background (log: $disk_log)"
fi

step "Linux build and tests"
cmake --preset dev >/dev/null
cmake --build --preset dev
ctest --preset dev

step "Sanitizer build and tests"
cmake --preset asan >/dev/null
cmake --build --preset asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan

step "Windows builds"
cmake --preset windows >/dev/null
cmake --build --preset windows
cmake --preset windows64 >/dev/null
cmake --build --preset windows64

step "The release package"
# From the DLL just built, which the checks below run on: the zip holds the same bytes.
scripts/package.sh --no-build

step "The 32-bit plugin under Wine"
if [[ -n "$disk_job" ]]; then
  disk_status=0
  wait "$disk_job" || disk_status=$?
  cat "$disk_log"
  rm -f "$disk_log"
  [[ $disk_status -eq 0 ]] || { echo "the virtual machine's disk could not be made"; exit 1; }
fi
scripts/check-windows.sh build/windows

step "The suite under wine64"
scripts/wine64-suite.sh

step "The suite as one process, in random order"
build/dev/razi_tests --gtest_shuffle --gtest_brief=1

step "Fuzzing"
scripts/fuzz.sh 20
step "Done"
