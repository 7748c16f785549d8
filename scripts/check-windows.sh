#!/usr/bin/env bash
# Checks the Windows plugin in the given build folder: a PE32 i386 DLL, exactly the eleven GBK
# export names, no MinGW runtime DLLs needed, and the host checks passing under Wine.
set -euo pipefail
build=${1:-build/windows}
dll="$build/razi.dll"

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

# The Wine checks need a machine that runs 32-bit x86 programs itself. Where the kernel has no
# 32-bit support and they would only run under user-mode emulation (a qemu-i386 binfmt handler),
# multi-threaded Windows programs crash at random under the emulator (razi-wine-threads-probe.exe,
# two threads and nothing else, crashes there too), so the checks are skipped with a notice there;
# RAZI_WINE_EMULATED=1 runs them anyway.
emulated=""
for entry in /proc/sys/fs/binfmt_misc/*; do
  [[ -f "$entry" ]] || continue
  if grep -qx enabled "$entry" 2>/dev/null && grep -q '^interpreter .*qemu-i386' "$entry" 2>/dev/null; then
    emulated="$entry"
  fi
done
if [[ -n "$emulated" && "${RAZI_WINE_EMULATED:-0}" != 1 ]]; then
  echo "NOTICE: 32-bit programs run here only under emulation ($emulated);"
  echo "NOTICE: the Wine checks of razi.dll are skipped on this machine (RAZI_WINE_EMULATED=1 runs them)."
  exit 0
fi

# A 32-bit x86 Linux program of a few bytes that only exits: where it cannot start, the kernel
# runs no 32-bit programs and neither can Wine.
probe=$(mktemp)
printf '\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5d\x00\x00\x00\x5d\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00\xb8\x01\x00\x00\x00\x31\xdb\xcd\x80' >"$probe"
chmod +x "$probe"
if ! "$probe" 2>/dev/null; then
  rm -f "$probe"
  echo "NOTICE: this machine runs no 32-bit x86 programs; the Wine checks of razi.dll are skipped."
  exit 0
fi
rm -f "$probe"

# The local fake web service the web checks talk to: it prints its port and stops when its
# standard input closes (at the latest after 900 s). No check leaves this machine.
coproc FAKE { exec python3 "$(dirname "$0")/../tests/support/fake_service.py" 900; }
stop_fake() { eval "exec ${FAKE[1]}>&-" 2>/dev/null || true; wait "$FAKE_PID" 2>/dev/null || true; }
trap stop_fake EXIT
read -r -t 30 port <&"${FAKE[0]}" || { echo "the fake web service did not start"; exit 1; }
echo "fake web service on 127.0.0.1:$port"

# The local fake mail server of the mail checks: a certificate made now in a temporary folder,
# one port with STARTTLS and one without. It stops when the write end of its input closes.
smtp_dir=$(mktemp -d)
mkfifo "$smtp_dir/stop"
python3 "$(dirname "$0")/../tests/support/fake_smtp.py" "$smtp_dir" 900 <"$smtp_dir/stop" \
  >"$smtp_dir/setup" &
smtp_pid=$!
exec {smtp_stop}>"$smtp_dir/stop"
stop_smtp() { exec {smtp_stop}>&- 2>/dev/null || true; wait "$smtp_pid" 2>/dev/null || true; rm -rf "$smtp_dir"; }
trap 'stop_fake; stop_smtp' EXIT
for _ in $(seq 300); do [[ -s "$smtp_dir/setup" ]] && break; sleep 0.2; done
read -r smtp_setup <"$smtp_dir/setup" || { echo "the fake mail server did not start"; exit 1; }
echo "fake mail server: $smtp_setup"

export WINEDEBUG=-all WINEPREFIX="${WINEPREFIX:-$PWD/$build/wineprefix}"
(cd "$build" && timeout 600 wine razi-wine-check.exe razi.dll "http://127.0.0.1:$port")
(cd "$build" && RAZI_FAKE_SMTP="$smtp_setup" timeout 600 wine razi-wine-mail-check.exe)

# The settings panel served by razi.dll under Wine, driven by headless Chromium on this machine
# over loopback (tests/e2e/panel.e2e.js --wine: the home and basic settings pages, a save, "×").
# Skipped with a notice where node, Chromium or playwright-core is missing.
shots="$build/panel-screenshots-wine"
status=77
if command -v node >/dev/null 2>&1; then
  set +e
  node "$(dirname "$0")/../tests/e2e/panel.e2e.js" --wine --host "$build/razi-host.exe" \
    --plugin "$build/razi.dll" --shots "$shots"
  status=$?
  set -e
fi
case $status in
  0) echo "ok: the panel of razi.dll answers Chromium under Wine (screenshots in $shots)";;
  77) echo "NOTICE: the Wine panel check is skipped (node, Chromium or playwright-core missing)";;
  *) echo "the Wine panel check failed"; exit 1;;
esac
