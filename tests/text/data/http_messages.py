"""Captures whole HTTP messages (head and body) from real peers on loopback.

curl sends requests (a plain GET, a POST with a body, a chunked upload) to a socket of this
script, which keeps each request as received and answers it; a `python3 -m http.server` on
127.0.0.1 answers raw requests of this script, whose responses are kept as received. Every peer
runs with a time limit. Output: one line per message, "MSG <hex>".
"""
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

TIME_LIMIT = 10


def read_request(conn):
    conn.settimeout(TIME_LIMIT)
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return data
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    lower = head.lower()
    if b"transfer-encoding: chunked" in lower:
        while not body.endswith(b"0\r\n\r\n"):
            chunk = conn.recv(65536)
            if not chunk:
                break
            body += chunk
    elif b"content-length:" in lower:
        n = int(lower.split(b"content-length:")[1].split(b"\r\n")[0])
        while len(body) < n:
            chunk = conn.recv(65536)
            if not chunk:
                break
            body += chunk
    return head + b"\r\n\r\n" + body


def requests():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    listener.settimeout(TIME_LIMIT)
    url = "http://127.0.0.1:%d/upload?x=1" % listener.getsockname()[1]
    got = []

    def serve(count):
        for _ in range(count):
            conn, _ = listener.accept()
            with conn:
                got.append(read_request(conn))
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")

    with tempfile.NamedTemporaryFile() as f:
        f.write(b"chunked upload line\n" * 500)
        f.flush()
        runs = [[], ["-H", "Expect:", "--data-binary", "name=value&other=%C3%A9"],
                ["-H", "Expect:", "-H", "Transfer-Encoding: chunked", "--data-binary", "@" + f.name]]
        t = threading.Thread(target=serve, args=(len(runs),))
        t.start()
        for extra in runs:
            subprocess.run(["curl", "-s", "-S", "--max-time", str(TIME_LIMIT), "-o", os.devnull] + extra + [url],
                           timeout=TIME_LIMIT + 5, check=True)
        t.join(TIME_LIMIT)
    return got


def responses(tmp):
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
        out = []
        for path in ("/", "/index.html", "/missing.txt"):
            s = socket.create_connection(("127.0.0.1", port), timeout=TIME_LIMIT)
            s.sendall(b"GET " + path.encode() + b" HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
            data = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
            s.close()
            out.append(data)
        return out
    finally:
        server.kill()
        server.wait(timeout=TIME_LIMIT)


with tempfile.TemporaryDirectory() as tmp:
    for m in requests() + responses(tmp):
        print("MSG", m.hex())
