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

# The local fake web service the web checks talk to: it prints its port and stops when its
# standard input closes (at the latest after 900 s). No check leaves this machine.
coproc FAKE { exec python3 "$(dirname "$0")/../tests/support/fake_service.py" 900; }
stop_fake() { eval "exec ${FAKE[1]}>&-" 2>/dev/null || true; wait "$FAKE_PID" 2>/dev/null || true; }
trap stop_fake EXIT
read -r -t 30 port <&"${FAKE[0]}" || { echo "the fake web service did not start"; exit 1; }
echo "fake web service on 127.0.0.1:$port"

export WINEDEBUG=-all WINEPREFIX="${WINEPREFIX:-$PWD/$build/wineprefix}"
(cd "$build" && timeout 600 wine razi-wine-check.exe razi.dll "http://127.0.0.1:$port")

