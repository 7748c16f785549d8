#!/usr/bin/env bash
# Installs what the build and the tests need on Debian, skipping what is already there.
#   scripts/install-deps.sh          Linux build and tests
#   scripts/install-deps.sh --all    also the Windows cross-compilers, Wine, and what builds and
#                                    runs the virtual machine of the 32-bit checks
#                                    (scripts/win32-vm.sh) where this machine runs no 32-bit
#                                    programs itself
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev libstb-dev libssl-dev
  libpng-dev libjpeg62-turbo-dev libgif-dev
  openssl python3 ccache libfontconfig-dev fonts-wqy-microhei
  clang libclang-rt-dev chromium nodejs)
# Debian's nodejs comes without npm; other builds of nodejs bring their own.
if ! command -v npm >/dev/null 2>&1; then packages+=(npm); fi
need_i386=0
if [[ "${1:-}" == "--all" ]]; then
  packages+=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64 file)
  . "$(dirname "$0")/win32-vm/runs-32bit.sh"
  if runs_32bit; then
    # Wine's Schannel (the DLL's mail client) needs GnuTLS, which wine32 only recommends. Only
    # where 32-bit programs run: elsewhere an installed wine32 makes /usr/bin/wine pick the
    # 32-bit loader, which then fails even for 64-bit programs.
    need_i386=1
    packages+=(wine32:i386 libgnutls30:i386)
  else
    packages+=(qemu-system-x86 debootstrap e2fsprogs)
  fi
fi

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi

if [[ $need_i386 -eq 1 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  updated_needed=1
fi

# One query for all of them (names of this machine's own architecture may carry it, or not).
native=$(dpkg --print-architecture)
installed=$(dpkg-query -W -f='${binary:Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
  awk -v native=":$native" '/ install ok installed$/ { print $1; sub(native "$", "", $1); print $1 }') || true
missing=()
for p in "${packages[@]}"; do
  grep -qxF -- "$p" <<<"$installed" || missing+=("$p")
done

if [[ ${#missing[@]} -gt 0 || -n "${updated_needed:-}" ]]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The settings panel's browser tests drive Chromium with playwright-core (tests/e2e).
cd "$(dirname "$0")/../tests/e2e"
if [[ ! -d node_modules/playwright-core ]]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
