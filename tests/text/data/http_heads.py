"""Captures HTTP request and response heads from real peers on loopback and prints them with
Python's own reading of them.

A `python3 -m http.server` on 127.0.0.1 (ephemeral port) answers curl; curl also sends to a
socket of this script, which keeps the request head as received. Every peer runs with a time
limit. Output, one record per head (all texts hex-encoded):

    HEAD <kind> <hex of the head>
    START <hex> <hex> <hex>
    FIELD <hex name> <hex value>
    END
"""
import email.policy
import http.client
import io
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

TIME_LIMIT = 10


def hx(b):
    if isinstance(b, str):
        b = b.encode("latin-1")
    return b.hex() or "-"


def emit(kind, head):
    print("HEAD", kind, hx(head))
    first, _, rest = head.partition(b"\r\n")
    parts = first.decode("latin-1").split(" ", 2)
    print("START", " ".join(hx(p) for p in parts))
    msg = http.client.parse_headers(io.BytesIO(rest))
    for name, value in msg.items():
        print("FIELD", hx(name), hx(value))
    print("END")


def curl(url, extra):
    cmd = ["curl", "-s", "-S", "--max-time", str(TIME_LIMIT), "-o", os.devnull, "-D", "-"] + extra + [url]
    return subprocess.run(cmd, capture_output=True, timeout=TIME_LIMIT + 5, check=True).stdout


def response_heads(tmp):
    with open(os.path.join(tmp, "index.html"), "w") as f:
        f.write("<html>hello</html>\n")
    server = subprocess.Popen(
        [sys.executable, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", tmp],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        deadline = time.time() + TIME_LIMIT
        port = None
        while port is None and time.time() < deadline:
            line = server.stdout.readline()
            if "port" in line:
                port = int(line.split("port")[1].split()[0])
        if port is None:
            raise SystemExit("http.server did not start")
        base = "http://127.0.0.1:%d/" % port
        heads = [curl(base, []), curl(base + "index.html", ["-H", "If-None-Match: \"x\""]),
                 curl(base + "missing.txt", [])]
        return heads
    finally:
        server.kill()
        server.wait(timeout=TIME_LIMIT)


def request_heads():
    heads = []
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    listener.settimeout(TIME_LIMIT)
    port = listener.getsockname()[1]

    def serve(count):
        for _ in range(count):
            conn, _ = listener.accept()
            conn.settimeout(TIME_LIMIT)
            data = b""
            while b"\r\n\r\n" not in data:
                chunk = conn.recv(4096)
                if not chunk:
                    break
                data += chunk
            heads.append(data.split(b"\r\n\r\n")[0] + b"\r\n\r\n")
            conn.sendall(b"HTTP/1.0 204 No Content\r\nContent-Length: 0\r\n\r\n")
            conn.close()

    requests = [
        ["-A", "marlowin-test/1.0"],
        ["-H", "X-Custom:   spaced  value", "-H", "Accept: text/html, */*;q=0.8", "-e", "http://example.test/p?q=1"],
        ["-X", "OPTIONS", "-H", "X-Empty;", "-H", "Cookie: a=b; c=\"d e\"",
         "-H", "If-Match: \"x y\\\"z\", W/\"2\""],
    ]
    t = threading.Thread(target=serve, args=(len(requests),))
    t.start()
    for extra in requests:
        curl("http://127.0.0.1:%d/some/path?x=1&y=%%20" % port, extra)
    t.join(TIME_LIMIT)
    listener.close()
    return heads


def main():
    with tempfile.TemporaryDirectory() as tmp:
        for head in response_heads(tmp):
            emit("response", head)
    for head in request_heads():
        emit("request", head)


main()
