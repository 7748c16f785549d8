#!/usr/bin/env python3
"""One data folder, one writer, with two razi-host processes on one run folder.

Host A serves; host B, started on the same folder, answers nothing and writes nothing while A
runs (one log line says why); every member who threw a bottle through A has it and was charged
once; members whose throws B ignored keep their points; when A exits, B serves the next message
with A's changes read afresh. Then a holder killed with SIGKILL leaves the folder free at once, and
its journal is replayed by the next host.
"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import queue

razi_host = sys.argv[1:]
failures = 0
COST = 10
START_POINTS = 100


def check(ok, what):
    global failures
    print(("ok: " if ok else "FAILED: ") + what)
    if not ok:
        failures += 1


class Host:
    """razi-host --script - on the run folder, fed line by line; its JSON lines on a queue."""

    def __init__(self, run_dir):
        self.proc = subprocess.Popen(razi_host + ["--run-dir", run_dir, "--script", "-"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE,
                                     env=dict(os.environ, RAZI_PANEL_BROWSER="print"))
        self.lines = queue.Queue()
        self.errors = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._read_errors, daemon=True).start()
        self.next_line()  # the plugin record

    def _read(self):
        for raw in self.proc.stdout:
            self.lines.put(json.loads(raw.decode("utf-8")))
        self.lines.put(None)

    def _read_errors(self):
        for raw in self.proc.stderr:
            self.errors.put(raw.decode("utf-8", "replace"))

    def sync(self):
        """Returns once every line sent so far was handled: the settings call, which is answered
        in every state, prints the panel's address to standard error."""
        self.send("settings")
        while "http://127.0.0.1" not in self.errors.get(timeout=120):
            pass

    def next_line(self):
        return self.lines.get(timeout=120)

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode("utf-8"))
        self.proc.stdin.flush()

    def say(self, member, text):
        """A group message; returns the requests it made, up to its processing-time log line."""
        self.send("group 10001 %d %s" % (member, text))
        requests = []
        while True:
            line = self.next_line()
            requests.append(line["fields"])
            if line["fields"][0] == "1" and line["fields"][2].startswith("消息处理耗时>"):
                return requests

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=120)
        rest = []
        while True:
            line = self.next_line()
            if line is None:
                return rest
            rest.append(line["fields"])


def ini(path, section, key):
    try:
        text = open(path, "rb").read().decode("gbk")
    except FileNotFoundError:
        return None
    current = None
    for line in text.split("\r\n"):
        if line.startswith("["):
            current = line[1:line.find("]")]
        elif current == section and "=" in line and line.split("=", 1)[0] == key:
            return line.split("=", 1)[1]
    return None


def sections(path):
    try:
        text = open(path, "rb").read().decode("gbk")
    except FileNotFoundError:
        return []
    return [l[1:l.find("]")] for l in text.split("\r\n") if l.startswith("[")]


def prepare(run_dir, members):
    data = os.path.join(run_dir, "plugin_data", "razi")
    os.makedirs(data, exist_ok=True)
    settings = ("[接口地址]\r\n全部=http://127.0.0.1:1\r\n[瓶子配置]\r\n扔瓶子消耗积分=%d\r\n"
                "[存储设置]\r\n写回延迟毫秒=600000\r\n" % COST)
    bound = "[绑定的QQ]\r\n" + "".join("%d=%d\r\n" % (m, m) for m in members)
    points = "[积分数量]\r\n" + "".join("%d=%d\r\n" % (m, START_POINTS) for m in members)
    # Each member had the one-time usage tip already (it comes after a ten-second pause).
    tipped = "[提示]\r\n" + "".join("%d=假\r\n" % m for m in members)
    for name, text in [("机器设置.ini", settings), ("用户绑定QQ.ini", bound), ("积分数据.ini", points),
                       ("用户使用提示.ini", tipped)]:
        with open(os.path.join(data, name), "wb") as f:
            f.write(text.encode("gbk"))
    return data


def throw(host, member):
    """The member throws a bottle; the bottle number when the throw was acknowledged."""
    for fields in host.say(member, "扔漂流瓶 第%d号的瓶子内容" % member):
        if fields[0] == "34" and "瓶子编号：【" in fields[3]:
            return fields[3].split("【", 1)[1].split("】", 1)[0]
    return None


with tempfile.TemporaryDirectory() as run_dir:
    a_members = list(range(30001, 30021))
    b_ignored = list(range(40001, 40011))
    b_members = list(range(50001, 50011))
    data = prepare(run_dir, a_members + b_ignored + b_members)
    queue_file = os.path.join(data, "漂流瓶审核数据.ini")
    points_file = os.path.join(data, "积分数据.ini")

    a = Host(run_dir)
    acknowledged = {}
    for m in a_members[:10]:
        acknowledged[m] = throw(a, m)

    b = Host(run_dir)
    b.send("group 10001 %d 扔漂流瓶 第%d号的瓶子内容" % (b_ignored[0], b_ignored[0]))
    notice = b.next_line()["fields"]
    check(notice[0] == "1" and notice[2].startswith("[警告]数据文件夹正被另一个插件实例使用"),
          "the second host logs why it waits")
    for m in b_ignored[1:]:
        b.send("group 10001 %d 扔漂流瓶 第%d号的瓶子内容" % (m, m))
    b.sync()
    # A goes on while B is running.
    for m in a_members[10:]:
        acknowledged[m] = throw(a, m)
    check(all(acknowledged.values()), "the first host acknowledged all %d throws" % len(a_members))
    check(len(set(acknowledged.values())) == len(acknowledged), "no bottle number given twice")

    a_rest = a.close()
    check(a.proc.returncode == 0, "the first host exits")
    # B answered nothing while A ran: after A's exit, B's next message is served.
    for m in b_members:
        acknowledged[m] = throw(b, m)
    check(all(acknowledged[m] for m in b_members), "the second host serves once the first exits")
    b_rest = b.close()
    check(not any(f[0] == "34" for f in b_rest), "the ignored throws were never answered")

    queued = sections(queue_file)
    check(all(n in queued for n in acknowledged.values()),
          "every acknowledged bottle is in the review queue (%d)" % len(acknowledged))
    check(len(queued) == len(acknowledged) and len(set(queued)) == len(queued),
          "no other bottle and no number twice (%d queued)" % len(queued))
    check(all(ini(points_file, "积分数量", str(m)) == str(START_POINTS - COST) for m in acknowledged),
          "every member with an acknowledged throw was charged once")
    check(all(ini(points_file, "积分数量", str(m)) == str(START_POINTS) for m in b_ignored),
          "no member whose throw was ignored was charged")
    check(all(ini(queue_file, n, "用户QQ") == str(m) for m, n in acknowledged.items()),
          "each bottle is its thrower's")

with tempfile.TemporaryDirectory() as run_dir:
    members = list(range(60001, 60006))
    data = prepare(run_dir, members + [60099])
    queue_file = os.path.join(data, "漂流瓶审核数据.ini")
    holder = Host(run_dir)
    numbers = [throw(holder, m) for m in members]
    # Killed: no disable, no write-back; the changes are in the journal only.
    holder.proc.send_signal(signal.SIGKILL)
    holder.proc.wait(timeout=60)
    check(not all(n in sections(queue_file) for n in numbers),
          "the killed holder left its changes in the journal")
    successor = Host(run_dir)
    check(throw(successor, 60099) is not None, "the next host serves at once after a kill")
    successor.close()
    check(all(n in sections(queue_file) for n in numbers),
          "the killed holder's acknowledged throws were replayed")

print("%d failure(s)" % failures)
sys.exit(1 if failures else 0)
