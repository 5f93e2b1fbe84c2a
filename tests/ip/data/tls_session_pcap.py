"""One real TLS session captured on the "lo" interface (Ethernet link type) with its key log, and
tshark's view of it with that key log.

Arguments: the work folder, a label, the s_server options, the s_client options (each one
string of words), optionally a segment size and optionally a comma-separated list of actions.
openssl s_server (a throwaway certificate) and s_client -keylogfile talk on 127.0.0.1 on a free
port under tcpdump; with a segment size the client reaches the server through a relay that sends
at most that many octets per TCP segment, and the capture holds the relay's leg, where records
straddle segments; each side writes known text in odd sizes, then the client quits, which closes
the session with an alert. Actions:
  cK, ck, sK, sk            after the next round of text, the client (c) or the server (s) asks
                            for a TLS 1.3 key update with (K) or without (k) update_requested
  resume                    the client saves the session (-sess_out) and a second client
                            connection resumes it (-sess_in), writing text again
  eap                       the session's TCP payloads are carried as EAP-TLS messages instead
                            (an EAPOL capture: a start from the authenticator, then one EAP-TLS
                            Response per client segment and one Request per server segment)
Writes <label>.pcap and <label>.keys into the folder and prints, one per line:
  SENT c|s <hex>            the text each side wrote
  REC <frame> c|s <opaque> <type> <version> <length> <alert level> <alert description>
      <handshake types> <data>
                            every record as tshark shows it ('-' where absent; <opaque> is the
                            outer type of a TLS 1.3 record whose inner type tshark decrypted;
                            the types of the handshake messages that tshark read in the record,
                            comma-separated; the application data it decrypted, in hex)
  CLEAR c|s <hex>           tshark's decrypted application data of each direction
  REUSED <n>                how many client connections resumed a session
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
actions = [a for a in (sys.argv[6] if len(sys.argv) > 6 else "").split(",") if a]
updates = [a for a in actions if a in ("cK", "ck", "sK", "sk")]
resume = "resume" in actions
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
srv = subprocess.Popen(["timeout", "40", "openssl", "s_server", "-accept", "127.0.0.1:%d" % port, "-naccept",
                        "2" if resume else "1", "-cert", cert, "-key", key] + server_opts, stdin=subprocess.PIPE,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
time.sleep(0.8)
sent = {"c": b"", "s": b""}
session = os.path.join(work, label + ".session")
reused = 0


def write(p, d, text):
    try:
        p.stdin.write(text)
        p.stdin.flush()
        if d:
            sent[d] += text
        time.sleep(0.3)
    except OSError:
        pass


def connect_client(extra, sizes, steps):
    """One client connection: text in the sizes from both sides, the key updates after the
    rounds, then the client quits."""
    global reused
    connect = port
    if segment:
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        connect = listener.getsockname()[1]
        threading.Thread(target=relay, args=(listener, port, [], segment), daemon=True).start()
    cli = subprocess.Popen(["timeout", "30", "openssl", "s_client", "-connect", "127.0.0.1:%d" % connect,
                            "-keylogfile", keylog] + client_opts + extra, stdin=subprocess.PIPE,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    time.sleep(0.8)
    steps = list(steps)
    # Each text is written at once, so that it travels as one record.
    for i, n in enumerate(sizes):
        for d, p in (("c", cli), ("s", srv)):
            write(p, d, (("%s%d:" % (d, i)) * n).encode()[:n - 1] + b"\n")
        if steps:
            step = steps.pop(0)
            write(cli if step[0] == "c" else srv, None, step[1:].encode() + b"\n")
    write(cli, None, b"Q\n")
    try:
        out = cli.communicate(timeout=60)[0]
    except (subprocess.TimeoutExpired, OSError, ValueError):
        cli.kill()
        out = cli.stdout.read() if cli.stdout else b""
        cli.wait()
    if b"Reused," in out:
        reused += 1


sizes = (1, 17, 333, 1001, 4099)
if resume:
    connect_client(["-sess_out", session], sizes, updates)
    connect_client(["-sess_in", session], sizes[:3], [])
else:
    connect_client([], sizes, updates)
try:
    srv.stdin.close()
except OSError:
    pass
try:
    srv.wait(5)
except subprocess.TimeoutExpired:
    srv.kill()
    srv.wait()
time.sleep(0.4)
dump.send_signal(signal.SIGINT)
dump.wait(10)

AP, STA = "00:11:22:33:44:55", "66:77:88:99:aa:bb"
if "eap" in actions:
    from scapy.all import Ether, IP, TCP, rdpcap, wrpcap
    from scapy.layers.eap import EAPOL, EAP_TLS
    tcp_pcap = os.path.join(work, label + "-tcp.pcap")
    os.replace(pcap, tcp_pcap)
    eap = [Ether(src=AP, dst=STA) / EAPOL(version=2, type=0) / EAP_TLS(code=1, id=0, S=1)]
    for pkt in rdpcap(tcp_pcap):
        if TCP not in pkt or IP not in pkt or not bytes(pkt[TCP].payload):
            continue
        client = pkt[TCP].dport == port
        eap.append(Ether(src=STA if client else AP, dst=AP if client else STA) / EAPOL(version=2, type=0) /
                   EAP_TLS(code=2 if client else 1, id=len(eap) & 0xFF, tls_data=bytes(pkt[TCP].payload)))
    wrpcap(pcap, eap)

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


def field_values(node, found, name="tls.handshake.type"):
    """The values of the fields of that name in the node, in order."""
    items = pairs(node)
    if items is None:
        if isinstance(node, list):
            for v in node:
                field_values(v, found, name)
        return
    for k, v in items:
        if k == name and isinstance(v, str):
            found.append(v)
        elif pairs(v) is not None or isinstance(v, list):
            field_values(v, found, name)


clear = {"c": "", "s": ""}
for frame in frames:
    layers = get(get(frame, "_source"), "layers")
    number = get(get(layers, "frame"), "frame.number")
    tcp = get(layers, "tcp")
    if tcp is not None:
        d = "s" if int(get(tcp, "tcp.srcport")) == port else "c"
    else:
        d = "c" if get(get(layers, "eth"), "eth.src") == STA else "s"
    # The records wherever TLS sits (over TCP, inside EAP).
    found = []
    records(layers, found)
    # The application data that tshark decrypted, in the order of the frame's records.
    data = []
    field_values(layers, data, "data.data")
    data = [x.replace(":", "") for x in data]
    # tshark shows no data for a record that decrypts to nothing (TLS 1.0 CBC senders put an empty
    # record in front of each one with data): the data goes to the frame's last records.
    apps = [r for r in found if get(r, "tls.record.content_type") == "23" and get(r, "tls.app_data") is not None]
    with_data = apps[len(apps) - len(data):] if len(data) <= len(apps) else apps
    for rec in found:
        def show(name, node=rec):
            value = get(node, name)
            return value if isinstance(value, str) else "-"
        alert = get(rec, "tls.alert_message")
        alert = alert if pairs(alert) is not None else []
        types = []
        field_values([v for k, v in rec if k == "tls.handshake"], types)
        app = "-"
        inner = show("tls.record.content_type")
        if any(rec is r for r in with_data) and data:
            app = data.pop(0)
            clear[d] += app
        print("REC", number, d, show("tls.record.opaque_type"), inner, show("tls.record.version"),
              show("tls.record.length"), show("tls.alert_message.level", alert), show("tls.alert_message.desc", alert),
              ",".join(types) or "-", app)

for d in ("c", "s"):
    print("CLEAR", d, clear[d])
print("REUSED", reused)
