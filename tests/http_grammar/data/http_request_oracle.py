"""HTTP/1.1 requests of real clients on loopback and what tshark reads in them.

curl sends requests (each of the sixteen methods with -X, "-X get", "-X FOO", a form with -d, a
multipart form with -F holding a url-encoded part, a chunked body, an h2c upgrade) to a python3
http.server handler that answers every method, directly and through nghttpx (HTTP/1.1 on both
sides); h2load --h1 sends keep-alive and pipelined GETs. tcpdump captures the server's port. For
each connection the client's octets are printed, then tshark's reading of each request on it:
  CONN <client port> <hex of the client's octets>
  TREQ <client port> <hex of method> <hex of URI> <hex of version> <hex of http.file_data or -> <hex of the
       header lines joined by LF>
  TFORM <client port> <hex of urlencoded-form.key joined by LF> <hex of urlencoded-form.value joined by LF>
       (after the TREQ of a request with a url-encoded form, in its body or in a part of it)
With "client" as the first argument it reads lines "<hex of a request>" from standard input, sends
each to a python3 http.server on its own connection and prints what the server made of it:
  SEEN <hex of the method> <hex of the path> <hex of the version> <hex of the body or -> <status of the answer>
Exit status 77: a tool is missing or cannot run here.
"""
import http.server
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from loopback_capture import free_port, skip, start_capture, stop_capture, tcp_stream_segments  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from oracle_peers import nghttpx_path, run, start_h1_proxy, start_server, stop_proxy  # noqa: E402

DEADLINE = 10.0
METHODS = ["OPTIONS", "GET", "POST", "PUT", "DELETE", "TRACE", "CONNECT", "PATCH", "PROPFIND", "PROPPATCH",
           "MKCOL", "COPY", "MOVE", "LOCK", "UNLOCK"]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    seen = []

    def log_message(self, *a):
        pass

    def read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            body = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        return self.rfile.read(int(self.headers.get("Content-Length", "0") or "0"))

    def answer(self):
        body = self.read_body()
        Handler.seen.append((self.command, self.path, self.request_version, body))
        reply = b"ok\n"
        self.send_response(200)
        self.send_header("Content-Length", "0" if self.command == "HEAD" else str(len(reply)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(reply)

    def __getattr__(self, name):
        if name.startswith("do_"):
            return self.answer
        raise AttributeError(name)


def hexed(text):
    return text.encode("latin-1").hex() if text else "-"


def client_streams(pcap, server_port):
    out = {}
    # Each octet once, as the receiver's TCP delivers it (a loaded machine retransmits).
    for _, sport, dport, payload in tcp_stream_segments(pcap)[0]:
        if dport == server_port:
            out[sport] = out.get(sport, b"") + payload
    return out


def as_list(v):
    return v if isinstance(v, list) else [v]


def capture_run():
    for tool in ("curl", "tshark", "tcpdump"):
        if not shutil.which(tool):
            skip(tool + " is not installed")
    folder = tempfile.mkdtemp()
    srv, port = start_server(Handler)
    pcap = os.path.join(folder, "requests.pcap")
    cap = start_capture(pcap, "tcp", port)
    nghttpx = nghttpx_path()
    h2load = shutil.which("h2load")
    proxy = None
    part = os.path.join(folder, "form.txt")
    with open(part, "w") as f:
        f.write("k=v&x=%20y")
    try:
        url = "http://127.0.0.1:%d/p/a%%20b?q=1&r" % port
        base = ["curl", "-s", "-m", "5", "-o", "/dev/null", "--http1.1"]
        runs = [["-X", m] for m in METHODS]
        runs += [["--head"], ["-X", "get"], ["-X", "FOO"], ["-d", "a=1&b"],
                 ["-F", "a=1", "-F", "f=@%s;type=application/x-www-form-urlencoded" % part],
                 ["-H", "Transfer-Encoding: chunked", "-d", "x=1&y=2"], ["-H", "Upgrade: h2c"],
                 ["-H", "Accept: text/html;q=0.9, */*;q=0.1", "-A", "Mozilla/5.0 (X11; Linux x86_64)"]]
        for r in runs:
            subprocess.run(base + r + [url], capture_output=True, timeout=DEADLINE)
        if nghttpx:
            front = free_port(socket.SOCK_STREAM)
            proxy = start_h1_proxy(nghttpx, front, port, folder)
            for r in (["-X", "GET"], ["-d", "a=1&b"], ["-X", "PUT", "-d", "z"], ["-X", "DELETE"]):
                subprocess.run(base + r + ["http://127.0.0.1:%d/via/proxy?x=1" % front], capture_output=True,
                               timeout=DEADLINE)
        if h2load:
            subprocess.run([h2load, "--h1", "-n", "24", "-c", "2", "-m", "4", "http://127.0.0.1:%d/load" % port],
                           capture_output=True, timeout=30)
    finally:
        stop_capture(cap)
        stop_proxy(proxy)
        srv.shutdown()
    shark = subprocess.run(["tshark", "-r", pcap, "-d", "tcp.port==%d,http" % port, "-Y", "http.request", "-T",
                            "json", "-e", "tcp.srcport", "-e", "http.request.method", "-e", "http.request.uri", "-e",
                            "http.request.version", "-e", "http.file_data", "-e", "http.request.line", "-e",
                            "urlencoded-form.key", "-e", "urlencoded-form.value"],
                           capture_output=True, timeout=60)
    if shark.returncode != 0:
        skip("tshark cannot read the capture: " + shark.stderr.decode(errors="replace").strip())
    streams = client_streams(pcap, port)
    for client in sorted(streams):
        print("CONN %d %s" % (client, streams[client].hex()))
    for frame in json.loads(shark.stdout.decode("latin-1") or "[]"):
        layers = frame["_source"]["layers"]
        client = int(as_list(layers["tcp.srcport"])[0])
        methods = as_list(layers.get("http.request.method", []))
        uris = as_list(layers.get("http.request.uri", []))
        versions = as_list(layers.get("http.request.version", []))
        single = len(methods) == 1
        data = as_list(layers.get("http.file_data", [""]))[0] if single else "?"
        lines = "\n".join(as_list(layers.get("http.request.line", []))) if single else "?"
        for i, m in enumerate(methods):
            print("TREQ %d %s %s %s %s %s" % (client, hexed(m), hexed(uris[i]), hexed(versions[i]),
                                              hexed(data) if single else "?", hexed(lines) if single else "?"))
        keys = as_list(layers.get("urlencoded-form.key", []))
        if single and keys:
            values = as_list(layers.get("urlencoded-form.value", []))
            print("TFORM %d %s %s" % (client, hexed("\n".join(keys)), hexed("\n".join(values))))
    shutil.rmtree(folder)


def client_run():
    srv, port = start_server(Handler)
    for line in sys.stdin:
        octets = bytes.fromhex(line.strip())
        before = len(Handler.seen)
        status = "-"
        with socket.create_connection(("127.0.0.1", port), timeout=DEADLINE) as s:
            s.sendall(octets)
            s.shutdown(socket.SHUT_WR)
            answer = b""
            try:
                while True:
                    chunk = s.recv(65536)
                    if not chunk:
                        break
                    answer += chunk
                    if b"\r\n\r\n" in answer:
                        break
            except socket.timeout:
                pass
            if answer.startswith(b"HTTP/"):
                status = answer.split(b" ", 2)[1].decode()
        if len(Handler.seen) > before:
            method, path, version, body = Handler.seen[before]
            print("SEEN %s %s %s %s %s" % (hexed(method), hexed(path), hexed(version),
                                           body.hex() or "-", status))
        else:
            print("SEEN - - - - %s" % status)
    srv.shutdown()


if __name__ == "__main__":
    run(capture_run, client_run)
