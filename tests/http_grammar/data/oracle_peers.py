"""Peers of the HTTP grammar oracle scripts: a python3 http.server on a free loopback port in a
thread of its own, nghttpx as an HTTP/1.1 proxy in front of it, and the choice between a script's
capture run and its "client" run."""
import http.server
import os
import shutil
import subprocess
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from loopback_capture import wait_tcp_port  # noqa: E402


def start_server(handler):
    """A threading http.server with the handler on 127.0.0.1; (server, port)."""
    srv = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=srv.serve_forever, daemon=True).start()
    return srv, srv.server_address[1]


def nghttpx_path():
    return shutil.which("nghttpx") or ("/usr/sbin/nghttpx" if os.access("/usr/sbin/nghttpx", os.X_OK) else None)


def start_h1_proxy(nghttpx, front, backend, folder):
    """nghttpx on 127.0.0.1:front (HTTP/1.1, no TLS) forwarding to 127.0.0.1:backend, reading no
    system configuration; returns once the front port takes connections."""
    proxy = subprocess.Popen([nghttpx, "--frontend=127.0.0.1,%d;no-tls" % front, "--backend=127.0.0.1,%d" % backend,
                              "--workers=1", "--conf=/dev/null", "--pid-file=" + os.path.join(folder, "pid")],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_tcp_port(front)
    return proxy


def stop_proxy(proxy):
    if proxy:
        proxy.terminate()
        proxy.wait(timeout=5)


def run(capture_run, client_run):
    """The client run with "client" as the first argument, else the capture run."""
    if len(sys.argv) > 1 and sys.argv[1] == "client":
        client_run()
    else:
        capture_run()
