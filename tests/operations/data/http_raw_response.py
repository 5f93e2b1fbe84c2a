# Serves a folder with python3 -m http.server on a free loopback port, fetches one file as raw
# HTTP/1.0 bytes into OUT, and prints the progress the expected size would give: the number in
# "Content-Length:" plus the offset just past its value (searched in the first 1000 bytes).
import os, socket, subprocess, sys, time

folder, name, out = sys.argv[1], sys.argv[2], sys.argv[3]
probe = socket.socket()
probe.bind(("127.0.0.1", 0))
port = probe.getsockname()[1]
probe.close()
server = subprocess.Popen([sys.executable, "-m", "http.server", str(port), "--bind", "127.0.0.1",
                           "--directory", folder], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    deadline = time.time() + 10
    while True:
        try:
            conn = socket.create_connection(("127.0.0.1", port), timeout=10)
            break
        except OSError:
            if time.time() > deadline:
                raise
            time.sleep(0.05)
    conn.sendall(("GET /%s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n" % name).encode())
    raw = bytearray()
    while True:
        chunk = conn.recv(65536)
        if not chunk:
            break
        raw += chunk
    conn.close()
    with open(out, "wb") as f:
        f.write(raw)
    head = bytes(raw[:1000]).decode("latin-1")
    p = head.index("Content-Length:")
    start = p + len("Content-Length:")
    end = head.find("\r\n", start)
    if end < 0:
        end = len(head)
    print(int(head[start:end].strip()) + end)
finally:
    server.terminate()
    server.wait(timeout=10)
