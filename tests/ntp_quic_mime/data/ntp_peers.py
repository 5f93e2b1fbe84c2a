"""Live NTP peers for the NTP tests, each time-limited and on 127.0.0.1 only.

  ntp_peers.py chrony-poll DIR    chronyd on a free port, polled by a version 4 client
  ntp_peers.py mode7 DIR          a private-mode responder that answers with several items
  ntp_peers.py chrony-client PORT chronyd -Q against a server on PORT (ours); prints its output
  ntp_peers.py chrony-nts DIR     chronyd with NTS on both sides; the client's packets carry
                                  extension fields
  ntp_peers.py ntpdig DIR         in a private network namespace (unshare -rn, so port 123 is
                                  free): chronyd on port 123 polled by ntpsec's ntpdig
  ntp_peers.py ntpsec DIR         in such a namespace: ntpsec's ntpd on port 123 asked by
                                  "ntpq -c rv -c as" (control messages)

The exchanges run under tcpdump on "lo"; the capture is read back with tshark as NTP. Printed,
per captured NTP packet: a line "packet HEX" (the UDP payload), then one line per ntp.* field that
tshark shows: name, shown value, raw octets in hex, offset from the payload's start and length,
separated by tabs (a name that occurs again in the packet gets "#2", "#3", ...). Exit code 77: a tool is missing
or cannot run here (the test skips)."""
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from loopback_capture import free_port, skip, start_capture, stop_capture  # noqa: E402

DEADLINE = 20.0


class Pairs(list):
    """A JSON object as its (name, value) pairs: tshark repeats names inside one object."""


def flatten(node, out):
    if isinstance(node, Pairs):
        for k, v in node:
            if isinstance(v, (Pairs, list)) and not k.endswith("_raw"):
                flatten(v, out)
                if k.endswith("_tree"):
                    continue
            if k not in out:
                out[k] = v
            else:
                # Later occurrences (items, extension fields) as name#2, name#3, ...
                n = 2
                while f"{k}#{n}" in out:
                    n += 1
                out[f"{k}#{n}"] = v
    elif isinstance(node, list):
        for v in node:
            flatten(v, out)


def emit(packets):
    for p in packets:
        print("packet " + p["hex"])
        base = p["offset"]
        for name, shown in p["fields"].items():
            if "_raw" in name or not isinstance(shown, str):
                continue
            base_name, _, nth = name.partition("#")
            raw = p["fields"].get(base_name + "_raw" + ("#" + nth if nth else ""))
            if isinstance(raw, list) and raw and isinstance(raw[0], list):
                raw = raw[0]
            if isinstance(raw, list) and len(raw) >= 3:
                print(f"{name}\t{shown}\t{raw[0]}\t{raw[1] - base}\t{raw[2]}")
            else:
                print(f"{name}\t{shown}\t\t-1\t0")


def tshark_ntp(pcap, port):
    if not shutil.which("tshark"):
        skip("tshark is not installed")
    res = subprocess.run(["tshark", "-r", pcap, "-d", f"udp.port=={port},ntp", "-T", "json", "-x"],
                         capture_output=True, text=True, timeout=60)
    packets = []
    for pkt in json.loads(res.stdout or "[]", object_pairs_hook=Pairs):
        layers = dict(dict(pkt)["_source"])["layers"]
        layers = dict(layers)
        if "ntp" not in layers:
            continue
        fields = {}
        flatten(layers["ntp"], fields)
        raw = layers.get("ntp_raw")
        if isinstance(raw, list) and raw and isinstance(raw[0], list):
            raw = raw[0]
        packets.append({"hex": raw[0] if raw else "", "offset": raw[1] if raw else 0, "fields": fields})
    return packets


def write_chrony_conf(d, port, extra=""):
    conf = os.path.join(d, "chrony.conf")
    with open(conf, "w") as f:
        f.write(f"port {port}\nbindaddress 127.0.0.1\nallow 127.0.0.1\nlocal stratum 8\ncmdport 0\n"
                f"pidfile {d}/chronyd.pid\ndriftfile {d}/chrony.drift\n{extra}")
    return conf


def start_chronyd(d, port, extra="", user=None):
    os.chmod(d, 0o1777)  # chronyd drops its privileges before it writes the drift file
    exe = shutil.which("chronyd") or ("/usr/sbin/chronyd" if os.path.exists("/usr/sbin/chronyd") else None)
    if not exe:
        skip("chronyd is not installed")
    conf = write_chrony_conf(d, port, extra)
    log = open(os.path.join(d, "chronyd.log"), "w")
    cmd = [exe, "-d", "-x", "-f", conf] + (["-u", user] if user else [])
    return subprocess.Popen(cmd, stdout=log, stderr=subprocess.STDOUT)


def stop(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def client_request(transmit_seconds, transmit_fraction):
    first = (0 << 6) | (4 << 3) | 3
    return struct.pack("!BBbbII4sQQQII", first, 0, 6, -20, 0, 0, b"\0\0\0\0", 0, 0, 0,
                       transmit_seconds, transmit_fraction)


def chrony_poll(d):
    port = free_port()
    cap = start_capture(os.path.join(d, "ntp.pcap"), "udp", port)
    chrony = start_chronyd(d, port)
    answered = False
    try:
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.settimeout(0.25)
            end = time.time() + DEADLINE
            while time.time() < end and not answered:
                if chrony.poll() is not None:
                    skip("chronyd ended: " + open(os.path.join(d, "chronyd.log")).read())
                s.sendto(client_request(0xE91A2B3C, 0x80000000), ("127.0.0.1", port))
                try:
                    s.recvfrom(2048)
                    answered = True
                except socket.timeout:
                    pass
    finally:
        stop(chrony)
        stop_capture(cap)
    if not answered:
        skip("chronyd did not answer")
    emit((tshark_ntp(os.path.join(d, "ntp.pcap"), port)))


# A REQ_PEER_LIST answer: response, version 2, mode 7, implementation XNTPD (3), request 0,
# several items of 32 octets (an address, a port, a mode, flags, the IPv6 flag, an unused word and
# an IPv6 address).
def mode7_response(seq, items):
    body = b"".join(struct.pack("!4sHBBII16s", socket.inet_aton(f"192.0.2.{i + 1}"), 123 + i, 1 + i % 5, i, 0, 0,
                                bytes(16)) for i in range(items))
    size = len(body) // items if items else 32
    return struct.pack("!BBBBHH", 0x80 | (2 << 3) | 7, seq & 0x7F, 3, 0, items & 0x0FFF, size & 0x0FFF) + body


def mode7(d):
    port = free_port()
    cap = start_capture(os.path.join(d, "ntp.pcap"), "udp", port)
    try:
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as server, \
                socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as client:
            server.bind(("127.0.0.1", port))
            server.settimeout(5)
            client.settimeout(5)
            for seq, items in ((1, 3), (2, 5), (3, 1), (4, 0)):
                request = struct.pack("!BBBBHH", (2 << 3) | 7, seq, 3, 0, 0, 0) + bytes(40)
                client.sendto(request, ("127.0.0.1", port))
                data, peer = server.recvfrom(2048)
                server.sendto(mode7_response(data[1], items), peer)
                client.recvfrom(2048)
    finally:
        stop_capture(cap)
    emit((tshark_ntp(os.path.join(d, "ntp.pcap"), port)))


def chrony_client(port):
    exe = shutil.which("chronyd") or ("/usr/sbin/chronyd" if os.path.exists("/usr/sbin/chronyd") else None)
    if not exe:
        skip("chronyd is not installed")
    res = subprocess.run([exe, "-Q", "-t", "8", "-f", "/dev/null", "-L", "0",
                          f"server 127.0.0.1 port {port} iburst maxsamples 1"],
                         capture_output=True, text=True, timeout=30)
    sys.stdout.write(res.stdout + res.stderr)
    sys.exit(res.returncode)


def chrony_nts(d):
    if not shutil.which("certtool"):
        skip("certtool is not installed")
    with open(os.path.join(d, "cert.cfg"), "w") as f:
        f.write('cn = "localhost"\ndns_name = "localhost"\nexpiration_days = 2\ntls_www_server\n'
                'signing_key\nencryption_key\n')
    subprocess.run(["certtool", "--generate-privkey", "--key-type=ecdsa", "--outfile", f"{d}/key.pem"],
                   check=True, capture_output=True, timeout=30)
    subprocess.run(["certtool", "--generate-self-signed", "--load-privkey", f"{d}/key.pem", "--template",
                    f"{d}/cert.cfg", "--outfile", f"{d}/cert.pem"], check=True, capture_output=True, timeout=30)
    os.chmod(f"{d}/key.pem", 0o644)  # a throw-away key that chronyd reads after dropping its privileges
    port = free_port()
    ke_port = free_port()
    cap = start_capture(os.path.join(d, "ntp.pcap"), "udp", port)
    server = start_chronyd(d, port, f"ntsserverkey {d}/key.pem\nntsservercert {d}/cert.pem\n"
                                    f"ntsport {ke_port}\nntsdumpdir {d}\n")
    exe = shutil.which("chronyd") or "/usr/sbin/chronyd"
    try:
        time.sleep(1.0)
        cd = os.path.join(d, "client")
        os.makedirs(cd, exist_ok=True)
        with open(os.path.join(cd, "c.conf"), "w") as f:
            f.write(f"server localhost port {port} iburst nts ntsport {ke_port} maxsamples 1\n"
                    f"ntstrustedcerts {d}/cert.pem\nntsdumpdir {cd}\ncmdport 0\npidfile {cd}/c.pid\n")
        res = subprocess.run([exe, "-Q", "-t", "10", "-f", os.path.join(cd, "c.conf"), "-L", "0"],
                             capture_output=True, text=True, timeout=30)
        if res.returncode != 0:
            skip("the NTS exchange failed: " + (res.stdout + res.stderr).strip())
    finally:
        stop(server)
        stop_capture(cap)
    emit((tshark_ntp(os.path.join(d, "ntp.pcap"), port)))


def in_namespace(what, d, tools):
    if not shutil.which("unshare"):
        skip("unshare is not installed")
    for tool in tools:
        if not shutil.which(tool):
            skip(tool + " is not installed")
    res = subprocess.run(["unshare", "-rn", sys.executable, os.path.abspath(__file__), what, d],
                         capture_output=True, text=True, timeout=90)
    if res.returncode != 0:
        sys.stderr.write(res.stderr)
        sys.exit(77 if res.returncode == 77 or "unshare" in res.stderr else res.returncode)
    sys.stdout.write(res.stdout)


def ntpdig(d):
    in_namespace("ntpdig-inner", d, ["ntpdig"])


class PacketRecorder:
    """Frames of "lo" read from a packet socket (tcpdump cannot drop its privileges in a user
    namespace without setgroups), written as a pcap file of Ethernet frames."""

    def __init__(self):
        try:
            self.sock = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(0x0003))
            self.sock.bind(("lo", 0))
        except OSError as e:
            skip("no packet socket in the namespace: " + str(e))
        self.sock.settimeout(0.2)
        self.frames = []

    def pump(self, until, done):
        while time.time() < until:
            try:
                frame, meta = self.sock.recvfrom(65535)
                if meta[2] != socket.PACKET_OUTGOING:  # each loopback frame is seen twice
                    self.frames.append((time.time(), frame))
            except socket.timeout:
                pass
            if done():
                break

    def write(self, path):
        self.sock.close()
        with open(path, "wb") as f:
            f.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
            for t, frame in self.frames:
                f.write(struct.pack("<IIII", int(t), int((t % 1) * 1e6), len(frame), len(frame)) + frame)


def ntpsec(d):
    in_namespace("ntpsec-inner", d, ["ntpd", "ntpq"])


def ntpsec_inner(d):
    if subprocess.run(["ip", "link", "set", "lo", "up"], capture_output=True).returncode != 0:
        skip("cannot raise the loopback link in the namespace")
    os.chmod(d, 0o1777)
    conf = os.path.join(d, "ntp.conf")
    with open(conf, "w") as f:
        f.write(f"driftfile {d}/ntp.drift\nrestrict default kod limited nomodify nopeer\nrestrict 127.0.0.1\n"
                "interface listen lo\n")
    rec = PacketRecorder()
    ntpd = subprocess.Popen([shutil.which("ntpd"), "-n", "-c", conf, "-l", os.path.join(d, "ntpd.log"),
                             "-p", os.path.join(d, "ntpd.pid")], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        time.sleep(2.0)
        q = subprocess.Popen(["ntpq", "-c", "rv", "-c", "as", "127.0.0.1"], stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
        rec.pump(time.time() + 20, lambda: q.poll() is not None)
        out = q.communicate(timeout=10)[0]
        if q.returncode != 0 or "version=" not in out:
            skip("ntpq got no answer: " + out.strip())
        rec.pump(time.time() + 0.5, lambda: False)
    finally:
        stop(ntpd)
    pcap = os.path.join(d, "ntp.pcap")
    rec.write(pcap)
    emit(tshark_ntp(pcap, 123))


def ntpdig_inner(d):
    # Root of a fresh user and network namespace: the loopback link is down until raised, and
    # the user that chronyd and tcpdump switch to does not exist here.
    if subprocess.run(["ip", "link", "set", "lo", "up"], capture_output=True).returncode != 0:
        skip("cannot raise the loopback link in the namespace")
    # tcpdump cannot drop its privileges here (no setgroups in the namespace): a packet socket
    # on "lo" records the frames instead, into a pcap file of Ethernet frames.
    try:
        sniff = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(0x0003))
        sniff.bind(("lo", 0))
    except OSError as e:
        skip("no packet socket in the namespace: " + str(e))
    chrony = start_chronyd(d, 123, user="root")
    frames = []
    try:
        time.sleep(1.0)
        # ntpdig is a script of its own that a loaded machine starts slowly: the limits only bound
        # a peer that never answers (the loop ends once ntpdig has and both frames are seen).
        proc = subprocess.Popen(["ntpdig", "-t", "10", "127.0.0.1"], stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        sniff.settimeout(0.2)
        end = time.time() + 60
        while time.time() < end:
            try:
                frame, meta = sniff.recvfrom(65535)
                if meta[2] != socket.PACKET_OUTGOING:  # each loopback frame is seen twice
                    frames.append((time.time(), frame))
            except socket.timeout:
                pass
            if proc.poll() is not None and len(frames) >= 2:
                break
        out = proc.communicate(timeout=60)[0]
        if proc.returncode != 0:
            skip("ntpdig got no answer: " + out.strip())
    finally:
        stop(chrony)
        sniff.close()
    pcap = os.path.join(d, "ntp.pcap")
    with open(pcap, "wb") as f:
        f.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
        for t, frame in frames:
            f.write(struct.pack("<IIII", int(t), int((t % 1) * 1e6), len(frame), len(frame)) + frame)
    emit(tshark_ntp(pcap, 123))


if __name__ == "__main__":
    what = sys.argv[1]
    if what == "chrony-poll":
        chrony_poll(sys.argv[2])
    elif what == "mode7":
        mode7(sys.argv[2])
    elif what == "chrony-client":
        chrony_client(int(sys.argv[2]))
    elif what == "chrony-nts":
        chrony_nts(sys.argv[2])
    elif what == "ntpdig":
        ntpdig(sys.argv[2])
    elif what == "ntpdig-inner":
        ntpdig_inner(sys.argv[2])
    elif what == "ntpsec":
        ntpsec(sys.argv[2])
    elif what == "ntpsec-inner":
        ntpsec_inner(sys.argv[2])
    else:
        sys.exit(2)
