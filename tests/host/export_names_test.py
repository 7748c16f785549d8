#!/usr/bin/env python3
"""librazi.so exports exactly the eleven GBK entry points the host looks up, and nothing else."""
import subprocess
import sys

library = sys.argv[1]
expected = sorted(("Bee_" + name).encode("gbk") for name in (
    "初始化", "插件被启用", "插件被禁用", "插件被卸载", "插件设置", "收到群聊消息", "收到私聊消息",
    "收到通常事件", "收到频道消息", "收到频道私信", "收到频道事件"))
out = subprocess.run(["nm", "-D", "--defined-only", library], capture_output=True, check=True).stdout
actual = sorted(line.split()[-1] for line in out.splitlines()
                if line.split() and line.split()[-2:-1] in ([b"T"], [b"W"], [b"D"], [b"B"], [b"R"], [b"V"], [b"i"]))
ok = actual == expected
print("ok: librazi.so exports exactly the eleven GBK names" if ok else
      "FAILED: exports differ:\n  expected %r\n  actual   %r" % (expected, actual))
print(f"{int(ok)} passed, {int(not ok)} failed")
sys.exit(0 if ok else 1)
