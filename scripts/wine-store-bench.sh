#!/usr/bin/env bash
# The store work of one plain group message at 100k users under Wine: razi's store beside the
# Windows profile functions, in one run on copies of the same files. Builds the windows preset
# and runs razi-wine-store-bench.exe; the arguments go to the program
# ([users] [store messages] [profile messages] [--no-background]). Not part of the test runs.
#
#   scripts/wine-store-bench.sh
#   scripts/wine-store-bench.sh 100000 2000 20
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ ! -f build/windows/build.ninja ]]; then cmake --preset windows >/dev/null; fi
cmake --build --preset windows -j2 --target razi-wine-store-bench

# Wine takes its ANSI code page from the locale (GBK under a Chinese one, as on a Chinese
# Windows); the program prints the code page the profile functions ran with.
export WINEDEBUG=-all WINEPREFIX="${WINEPREFIX:-$PWD/build/windows/wineprefix}"
cd build/windows
exec wine razi-wine-store-bench.exe "$@"
