#!/usr/bin/env python3
"""A fake web service on 127.0.0.1 for the Windows checks under Wine.

Binds a free port, prints it on its first output line, and serves until its standard input
closes or the time limit passes (default 600 s, the first argument overrides it).

  /                     a fixed "Date" header (the network clock), body "ok"
  /API/QQMemberInfo/    UTF-8 JSON {"data":{"name":"风之子"}}
  /echo                 the request as received: request line, header lines, empty line, body
  /redirect?to=ADDRESS  302 to ADDRESS
  /big?n=COUNT          COUNT bytes "x"; with "&chunked" sent without a Content-Length
  /auth                 401 asking for Basic, 200 "welcome" for user "u" and password "p"
  /missing              404 with two "X-Fake" header lines
  web content fixtures  /api/za/tgrj.php (text), /api/changya.php (a clip), /api/sky/gyrw and
                        /api/sky/sc/scrw (a task list and its picture), /bot (a chat answer),
                        /sf/vsearch/image/aigc/generate and /query (a drawing task: answered only
                        when the request carries the expected form, headers and cookies) and
                        /pic/drawn.jpg
  /g                    a 140 x 140 PNG avatar of one colour (#20C040)

A request whose target is an absolute address (as sent to a proxy) is answered like /echo once
it carries the proxy credentials "pu" / "pp" (407 asking for Basic before), so no request ever
leaves this machine.
"""
import base64
import http.server
import json
import os
import sys
import threading
import struct
import urllib.parse
import zlib

FIXED_DATE = "Tue, 21 Nov 2023 06:05:30 GMT"
CONTENT_FIXTURES = {
    "/api/za/tgrj.php": "我等你,到了.<br>晚安".encode("utf-8"),
    "/api/changya.php": b"VOICE",
    "/api/sky/gyrw": '{"code":200,"rw":[{"text":"冥想"}]}'.encode("utf-8"),
    "/api/sky/sc/scrw": b"SKYPIC",
    "/bot": '{"data":{"info":{"text":"小思{br}在"}}}'.encode("utf-8"),
}
DRAWING_TASK = (b'{"data":{"status":0,"taskid":12345,"descList":[]},"timestamp":"170",'
                b'"token":"tok","taskStrategyData":{}}')
MEMBER_NAME = "风之子"


def plain_png(width, height, rgb):
    """A PNG of one colour."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


AVATAR = plain_png(140, 140, (0x20, 0xC0, 0x40))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def date_time_string(self, timestamp=None):  # every answer carries the fixed date
        return FIXED_DATE

    def log_message(self, format, *args):  # quiet
        pass

    def handle(self):  # a client hanging up early is no fault of the service
        try:
            super().handle()
        except ConnectionError:
            pass

    def answer(self, status, body=b"", headers=(), chunked=False):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command == "HEAD":
            return
        if chunked:
            for start in range(0, len(body), 4096):
                piece = body[start:start + 4096]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
        else:
            self.wfile.write(body)

    def request_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def handle_any(self):
        body = self.request_body()
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        proxy_credentials = "Basic " + base64.b64encode(b"pu:pp").decode()
        if url.scheme and self.headers.get("Proxy-Authorization") != proxy_credentials:
            self.answer(407, b"proxy says who?",
                        [("Proxy-Authenticate", 'Basic realm="fake proxy"')])
        elif url.scheme or url.path == "/echo":
            echo = self.requestline.encode("latin-1") + b"\r\n"
            echo += b"".join(f"{k}: {v}\r\n".encode("latin-1") for k, v in self.headers.items())
            self.answer(200, echo + b"\r\n" + body, [("Content-Type", "text/plain")])
        elif url.path == "/":
            self.answer(200, b"ok", [("Content-Type", "text/plain")])
        elif url.path == "/API/QQMemberInfo/":
            info = json.dumps({"code": 200, "data": {"name": MEMBER_NAME}}, ensure_ascii=False)
            self.answer(200, info.encode("utf-8"),
                        [("Content-Type", "application/json; charset=utf-8")])
        elif url.path in CONTENT_FIXTURES:
            self.answer(200, CONTENT_FIXTURES[url.path], [("Content-Type", "text/plain")])
        elif url.path == "/sf/vsearch/image/aigc/generate":
            origin = "http://" + (self.headers.get("Host") or "")
            ok = (self.command == "POST" and body.startswith(b"query=%E7%8C%AB&querycate=5")
                  and self.headers.get("Content-Type") == "application/x-www-form-urlencoded"
                  and self.headers.get("Origin") == origin
                  and (self.headers.get("Referer") or "").startswith(
                      origin + "/sf/vsearch/image/front/wise/aigc?atn=aigc&fr=alawise")
                  and "iPhone" in (self.headers.get("User-Agent") or "")
                  and self.headers.get("Cookie") is None)
            self.answer(200 if ok else 400, DRAWING_TASK if ok else b"{}")
        elif url.path == "/sf/vsearch/image/aigc/query":
            ok = (query.get("taskid") == ["12345"] and query.get("token") == ["tok"]
                  and query.get("timestamp") == ["170"]
                  and self.headers.get("Cookie") == "H_WISE_SIDS=1; B=2"
                  and "iPhone" in (self.headers.get("User-Agent") or ""))
            address = "http://" + (self.headers.get("Host") or "") + "/pic/drawn.jpg?a=1\\u0026b=2"
            result = ('{"picArr":[{"src":"%s","wmkSrc":"w"}]}' % address).encode()
            self.answer(200 if ok else 400, result if ok else b"{}")
        elif url.path == "/pic/drawn.jpg" and query.get("b") == ["2"]:
            self.answer(200, b"DRAWN", [("Content-Type", "image/jpeg")])
        elif url.path == "/g":
            self.answer(200, AVATAR, [("Content-Type", "image/png")])
        elif url.path == "/redirect":
            self.answer(302, b"", [("Location", query.get("to", ["/"])[0])])
        elif url.path == "/big":
            count = int(query.get("n", ["0"])[0])
            self.answer(200, b"x" * count, chunked="chunked" in query)
        elif url.path == "/auth":
            expected = "Basic " + base64.b64encode(b"u:p").decode()
            if self.headers.get("Authorization") == expected:
                self.answer(200, b"welcome")
            else:
                self.answer(401, b"who?", [("WWW-Authenticate", 'Basic realm="fake"')])
        else:
            self.answer(404, b"none", [("X-Fake", "one"), ("X-Fake", "two")])

    do_GET = do_POST = do_HEAD = do_PUT = do_DELETE = do_OPTIONS = do_PATCH = handle_any


def main():
    limit = float(sys.argv[1]) if len(sys.argv) > 1 else 600.0
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()

    done = threading.Event()

    def watch_stdin():
        try:
            while os.read(sys.stdin.fileno(), 4096):
                pass
        except OSError:
            pass
        done.set()

    threading.Thread(target=watch_stdin, daemon=True).start()
    done.wait(limit)
    server.shutdown()


if __name__ == "__main__":
    main()
