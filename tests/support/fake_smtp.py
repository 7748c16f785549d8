#!/usr/bin/env python3
"""A fake mail server on 127.0.0.1 for the Windows checks under Wine.

  fake_smtp.py FOLDER [SECONDS]

Makes a key and a certificate for localhost and 127.0.0.1, signed by themselves, in FOLDER
(openssl; nothing of them is kept anywhere else), then listens on free ports:

  - the first offers STARTTLS (and AUTH PLAIN LOGIN once TLS is up);
  - the second offers no STARTTLS but AUTH PLAIN LOGIN in the clear, as bait: a sound client
    sends it no credentials.

and a third port that accepts connections and never answers. Its first output line is
"STARTTLS_PORT PLAIN_PORT CERTIFICATE RECORDS SILENT_PORT": the certificate file a client may
trust and the file of records, one JSON object a line, each written before the server answers:

  {"port": P, "event": "command", "verb": "EHLO", "tls": false}
  {"port": P, "event": "auth", "user": U, "password": W, "tls": true}
  {"port": P, "event": "mail", "from": F, "to": [T], "subject": S, "body": B, "tls": true}

Subject and body are decoded (MIME encoded words, transfer encoding, charset). While a file
named "hold" exists in FOLDER, a new connection gets no greeting (a test sees its client waiting,
then removes the file). Serves until its standard input closes or the time limit passes (default
600 s).
"""
import base64
import email.parser
import email.policy
import json
import os
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time

FOLDER = sys.argv[1]
LIMIT = float(sys.argv[2]) if len(sys.argv) > 2 else 600.0
CERT = os.path.join(FOLDER, "fake-smtp-cert.pem")
KEY = os.path.join(FOLDER, "fake-smtp-key.pem")
RECORDS = os.path.join(FOLDER, "fake-smtp-records.jsonl")
HOLD = os.path.join(FOLDER, "hold")
record_lock = threading.Lock()


def make_certificate():
    os.makedirs(FOLDER, exist_ok=True)
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
         "-keyout", KEY, "-out", CERT, "-subj", "/CN=localhost",
         "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
         "-addext", "basicConstraints=critical,CA:TRUE",
         "-addext", "extendedKeyUsage=serverAuth"],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.chmod(KEY, 0o600)


def record(entry):
    with record_lock, open(RECORDS, "a", encoding="utf-8") as out:
        out.write(json.dumps(entry, ensure_ascii=False) + "\n")


def address(argument):
    start, end = argument.find("<"), argument.find(">")
    return argument[start + 1:end] if 0 <= start < end else ""


class Conversation(socketserver.BaseRequestHandler):
    offer_starttls = True

    def setup(self):
        self.sock = self.request
        self.sock.settimeout(30)
        self.pending = b""
        self.tls = False

    def send(self, text):
        self.sock.sendall(text.encode("ascii"))

    def line(self):
        while b"\r\n" not in self.pending:
            data = self.sock.recv(65536)
            if not data:
                raise ConnectionError("closed")
            self.pending += data
        line, self.pending = self.pending.split(b"\r\n", 1)
        return line.decode("utf-8", "replace")

    def handle(self):
        try:
            self.converse()
        except (ConnectionError, ssl.SSLError, socket.timeout, OSError):
            pass

    def converse(self):
        port = self.server.server_address[1]
        while os.path.exists(HOLD):
            time.sleep(0.02)
        self.send("220 fake.smtp ESMTP ready\r\n")
        sender, recipients = "", []
        while True:
            line = self.line()
            verb, _, argument = line.partition(" ")
            verb = verb.upper()
            record({"port": port, "event": "command", "verb": verb, "tls": self.tls})
            if verb == "EHLO":
                lines = ["fake.smtp"]
                if self.offer_starttls and not self.tls:
                    lines.append("STARTTLS")
                lines += ["AUTH PLAIN LOGIN", "8BITMIME"]
                self.send("".join("250%s%s\r\n" % ("-" if i + 1 < len(lines) else " ", l)
                                  for i, l in enumerate(lines)))
            elif verb == "STARTTLS" and self.offer_starttls and not self.tls:
                self.send("220 2.0.0 ready to start TLS\r\n")
                context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
                context.load_cert_chain(CERT, KEY)
                self.pending = b""  # nothing sent in the clear counts inside TLS
                self.sock = context.wrap_socket(self.sock, server_side=True)
                self.tls = True
            elif verb == "AUTH":
                mechanism, _, initial = argument.partition(" ")
                mechanism = mechanism.upper()
                user = password = ""
                if mechanism == "PLAIN":
                    if not initial:
                        self.send("334 \r\n")
                        initial = self.line()
                    parts = base64.b64decode(initial).split(b"\0")
                    if len(parts) == 3:
                        user, password = parts[1].decode(), parts[2].decode()
                elif mechanism == "LOGIN":
                    if not initial:
                        self.send("334 VXNlcm5hbWU6\r\n")
                        initial = self.line()
                    self.send("334 UGFzc3dvcmQ6\r\n")
                    user = base64.b64decode(initial).decode()
                    password = base64.b64decode(self.line()).decode()
                else:
                    self.send("504 5.5.4 mechanism not supported\r\n")
                    continue
                record({"port": port, "event": "auth", "user": user, "password": password,
                        "tls": self.tls})
                self.send("235 2.7.0 Authentication successful\r\n")
            elif verb == "MAIL":
                sender, recipients = address(argument), []
                self.send("250 2.1.0 OK\r\n")
            elif verb == "RCPT":
                recipients.append(address(argument))
                self.send("250 2.1.5 OK\r\n")
            elif verb == "DATA":
                self.send("354 End data with <CR><LF>.<CR><LF>\r\n")
                lines = []
                while True:
                    line = self.line()
                    if line == ".":
                        break
                    lines.append(line[1:] if line.startswith(".") else line)
                raw = ("\r\n".join(lines) + "\r\n").encode("utf-8")
                message = email.parser.BytesParser(policy=email.policy.default).parsebytes(raw)
                record({"port": port, "event": "mail", "from": sender, "to": recipients,
                        "subject": str(message["Subject"] or ""),
                        "body": message.get_content(), "tls": self.tls})
                self.send("250 2.0.0 queued\r\n")
            elif verb in ("RSET", "NOOP"):
                self.send("250 2.0.0 OK\r\n")
            elif verb == "QUIT":
                self.send("221 2.0.0 bye\r\n")
                return
            else:
                self.send("502 5.5.2 command not recognised\r\n")


class PlainConversation(Conversation):
    offer_starttls = False


class SilentConversation(socketserver.BaseRequestHandler):
    """Accepts and never says a word, until the client gives up."""

    def handle(self):
        self.request.settimeout(60)
        try:
            while self.request.recv(4096):
                pass
        except OSError:
            pass


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    make_certificate()
    open(RECORDS, "w").close()
    servers = [Server(("127.0.0.1", 0), Conversation), Server(("127.0.0.1", 0), PlainConversation),
               Server(("127.0.0.1", 0), SilentConversation)]
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(servers[0].server_address[1], servers[1].server_address[1], CERT, RECORDS,
          servers[2].server_address[1], flush=True)
    stopper = threading.Thread(target=sys.stdin.read, daemon=True)
    stopper.start()
    stopper.join(LIMIT)
    for server in servers:
        server.shutdown()


if __name__ == "__main__":
    main()
