"""Header lines of real HTTP/1.1 traffic on loopback and what independent readers make of them.

curl sends requests (Basic credentials, Accept with q-values, --compressed, Expect, Cache-Control,
ranges, conditions, TE, the h2c upgrade, cookies) to a python3 http.server handler, directly and
through nghttpx; tcpdump captures the server's port and nghttpx's front port, and tshark reads
the header lines of each message.
Every header line of the captured octets is printed as "LINE <hex of the line with its CRLF>",
after checking that tshark read the same lines, and each message head as "HEAD <hex>" (head and body) before its
lines; the lines are followed by reference readings:
  BASIC <cookie> <hex of the decoded credentials>      (python3 base64)
  QLIST <type/subtype=q,...>                           (a q-value splitter)
  COOKIE <name=value,...>                              (http.cookies.SimpleCookie)
  SETCOOKIE <name=value> <attribute names, sorted>     (http.cookies.SimpleCookie)
Exit status 77: a tool is missing or cannot run here.
"""
import base64
import http.cookies
import http.server
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from loopback_capture import free_port, skip, start_capture, stop_capture  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from oracle_peers import nghttpx_path, start_h1_proxy, start_server, stop_proxy  # noqa: E402

DEADLINE = 20.0
USER, PASSWORD = "u>>", "??"  # Base64 "dT4+Oj8/" holds "+" and "/"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def reply(self, body):
        self.send_response(200)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-cache, max-age=0")
        self.send_header("ETag", 'W/"v1"')
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Allow", "GET, HEAD, POST")
        self.send_header("Content-Language", "en-US")
        self.send_header("Set-Cookie", "sid=abc123; Expires=Wed, 09 Jun 2021 10:18:14 GMT; Path=/; Secure; HttpOnly")
        self.send_header("Vary", "Accept-Encoding, Cookie")
        self.send_header("WWW-Authenticate", 'Digest realm="lab", nonce="n1", qop=auth')
        self.send_header("Via", "1.0 fred, 1.1 p.example.com (Apache/1.1)")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.reply(b"hello\n")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.rfile.read(length)
        self.reply(b"posted\n")


def qlist(value):
    items = []
    for part in value.split(","):
        fields = [f.strip() for f in part.split(";")]
        q = "1"
        for f in fields[1:]:
            k, _, v = f.partition("=")
            if k.strip().lower() == "q":
                q = v.strip()
        items.append("%s=%s" % (fields[0], q))
    return ",".join(items)


def references(line):
    name, _, value = line.partition(":")
    value = value.strip()
    out = []
    if name.lower() == "authorization" and value.lower().startswith("basic "):
        cookie = value[6:]
        out.append("BASIC %s %s" % (cookie, base64.b64decode(cookie, validate=True).hex()))
    if name.lower() == "accept":
        out.append("QLIST " + qlist(value))
    if name.lower() == "cookie":
        c = http.cookies.SimpleCookie()
        c.load(value)
        out.append("COOKIE " + ",".join("%s=%s" % (k, m.value) for k, m in c.items()))
    if name.lower() == "set-cookie":
        c = http.cookies.SimpleCookie()
        c.load(value)
        for k, m in c.items():
            attrs = sorted(a for a in m.keys() if m[a])
            out.append("SETCOOKIE %s=%s %s" % (k, m.value, ",".join(attrs)))
    return out


def header_lines(payload):
    head = payload.split(b"\r\n\r\n", 1)[0]
    return [l + b"\r\n" for l in head.split(b"\r\n")[1:]]


def main():
    for tool in ("curl", "tshark", "tcpdump"):
        if not shutil.which(tool):
            skip(tool + " is not installed")
    folder = tempfile.mkdtemp()
    srv, port = start_server(Handler)
    front = free_port(socket.SOCK_STREAM)
    pcap = os.path.join(folder, "http.pcap")
    proxy = None
    nghttpx = nghttpx_path()
    cap = start_capture(pcap, "tcp", port)
    # What nghttpx answers curl on its front port.
    front_pcap = os.path.join(folder, "front.pcap")
    front_cap = start_capture(front_pcap, "tcp", front) if nghttpx else None
    try:
        base = ["curl", "-s", "-m", "5", "-o", "/dev/null"]
        runs = [
            ["-u", "%s:%s" % (USER, PASSWORD)],
            ["-H", "Accept: text/html;q=0.9, */*;q=0.1"],
            ["--compressed"],
            ["-H", "Expect: 100-continue", "-d", "x=1"],
            ["-H", "Cache-Control: no-cache, max-age=0"],
            ["-r", "0-99"],
            ["-H", 'If-None-Match: "a", W/"b"'],
            ["-H", "TE: trailers"],
            ["--http2"],
            ["-b", "a=1; b=2"],
        ]
        for r in runs:
            subprocess.run(base + r + ["http://127.0.0.1:%d/f" % port], capture_output=True, timeout=DEADLINE)
        if nghttpx:
            proxy = start_h1_proxy(nghttpx, front, port, folder)
            subprocess.run(base + ["http://127.0.0.1:%d/f" % front], capture_output=True, timeout=DEADLINE)
    finally:
        stop_capture(cap)
        if front_cap:
            stop_capture(front_cap)
        stop_proxy(proxy)
        srv.shutdown()
    frames = []
    for capture, at in ((pcap, port), (front_pcap, front)):
        if capture == front_pcap and not front_cap:
            continue
        shark = subprocess.run(["tshark", "-r", capture, "-d", "tcp.port==%d,http" % at, "-Y", "http", "-T", "json",
                                "-e", "tcp.payload", "-e", "tcp.reassembled.data", "-e", "http.request.line", "-e",
                                "http.response.line"], capture_output=True, timeout=60, text=True)
        if shark.returncode != 0:
            skip("tshark cannot read the capture: " + shark.stderr.strip())
        frames += json.loads(shark.stdout or "[]")
    messages = 0
    for frame in frames:
        layers = frame["_source"]["layers"]
        data = layers.get("tcp.reassembled.data") or layers.get("tcp.payload", [""])
        payload = bytes.fromhex("".join(data).replace(":", ""))
        if not payload.split(b" ", 1)[0] in (b"GET", b"POST", b"HTTP/1.1", b"HTTP/1.0"):
            continue
        lines = header_lines(payload)
        shark_lines = layers.get("http.request.line", []) + layers.get("http.response.line", [])
        if [l.decode("latin-1") for l in lines] != shark_lines:
            print("MISMATCH %s %s" % ([l.decode("latin-1") for l in lines], shark_lines))
            continue
        messages += 1
        print("HEAD " + payload.hex())
        for l in lines:
            print("LINE " + l.hex())
            for ref in references(l.decode("latin-1").rstrip("\r\n")):
                print(ref)
    print("MESSAGES %d" % messages)
    shutil.rmtree(folder)


if __name__ == "__main__":
    main()
