#!/usr/bin/env bash
# The store work of one plain group message at 100k users under Wine: razi's store beside the
# Windows profile functions, in one run on copies of the same files. Builds the windows preset
# and runs razi-wine-store-bench.exe (the 32-bit build) here when this machine runs 32-bit
# programs, otherwise in the virtual machine of scripts/win32-vm.sh (its times are emulated:
# compare the two stores with each other, not with figures from elsewhere). The arguments go to
# the program ([users] [store messages] [profile messages] [--no-background]). Not part of the
# test runs.
#
#   scripts/wine-store-bench.sh
#   scripts/wine-store-bench.sh 100000 2000 20
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

if [[ ! -f build/windows/build.ninja ]]; then cmake --preset windows >/dev/null; fi
cmake --build --preset windows -j2 --target razi-wine-store-bench

. scripts/win32-vm/runs-32bit.sh
# Wine takes its ANSI code page from the locale (GBK under a Chinese one, as on a Chinese
# Windows); the program prints the code page the profile functions ran with.
if runs_32bit; then
  export WINEDEBUG=-all WINEPREFIX="${WINEPREFIX:-$PWD/build/windows/wineprefix}"
  cd build/windows
  exec wine razi-wine-store-bench.exe "$@"
fi
exec scripts/win32-vm.sh run --timeout 3600 "$repo" -- \
  sh -c 'cd build/windows && exec wine razi-wine-store-bench.exe "$@"' sh "$@"
