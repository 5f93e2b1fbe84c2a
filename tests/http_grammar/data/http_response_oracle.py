"""HTTP/1.1 responses of real servers on loopback and what tshark reads in them.

A python3 http.server handler answers one request per connection with send_error(code) or with
send_response(code) and a short body, for every code python3 knows and for 299 and 599; nghttpx,
in front of the same server (HTTP/1.1 on both sides), answers some of them too. tcpdump captures
both ports; each response's octets (the server's direction of its connection) are printed with
tshark's reading of its status line:
  RESP <hex of the response> <http.response.code> <hex of http.response.phrase> <source>
Run with "client" as the first argument, it reads lines "<hex of a response>" from standard input
instead, serves each on a loopback socket to python3 http.client and prints
  READ <status> <hex of the reason> <hex of "name: value" lines joined by LF> <hex of the body>
(or "READ ERROR <text>"). Exit status 77: a tool is missing or cannot run here.
"""
import http
import http.client
import http.server
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from loopback_capture import free_port, skip, start_capture, stop_capture, tcp_stream_segments  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from oracle_peers import nghttpx_path, run, start_h1_proxy, start_server, stop_proxy  # noqa: E402

DEADLINE = 10.0
EXTRA_CODES = [299, 599]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def do_GET(self):
        _, kind, code = self.path.split("/")
        code = int(code)
        if kind == "error":
            self.send_error(code)
            return
        self.send_response(code)
        body = b"" if code < 200 or code in (204, 205, 304) else b"answer %d\n" % code
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        if code >= 200 and code not in (204, 205, 304):
            self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.send_header("X-Code", str(code))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True


def ask(port, path):
    """One request on its own connection; the answer is read to the connection's end."""
    with socket.create_connection(("127.0.0.1", port), timeout=DEADLINE) as s:
        s.sendall(b"GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n" % path.encode())
        s.settimeout(2.0)
        try:
            while s.recv(65536):
                pass
        except socket.timeout:
            pass


def responses_by_client_port(pcap, server_port):
    out = {}
    # Each octet once, as the receiver's TCP delivers it (a loaded machine retransmits).
    for _, sport, dport, payload in tcp_stream_segments(pcap)[0]:
        if sport == server_port:
            out[dport] = out.get(dport, b"") + payload
    return out


def shark_status(pcap, server_port):
    """{client port: [(code, phrase)]} as tshark reads the responses."""
    shark = subprocess.run(["tshark", "-r", pcap, "-d", "tcp.port==%d,http" % server_port, "-Y", "http.response",
                            "-T", "fields", "-E", "separator=|", "-e", "tcp.dstport", "-e", "http.response.code",
                            "-e", "http.response.phrase"], capture_output=True, timeout=60)
    if shark.returncode != 0:
        skip("tshark cannot read the capture: " + shark.stderr.decode(errors="replace").strip())
    out = {}
    for line in shark.stdout.decode("latin-1").splitlines():
        port, code, phrase = (line.split("|", 2) + ["", ""])[:3]
        out.setdefault(int(port), []).append((code.split(",")[0], phrase.split(",")[0]))
    return out


def capture_run():
    for tool in ("tshark", "tcpdump"):
        if not shutil.which(tool):
            skip(tool + " is not installed")
    folder = tempfile.mkdtemp()
    srv, port = start_server(Handler)
    codes = sorted({int(s) for s in http.HTTPStatus} | set(EXTRA_CODES))
    pcap = os.path.join(folder, "direct.pcap")
    cap = start_capture(pcap, "tcp", port)
    nghttpx = nghttpx_path()
    front = free_port(socket.SOCK_STREAM)
    front_pcap = os.path.join(folder, "front.pcap")
    proxy = None
    front_cap = None
    try:
        for code in codes:
            ask(port, "/error/%d" % code)
            ask(port, "/response/%d" % code)
        if nghttpx:
            front_cap = start_capture(front_pcap, "tcp", front)
            proxy = start_h1_proxy(nghttpx, front, port, folder)
            for code in (200, 201, 204, 301, 304, 404, 418, 299, 503, 599):
                ask(front, "/response/%d" % code)
                ask(front, "/error/%d" % code)
    finally:
        stop_capture(cap)
        if front_cap:
            stop_capture(front_cap)
        stop_proxy(proxy)
        srv.shutdown()
    for capture, at, source in ((pcap, port, "python3"), (front_pcap, front, "nghttpx")):
        if source == "nghttpx" and not front_cap:
            continue
        octets = responses_by_client_port(capture, at)
        status = shark_status(capture, at)
        for client in sorted(octets):
            seen = status.get(client, [])
            data = octets[client]
            # A 1xx answer before the final one is its own message.
            while data and seen:
                end = data.find(b"\r\n\r\n") + 4
                code, phrase = seen.pop(0)
                head = data[:end]
                length = 0
                for line in head.split(b"\r\n"):
                    if line.lower().startswith(b"content-length:"):
                        length = int(line.split(b":", 1)[1])
                one, data = data[:end + length], data[end + length:]
                print("RESP %s %s %s %s" % (one.hex(), code, phrase.encode("latin-1").hex() or "-", source))
    shutil.rmtree(folder)


def client_run():
    for line in sys.stdin:
        octets = bytes.fromhex(line.strip())
        listener = socket.create_server(("127.0.0.1", 0))
        listener.settimeout(DEADLINE)

        def serve():
            conn, _ = listener.accept()
            with conn:
                conn.recv(65536)
                conn.sendall(octets)

        t = threading.Thread(target=serve, daemon=True)
        t.start()
        try:
            c = http.client.HTTPConnection("127.0.0.1", listener.getsockname()[1], timeout=DEADLINE)
            c.request("GET", "/")
            r = c.getresponse()
            body = r.read()
            headers = "\n".join("%s: %s" % (k, v) for k, v in r.getheaders())
            print("READ %d %s %s %s" % (r.status, r.reason.encode("latin-1").hex() or "-",
                                        headers.encode("latin-1").hex() or "-", body.hex() or "-"))
            c.close()
        except Exception as e:  # the reader's own verdict is the result
            print("READ ERROR %s" % str(e).replace("\n", " "))
        t.join(DEADLINE)
        listener.close()


if __name__ == "__main__":
    run(capture_run, client_run)
