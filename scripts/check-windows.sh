#!/usr/bin/env bash
# Checks the 32-bit Windows plugin in the given build folder:
#   1. here: a PE32 i386 DLL with exactly the eleven GBK export names, needing no MinGW DLLs;
#   2. under Wine, in a machine that runs 32-bit x86 programs (this one when it does, otherwise
#      the virtual machine of scripts/win32-vm.sh): the export probe (each export called as a
#      32-bit host calls it, with a stdcall and a cdecl request entry), the host checks of
#      razi-wine-check.exe against a local fake web service, the mail client against a local
#      fake mail server, and razi-host.exe in scripted mode;
#   3. the settings panel served by razi.dll under Wine answering headless Chromium on this
#      machine (through a forwarded port when Wine runs in the virtual machine).
#
#   scripts/check-windows.sh [BUILD]              all of it (BUILD defaults to build/windows)
#   scripts/check-windows.sh --wine-only BUILD    step 2 alone, on this machine
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
wine_only=0
if [[ "${1:-}" == --wine-only ]]; then wine_only=1; shift; fi
build=${1:-build/windows}
build=$(cd "$build" && pwd)
dll="$build/razi.dll"

# runs_32bit: whether this machine runs 32-bit x86 programs itself.
. "$repo/scripts/win32-vm/runs-32bit.sh"

# ---- 2. The Wine checks, on a machine that runs 32-bit programs ------------------------------
wine_checks() {
  # The local fake web service the web checks talk to: it prints its port and stops when its
  # standard input closes (at the latest after 900 s). No check leaves this machine.
  coproc FAKE { exec python3 "$repo/tests/support/fake_service.py" 900; }
  stop_fake() { eval "exec ${FAKE[1]}>&-" 2>/dev/null || true; wait "$FAKE_PID" 2>/dev/null || true; }
  trap stop_fake EXIT
  read -r -t 30 port <&"${FAKE[0]}" || { echo "the fake web service did not start"; exit 1; }
  echo "fake web service on 127.0.0.1:$port"

  # The local fake mail server of the mail checks: a certificate made now in a temporary folder,
  # one port with STARTTLS and one without. It stops when the write end of its input closes.
  smtp_dir=$(mktemp -d)
  mkfifo "$smtp_dir/stop"
  python3 "$repo/tests/support/fake_smtp.py" "$smtp_dir" 900 <"$smtp_dir/stop" \
    >"$smtp_dir/setup" &
  smtp_pid=$!
  exec {smtp_stop}>"$smtp_dir/stop"
  stop_smtp() { exec {smtp_stop}>&- 2>/dev/null || true; wait "$smtp_pid" 2>/dev/null || true; rm -rf "$smtp_dir"; }
  trap 'stop_fake; stop_smtp' EXIT
  for _ in $(seq 300); do [[ -s "$smtp_dir/setup" ]] && break; sleep 0.2; done
  read -r smtp_setup <"$smtp_dir/setup" || { echo "the fake mail server did not start"; exit 1; }
  echo "fake mail server: $smtp_setup"

  export WINEDEBUG=-all WINEPREFIX="${WINEPREFIX:-$build/wineprefix}"
  # Two threads and nothing else first: a Wine that cannot run threads is told apart from a fault
  # of the plugin.
  (cd "$build" && timeout 300 wine razi-wine-threads-probe.exe) ||
    { echo "this Wine does not run a two-thread program; the checks below would not mean much"; exit 1; }
  echo "== the export probe"
  (cd "$build" && timeout 600 wine razi-export-probe.exe razi.dll)
  echo "== the host checks"
  (cd "$build" && timeout 600 wine razi-wine-check.exe razi.dll "http://127.0.0.1:$port")
  echo "== the mail client"
  (cd "$build" && RAZI_FAKE_SMTP="$smtp_setup" timeout 600 wine razi-wine-mail-check.exe)
  echo "== razi-host.exe in scripted mode"
  python3 "$repo/tests/host/razi_host_script_test.py" "$repo/scripts/win32-vm/wine-razi-host.sh" "$build/razi-host.exe"
}

# ---- 3. The settings panel in Chromium -------------------------------------------------------
# tests/e2e/panel.e2e.js --wine (Wine here) or --wine-vm (Wine in the virtual machine, the panel
# reached through a forwarded port); skipped with a notice where node, Chromium or playwright-core
# is missing.
panel_check() {
  local mode=$1 shots="$build/panel-screenshots-wine" status=77 tmp=${TMPDIR:-/tmp}
  if [[ $mode == --wine-vm ]]; then
    # The run folders must lie in the repository, which the virtual machine sees.
    tmp="$build/e2e-tmp"
    rm -rf "$tmp" && mkdir -p "$tmp"
  fi
  # In the emulated machine the check gets a second boot when the first fails: once, in a
  # fresh clone on a loaded machine, the home page never showed its announcement there (it has
  # passed every run since). The first failure's output stays in the log; two fail the run.
  local tries=1
  if [[ $mode == --wine-vm ]]; then tries=2; fi
  if command -v node >/dev/null 2>&1; then
    for ((try = 1; try <= tries; try++)); do
      set +e
      TMPDIR=$tmp node "$repo/tests/e2e/panel.e2e.js" "$mode" --host "$build/razi-host.exe" \
        --plugin "$build/razi.dll" --shots "$shots"
      status=$?
      set -e
      if [[ $status -eq 0 || $status -eq 77 ]]; then break; fi
      if [[ $try -lt $tries ]]; then echo "NOTICE: the Wine panel check failed (above); once more"; fi
    done
  fi
  case $status in
    0) echo "ok: the panel of razi.dll answers Chromium under Wine (screenshots in $shots)";;
    77) echo "NOTICE: the Wine panel check is skipped (node, Chromium or playwright-core missing)";;
    *) echo "the Wine panel check failed"; exit 1;;
  esac
}

if [[ $wine_only -eq 1 ]]; then
  wine_checks
  exit 0
fi

# ---- 1. The export table ---------------------------------------------------------------------
file "$dll" | grep -q 'PE32 executable (DLL).*Intel 80386' || { echo "not a PE32 i386 DLL: $dll"; exit 1; }

expected=$(printf '%s\n' Bee_初始化 Bee_插件被启用 Bee_插件被禁用 Bee_插件被卸载 Bee_插件设置 \
  Bee_收到群聊消息 Bee_收到私聊消息 Bee_收到通常事件 Bee_收到频道消息 Bee_收到频道私信 Bee_收到频道事件 |
  iconv -f UTF-8 -t CP936 | LC_ALL=C sort)
actual=$(i686-w64-mingw32-objdump -p "$dll" |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p' | LC_ALL=C sort)
if [[ "$expected" != "$actual" ]]; then
  echo "export table differs:"; diff <(echo "$expected" | iconv -f CP936 -t UTF-8) \
    <(echo "$actual" | iconv -f CP936 -t UTF-8 -c) || true
  exit 1
fi
echo "ok: razi.dll exports exactly the eleven GBK names"

imports=$(i686-w64-mingw32-objdump -p "$dll" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
for name in $imports; do
  case "$name" in
    libgcc*|libstdc++*|libwinpthread*) echo "razi.dll needs a MinGW runtime DLL: $name"; exit 1;;
  esac
done
echo "ok: razi.dll needs no MinGW runtime DLLs ($(echo $imports | tr '\n' ' '))"

if runs_32bit; then
  (wine_checks)
  panel_check --wine
else
  echo "== this machine runs no 32-bit x86 programs: the Wine checks run in the virtual machine"
  "$repo/scripts/win32-vm.sh" run --timeout 2400 "$repo" -- \
    scripts/check-windows.sh --wine-only "$build"
  case "$build/" in
    "$repo"/*) panel_check --wine-vm;;
    *) echo "NOTICE: the Wine panel check needs the build folder inside the repository";;
  esac
fi
