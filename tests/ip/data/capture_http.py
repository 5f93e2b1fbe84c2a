"""Captures on the "lo" interface (Ethernet link type) into http.pcap in the folder given as the
only argument: curl fetching a 300 kB file from python3 -m http.server on 127.0.0.1, both on a free
port, time-limited. Exits with 77 when tcpdump cannot capture or curl is missing."""
import os
import shutil
import signal
import socket
import subprocess
import sys
import time

out = sys.argv[1]
if shutil.which("curl") is None or shutil.which("tcpdump") is None:
    sys.exit(77)
with socket.socket() as s:
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
root = os.path.join(out, "www")
os.makedirs(root, exist_ok=True)
with open(os.path.join(root, "big.bin"), "wb") as f:
    f.write(bytes((i * 31 + 7) % 251 for i in range(300000)))
server = subprocess.Popen(["/usr/bin/python3", "-m", "http.server", str(port), "--bind", "127.0.0.1"], cwd=root,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
deadline = time.time() + 10
while time.time() < deadline:
    with socket.socket() as probe:
        if probe.connect_ex(("127.0.0.1", port)) == 0:
            break
    time.sleep(0.1)
dump = subprocess.Popen(["tcpdump", "-i", "lo", "-U", "-s", "0", "-B", "8192", "-w", os.path.join(out, "http.pcap"), "tcp", "port",
                         str(port)], stderr=subprocess.PIPE, text=True)
try:
    if "listening" not in dump.stderr.readline():
        sys.exit(77)
    time.sleep(0.2)
    rc = subprocess.run(["curl", "-s", "-o", os.devnull, "--max-time", "20", f"http://127.0.0.1:{port}/big.bin"],
                        timeout=30).returncode
    time.sleep(1.0)
finally:
    dump.send_signal(signal.SIGINT)
    dump.wait(timeout=10)
    server.terminate()
    server.wait(timeout=10)
sys.exit(0 if rc == 0 else 1)
