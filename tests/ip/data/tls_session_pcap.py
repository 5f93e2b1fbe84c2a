"""One real TLS session captured on the "lo" interface (Ethernet link type) with its key log, and
tshark's view of it with that key log.

Arguments: the work folder, a label, the s_server options, the s_client options (each one
string of words) and optionally a segment size. openssl s_server (a throwaway certificate) and
s_client -keylogfile talk on 127.0.0.1 on a free port under tcpdump; with a segment size the
client reaches the server through a relay that sends at most that many octets per TCP segment,
and the capture holds the relay's leg, where records straddle segments; each side writes known text in odd sizes, then the client
quits, which closes the session with an alert. Writes <label>.pcap and <label>.keys into the
folder and prints, one per line:
  SENT c|s <hex>            the text each side wrote
  REC <frame> c|s <opaque> <type> <version> <length> <alert level> <alert description>
                            every record as tshark shows it ('-' where absent; <opaque> is the
                            outer type of a TLS 1.3 record whose inner type tshark decrypted)
  CLEAR c|s <hex>           tshark's decrypted application data of each direction
Exits with 77 when tcpdump cannot capture here."""
import json
import os
import signal
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tls_capture import free_port, pairs, relay  # noqa: E402

work, label, server_opts, client_opts = sys.argv[1], sys.argv[2], sys.argv[3].split(), sys.argv[4].split()
segment = int(sys.argv[5]) if len(sys.argv) > 5 else 0
env = dict(os.environ, OPENSSL_CONF="/dev/null")
key, cert = os.path.join(work, "k.pem"), os.path.join(work, "c.pem")
if not os.path.exists(cert):
    subprocess.run(["timeout", "30", "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                    "-out", cert, "-days", "1", "-subj", "/CN=localhost"], env=env, check=True, capture_output=True)
pcap, keylog = os.path.join(work, label + ".pcap"), os.path.join(work, label + ".keys")
port = free_port()
dump = subprocess.Popen(["timeout", "60", "tcpdump", "-i", "lo", "-U", "-s", "0", "-w", pcap, "tcp", "port",
                         str(port)], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
if "listening" not in dump.stderr.readline():
    sys.exit(77)
srv = subprocess.Popen(["timeout", "30", "openssl", "s_server", "-accept", "127.0.0.1:%d" % port, "-naccept", "1",
                        "-cert", cert, "-key", key] + server_opts, stdin=subprocess.PIPE,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
time.sleep(0.8)
connect = port
if segment:
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    connect = listener.getsockname()[1]
    threading.Thread(target=relay, args=(listener, port, [], segment), daemon=True).start()
cli = subprocess.Popen(["timeout", "30", "openssl", "s_client", "-connect", "127.0.0.1:%d" % connect, "-keylogfile",
                        keylog] + client_opts, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env=env)
time.sleep(0.8)
sent = {"c": b"", "s": b""}
# Each text is written at once, so that it travels as one record.
for i, n in enumerate((1, 17, 333, 1001, 4099)):
    for d, p in (("c", cli), ("s", srv)):
        text = (("%s%d:" % (d, i)) * n).encode()[:n - 1] + b"\n"
        try:
            p.stdin.write(text)
            p.stdin.flush()
            sent[d] += text
            time.sleep(0.3)
        except OSError:
            pass
try:
    cli.stdin.write(b"Q\n")
    cli.stdin.flush()
    time.sleep(0.4)
    cli.stdin.close()
except OSError:
    pass
for p in (cli, srv):
    try:
        p.wait(5)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
time.sleep(0.4)
dump.send_signal(signal.SIGINT)
dump.wait(10)

for d in ("c", "s"):
    print("SENT", d, sent[d].hex())

shark = ["timeout", "120", "tshark", "-n", "-r", pcap, "-o", "tls.keylog_file:" + keylog, "-d",
         "tcp.port==%d,tls" % port]
out = subprocess.run(shark + ["-T", "json"], capture_output=True, check=True).stdout
frames = json.loads(out, object_pairs_hook=lambda kv: kv)


def get(items, name):
    for k, v in items:
        if k == name:
            return v
    return None


def records(node, found):
    items = pairs(node)
    if items is None:
        if isinstance(node, list):
            for v in node:
                records(v, found)
        return
    for k, v in items:
        if k == "tls.record" and pairs(v) is not None:
            found.append(v)
        elif pairs(v) is not None or isinstance(v, list):
            records(v, found)


for frame in frames:
    layers = get(get(frame, "_source"), "layers")
    number = get(get(layers, "frame"), "frame.number")
    sport = int(get(get(layers, "tcp"), "tcp.srcport"))
    d = "s" if sport == port else "c"
    found = []
    for k, v in layers:
        if k == "tls":
            records(v, found)
    for rec in found:
        def show(name, node=rec):
            value = get(node, name)
            return value if isinstance(value, str) else "-"
        alert = get(rec, "tls.alert_message")
        alert = alert if pairs(alert) is not None else []
        print("REC", number, d, show("tls.record.opaque_type"), show("tls.record.content_type"),
              show("tls.record.version"), show("tls.record.length"), show("tls.alert_message.level", alert),
              show("tls.alert_message.desc", alert))

follow = subprocess.run(shark + ["-q", "-z", "follow,tls,raw,0"], capture_output=True, check=True,
                        text=True).stdout
clear = {"c": "", "s": ""}
body = False
# Node 0 is the side whose data tshark met first; its lines are not indented.
first = "c"
for line in follow.splitlines():
    if line.startswith("Node 0:"):
        first = "s" if line.rsplit(":", 1)[-1].strip() == str(port) else "c"
    if line.startswith("Node 1:"):
        body = True
        continue
    if not body or not line or line.startswith("="):
        continue
    other = "s" if first == "c" else "c"
    clear[other if line.startswith("\t") else first] += line.strip()
for d in ("c", "s"):
    print("CLEAR", d, clear[d])
