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
#
# With --memory [USERS] (default 1000000) it reports instead the memory the 32-bit store takes
# for a data folder of that many users made as the plugin writes it (by razi_store_scale_bench of
# the dev preset, once, in build/scale-folders/), and the address space left free.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

if [[ ! -f build/windows/build.ninja ]]; then cmake --preset windows >/dev/null; fi
cmake --build --preset windows -j2 --target razi-wine-store-bench

if [[ "${1:-}" == --memory ]]; then
  users=${2:-1000000}
  folders=$repo/build/scale-folders
  if [[ ! -d $folders/users-$users ]]; then
    if [[ ! -f build/dev/build.ninja ]]; then cmake --preset dev >/dev/null; fi
    cmake --build --preset dev -j2 --target razi_store_scale_bench
    RAZI_SCALE_FOLDERS=$folders RAZI_SCALE_MAX_USERS=$users build/dev/razi_store_scale_bench \
      --benchmark_filter="BM_PlainMessage/$users\$" --benchmark_min_time=0.01 >/dev/null
  fi
  # Wine's drive Z: is the root of the file system, here and in the virtual machine (which
  # shares the checkout at its own path).
  data="Z:$(tr / '\\' <<<"$folders/users-$users/plugin_data/razi")"
  set -- --memory "$data" "$users"
fi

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
