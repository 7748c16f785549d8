#!/usr/bin/env python3
"""The kill soak of the store: razi-host --script - on a data folder of 10,000 users, a stream of
throws, check-ins, likes, comments, approvals and registrations, SIGKILL at random moments (also
while files are written back and while the day rolls over), and after every kill:

- the journal is replayed (a host started and closed on the folder), and the same replay on a
  copy of the killed folder gives byte for byte the same files;
- every change whose export had returned is in the files (a throw's bottle with its author, an
  approval's bottle in the sea, a like, a comment, a registration; check-in days never fewer than
  the acknowledged check-ins, never more than the attempts);
- no bottle number was given out twice;
- every INI file reads whole (no torn line).

An operation counts as acknowledged once razi-host has printed output of the next one (it handles
its script one line at a time, so the export before has returned). Prints the figures; exits 1
on any loss or fault.

    soak.py RAZI_HOST KILLS [SEED]
"""
import email.utils
import http.server
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

razi_host = sys.argv[1]
kills_wanted = int(sys.argv[2])
rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)

USERS = 10000
OWNER = 9999
GROUP = 10001
COST = 1

# ---- the network clock: a local server whose "Date" moves on a day when told ------------------
day_offset = [0]
BASE = time.mktime((2026, 3, 1, 12, 0, 0, 0, 0, -1))


class Clock(http.server.BaseHTTPRequestHandler):
    def _answer(self):
        # 23:59:59 China time on the last half of each day's stream, so rollovers are frequent
        moment = BASE + day_offset[0] * 86400
        self.send_response(200)
        self.send_header("Date", email.utils.formatdate(moment, usegmt=True))
        self.send_header("Content-Length", "0")
        self.end_headers()

    do_HEAD = _answer
    do_GET = _answer

    def log_message(self, *args):
        pass


clock = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Clock)
threading.Thread(target=clock.serve_forever, daemon=True).start()
clock_url = "http://127.0.0.1:%d" % clock.server_address[1]


# ---- files ---------------------------------------------------------------------------------
def read_ini(path):
    """{section: {key: value}} of the first of each; raises on a torn file."""
    with open(path, "rb") as f:
        data = f.read()
    if data and not data.endswith(b"\r\n"):
        raise ValueError("torn file (no line end at its end): %s" % path)
    out = {}
    current = None
    for line in data.split(b"\r\n"):
        if line.startswith(b"["):
            end = line.find(b"]")
            current = line[1:end].decode("gbk", "replace")
            out.setdefault(current, {})
        elif current is not None and b"=" in line:
            k, v = line.split(b"=", 1)
            out[current].setdefault(k.decode("gbk", "replace"), v.decode("gbk", "replace"))
    return out


def sections_in_order(path):
    try:
        with open(path, "rb") as f:
            return [l[1:l.find(b"]")].decode("gbk", "replace")
                    for l in f.read().split(b"\r\n") if l.startswith(b"[")]
    except FileNotFoundError:
        return []


def write_gbk(path, text):
    with open(path, "wb") as f:
        f.write(text.encode("gbk"))


def prepare(run_dir):
    data = os.path.join(run_dir, "plugin_data", "razi")
    # A new install first: the plugin writes its starter configuration (check-in rewards, menus).
    subprocess.run([razi_host, "--run-dir", run_dir, "--script", os.devnull],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=300)
    settings_path = os.path.join(data, "机器设置.ini")
    with open(settings_path, "rb") as f:
        settings = f.read().decode("gbk")
    settings += ("[接口地址]\r\n全部=http://127.0.0.1:1\r\n网络时间=%s\r\n[网络时间]\r\n缓存秒数=0\r\n"
                 "[瓶子配置]\r\n扔瓶子消耗积分=%d\r\n限制扔瓶子次数=1000000\r\n[主人QQ]\r\nQQ=%d\r\n"
                 "[存储设置]\r\n写回延迟毫秒=20\r\n" % (clock_url, COST, OWNER))
    write_gbk(settings_path, settings)
    users = range(1, USERS + 1)
    write_gbk(os.path.join(data, "用户绑定QQ.ini"),
              "[绑定的QQ]\r\n" + "".join("%d=%d\r\n" % (u, u) for u in users))
    write_gbk(os.path.join(data, "用户是否绑定.ini"),
              "[绑定QQ]\r\n" + "".join("%d=已绑定\r\n" % u for u in users))
    write_gbk(os.path.join(data, "积分数据.ini"),
              "[积分数量]\r\n" + "".join("%d=100000\r\n" % u for u in users))
    # Every member had the one-time usage tip (it comes after a ten-second pause).
    write_gbk(os.path.join(data, "用户使用提示.ini"),
              "[提示]\r\n" + "".join("%d=假\r\n" % u for u in list(users) + list(range(120001, 140001))))
    return data


# ---- the stream ----------------------------------------------------------------------------
class Model:
    """What the acknowledged operations promise."""

    def __init__(self):
        self.bottles = {}        # number -> author
        self.approved = set()
        self.likes = set()       # (user, number)
        self.comments = []       # (number, text)
        self.registrations = {}  # sender -> qq
        self.checkins = {}       # user -> acknowledged successful check-ins
        self.checkin_tries = {}  # user -> attempts (acknowledged or not)
        self.next_sender = 20001
        self.ops = 0
        self.numbers_given = []  # every number a throw reply named, acknowledged or not


def next_op(model):
    kind = rng.choices(["throw", "checkin", "approve", "like", "comment", "register"],
                       [30, 20, 15, 15, 10, 10])[0]
    user = rng.randint(1, USERS - 1)
    queued = [n for n in model.bottles if n not in model.approved]
    if kind == "approve" and queued:
        n = rng.choice(queued)
        return kind, OWNER, "通过" + n, n
    if kind in ("like", "comment") and model.approved:
        n = rng.choice(sorted(model.approved))
        if kind == "like":
            return kind, user, "点赞" + n, n
        text = "留言%d号" % rng.randint(0, 10 ** 9)
        return kind, user, "评论%s#%s" % (n, text), (n, text)
    if kind == "checkin":
        return kind, user, "签到", None
    if kind == "register":
        sender = model.next_sender
        model.next_sender += 1
        return kind, sender, "绑定%d" % (sender + 100000), sender + 100000
    return "throw", user, "扔漂流瓶 第%d次的瓶子内容" % rng.randint(0, 10 ** 9), None


def replies(lines):
    return [l["fields"][3] for l in lines if l["fields"][0] == "34" and len(l["fields"]) > 3]


def settle(model, op, lines):
    """An acknowledged operation: what it promises, from its replies."""
    kind, user, text, arg = op
    said = "\n".join(replies(lines))
    model.ops += 1
    if kind == "throw" and "瓶子编号：【" in said:
        number = said.split("瓶子编号：【", 1)[1].split("】", 1)[0]
        model.bottles[number] = str(user)
    elif kind == "approve" and "审核已通过" in said:
        model.approved.add(arg)
    elif kind == "like" and "点赞成功" in said:
        model.likes.add((str(user), arg))
    elif kind == "comment" and "评论成功" in said:
        model.comments.append(arg)
    elif kind == "register" and ("绑定成功" in said or "成功" in said):
        model.registrations[str(user)] = str(arg)
    elif kind == "checkin" and "签到成功" in said:
        model.checkins[str(user)] = model.checkins.get(str(user), 0) + 1


class Host:
    def __init__(self, run_dir):
        self.proc = subprocess.Popen([razi_host, "--run-dir", run_dir, "--script", "-"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, bufsize=0)
        self.out = self.proc.stdout
        self.buffer = b""

    def line(self):
        while b"\n" not in self.buffer:
            chunk = os.read(self.out.fileno(), 65536)
            if not chunk:
                return None
            self.buffer += chunk
        raw, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(raw.decode("utf-8"))

    def send(self, user, text):
        self.proc.stdin.write(("group %d %d %s\n" % (GROUP, user, text)).encode("utf-8"))
        self.proc.stdin.flush()

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait()
        self.proc.stdin.close()
        self.proc.stdout.close()


def run_until_killed(run_dir, model):
    """One host's life: ops until a random one, which is killed at a random moment."""
    host = Host(run_dir)
    if host.line() is None:
        raise RuntimeError("razi-host did not start")
    last = rng.randint(1, 40)
    pending = None  # (op, lines) sent, not yet acknowledged
    for i in range(last + 1):
        op = next_op(model)
        if op[0] == "checkin":
            model.checkin_tries[str(op[1])] = model.checkin_tries.get(str(op[1]), 0) + 1
        # Some rollovers: the clock moves on a day now and then.
        if rng.random() < 0.03:
            day_offset[0] += 1
        host.send(op[1], op[2])
        if i == last:
            # The victim: killed before its output, after its first line, or a moment later.
            moment = rng.random()
            if moment < 0.3:
                time.sleep(rng.random() * 0.02)
            elif moment < 0.6:
                host.line()
            host.kill()
            return
        lines = []
        while True:
            line = host.line()
            if line is None:
                raise RuntimeError("razi-host ended by itself")
            if pending is not None and not lines:
                settle(model, *pending)  # output of this op: the one before returned
                pending = None
            lines.append(line)
            if line["fields"][0] == "1" and line["fields"][2].startswith("消息处理耗时>"):
                break
        for said in replies(lines):
            if "瓶子编号：【" in said:
                model.numbers_given.append(said.split("瓶子编号：【", 1)[1].split("】", 1)[0])
        pending = (op, lines)


def replay(run_dir):
    subprocess.run([razi_host, "--run-dir", run_dir, "--script", os.devnull],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=300)


def folder_bytes(data):
    out = {}
    for root, _, files in os.walk(data):
        for name in files:
            path = os.path.join(root, name)
            if name.endswith(".lock"):
                continue
            with open(path, "rb") as f:
                out[os.path.relpath(path, data)] = f.read()
    return out


def check(data, model, faults):
    checked = 0
    files = {}
    for name in os.listdir(data):
        if name.endswith(".ini"):
            try:
                files[name] = read_ini(os.path.join(data, name))
            except ValueError as e:
                faults.append(str(e))
    get = lambda f: files.get(f, {})
    queue, sea = get("漂流瓶审核数据.ini"), get("漂流瓶数据.ini")
    for number, author in model.bottles.items():
        checked += 1
        record = queue.get(number) or sea.get(number)
        if not record or record.get("用户QQ") != author:
            faults.append("lost throw: bottle %s of %s" % (number, author))
    for number in model.approved:
        checked += 1
        if number not in sea:
            faults.append("lost approval of %s" % number)
    likes = get("用户点赞记录.ini").get("点赞记录", {})
    for user, number in model.likes:
        checked += 1
        if number not in likes.get(user, "").split("#"):
            faults.append("lost like of %s by %s" % (number, user))
    comments = get("漂流瓶评论.ini").get("评论内容", {})
    for number, text in model.comments:
        checked += 1
        if text not in comments.get(number, ""):
            faults.append("lost comment on %s" % number)
    bound = get("用户绑定QQ.ini").get("绑定的QQ", {})
    for sender, qq in model.registrations.items():
        checked += 1
        if bound.get(sender) != qq:
            faults.append("lost registration of %s" % sender)
    days = get("签到总天数.ini").get("签到总天数", {})
    for user, tries in model.checkin_tries.items():
        checked += 1
        have = int(days.get(user, "0") or 0)
        if have < model.checkins.get(user, 0) or have > tries:
            faults.append("check-in days of %s: %d, acknowledged %d, tried %d"
                          % (user, have, model.checkins.get(user, 0), tries))
    numbers = sections_in_order(os.path.join(data, "漂流瓶审核数据.ini")) + \
        sections_in_order(os.path.join(data, "漂流瓶数据.ini"))
    numbers = [n for n in numbers if n != "漂流瓶数量"]
    if len(numbers) != len(set(numbers)):
        faults.append("a bottle number given out twice in the files")
    acked = list(model.bottles)
    if len(acked) != len(set(acked)):
        faults.append("a bottle number acknowledged twice")
    return checked


def main():
    started = time.time()
    faults = []
    checks = 0
    model = Model()
    with tempfile.TemporaryDirectory(prefix="razi-soak-") as tmp:
        run_dir = os.path.join(tmp, "run")
        twin_dir = os.path.join(tmp, "twin")
        data = prepare(run_dir)
        for kill in range(1, kills_wanted + 1):
            run_until_killed(run_dir, model)
            # The same replay on a copy of the killed folder, and on the folder itself.
            shutil.rmtree(twin_dir, ignore_errors=True)
            shutil.copytree(run_dir, twin_dir)
            replay(run_dir)
            replay(twin_dir)
            if folder_bytes(data) != folder_bytes(os.path.join(twin_dir, "plugin_data", "razi")):
                faults.append("kill %d: two replays of the same journal differ" % kill)
            checks += check(data, model, faults)
            if faults:
                print("kill %d: %s" % (kill, "; ".join(faults[:5])))
                break
            if kill % 50 == 0:
                print("kill %d: %d acknowledged changes, %.0f s" %
                      (kill, model.ops, time.time() - started), flush=True)
            kills_done = kill
    print("soak: %d kills, %d acknowledged changes (%d bottles, %d approvals, %d likes, "
          "%d comments, %d registrations, %d check-ins), %d checks, %d lost, %d day rollovers, "
          "%.0f s" % (kills_done if not faults else kill, model.ops, len(model.bottles),
                      len(model.approved), len(model.likes), len(model.comments),
                      len(model.registrations), sum(model.checkins.values()), checks,
                      len(faults), day_offset[0], time.time() - started))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
