#!/usr/bin/env python3
"""razi-host in scripted mode: the JSON lines it prints for a script."""
import json
import subprocess
import sys
import tempfile
import os

# The command that starts razi-host: its path, or a wrapper and its arguments (razi-host.exe under
# Wine). Under an emulated Wine a start takes seconds, hence the generous time-outs.
razi_host = sys.argv[1:]
failures = 0
checks = 0


def check(ok, what):
    global failures, checks
    checks += 1
    print(("ok: " if ok else "FAILED: ") + what)
    if not ok:
        failures += 1


def keep_offline(run_dir):
    """Points every web service of the bot at a closed local port: no test reaches the internet."""
    data = os.path.join(run_dir, "plugin_data", "razi")
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "机器设置.ini"), "wb") as f:
        f.write("[接口地址]\r\n全部=http://127.0.0.1:1\r\n".encode("gbk"))


def run(script, run_dir):
    path = os.path.join(run_dir, "script.txt")
    with open(path, "w", encoding="utf-8") as f:
        f.write(script)
    return subprocess.run(razi_host + ["--run-dir", run_dir, "--script", path],
                          capture_output=True, timeout=600)


with tempfile.TemporaryDirectory() as run_dir:
    keep_offline(run_dir)
    done = run("group 10001 20001 签 到\\n第二行\nprivate 20001 hi\nevent FRIEND_ADD 20001\n"
               "answer 数据异常\\r\\n\nnickname 小明\nsettings\ndisable\nenable\n", run_dir)
    check(done.returncode == 0, "a script runs to the end")
    lines = [json.loads(l) for l in done.stdout.decode("utf-8").splitlines()]
    check(lines[0] == {"init": '{"name":"razi","author":"vu","ver":"1.0.4",'
                                '"text":"这是一个漂流瓶以及综合娱乐插件！"}'},
          "the first line is the plugin record")
    requests = lines[1:]
    check(all(list(r.keys()) == ["request", "fields"] for r in requests), "request lines have two keys")
    check(all(r["fields"] == r["request"].split("%@#bee#@%") for r in requests),
          "fields are the request split at the separator")
    logs = [r for r in requests if r["fields"][0] == "1"]
    check(len(logs) >= 1 and logs[0]["fields"][2].startswith("消息处理耗时>")
          and logs[0]["fields"][3] == "", "the group message logs its processing time")
    check(os.path.isdir(os.path.join(run_dir, "plugin_data", "razi", "漂流瓶内容图片")),
          "the data folder lies in the run folder")

    # The console on a pipe (not a terminal) prints plain text.
    chat = subprocess.run(razi_host + ["--run-dir", run_dir], input="hello\n:quit\n".encode(),
                          capture_output=True, timeout=600)
    check(chat.returncode == 0 and b"[bot -> group" in chat.stdout and b"\x1b" not in chat.stdout,
          "the console prints no colour codes when its output is not a terminal")

    # A scripted run ends as a host closes (disable, unload): the files hold its changes when
    # razi-host returns, even with a write-back delay far longer than the run.
    data = os.path.join(run_dir, "plugin_data", "razi")
    with open(os.path.join(data, "机器设置.ini"), "ab") as f:
        f.write("[存储设置]\r\n写回延迟毫秒=600000\r\n".encode("gbk"))

    def bound_numbers():
        try:
            with open(os.path.join(data, "用户绑定QQ.ini"), "rb") as f:
                return f.read().decode("gbk")
        except FileNotFoundError:
            return ""

    for ending, script in [("enabled", "group 10001 30001 绑定123456\n"),
                           ("disabled", "group 10001 30002 绑定234567\ndisable\n"),
                           ("stopped by an error", "group 10001 30003 绑定345678\nbogus\n")]:
        done = run(script, run_dir)
        number = script.split("绑定")[1][:6]
        check(f"={number}" in bound_numbers(), f"a scripted run ending {ending} leaves its changes in the files")
    check(not os.path.exists(os.path.join(data, "写入日志.dat"))
          or os.path.getsize(os.path.join(data, "写入日志.dat")) == 0,
          "no change waits in the journal after the run")

    bad = run("group 1 2 hi\nbogus line\n", run_dir)
    check(bad.returncode == 2 and b"line 2" in bad.stderr, "an unknown script command is an error")

print(f"{checks - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
