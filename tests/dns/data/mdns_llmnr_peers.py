"""Real mDNS and LLMNR traffic for the DNS tests, each in a network namespace of its own with only
"lo" (up, multicast on, 224.0.0.0/4 routed to it), captured there by tcpdump.

  mdns_llmnr_peers.py mdns DIR    avahi-daemon without D-Bus, from a private configuration, with a
                                  static service "My Printer" _ipp._tcp 631 (a services folder
                                  bind-mounted in a private mount namespace; the real /etc is
                                  never written): its probes and announcements, and its answers to
                                  legacy unicast queries sent to 224.0.0.251:5353 (PTR of the
                                  service type, SRV and TXT of the instance, A of the host, the
                                  service type enumeration), and a query with the QU bit
                                  from port 5353.
  mdns_llmnr_peers.py llmnr DIR   an LLMNR responder on UDP 5355 (a plain socket joined to
                                  224.0.0.252) that answers A, AAAA and PTR queries for its name,
                                  asked by a querier that sends to the group.

Output per captured message, as dns_oracle.py gives it: "MSG <mDNS|LLMNR> udp HEX", then "T key
values" (what tshark -T json reads) and "P key values" (what dnspython from_wire reads), "END".
Every step is time-limited. Exit status 77: a tool is missing or cannot run here (the test skips)."""
import json
import logging
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
sys.path.insert(0, HERE)
from loopback_capture import skip, stop_capture  # noqa: E402

DEADLINE = 20.0
INSIDE = "MARLOWIN_PEERS_NAMESPACE"

logging.getLogger("scapy.runtime").setLevel(logging.ERROR)  # no address on "lo" before it is up

try:
    import dns.message
    import dns.name
    import dns.rrset
    from scapy.all import UDP, rdpcap
except ImportError:
    skip("dnspython or scapy is missing")

from dns_oracle import SHARK_KEYS, num, python_view, shark_messages, tshark  # noqa: E402


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=DEADLINE, **kw)


def enter_namespace():
    """Runs this script again in a new network and mount namespace; answers its exit status."""
    if not shutil.which("unshare") or not shutil.which("ip"):
        skip("unshare or ip is not installed")
    env = dict(os.environ, **{INSIDE: "1"})
    script = [sys.executable, os.path.abspath(__file__)] + sys.argv[1:]
    # As root a plain namespace keeps tcpdump's and avahi's privileges; otherwise map the user to root.
    for prefix in (["unshare", "-n", "-m", "--propagation", "private"],
                   ["unshare", "-r", "-n", "-m", "--propagation", "private"]):
        probe = subprocess.run(prefix + ["true"], capture_output=True, timeout=DEADLINE)
        if probe.returncode == 0:
            # A process group of its own: when the time runs out, the daemon and tcpdump in the
            # namespace end with the script.
            proc = subprocess.Popen(prefix + script, env=env, start_new_session=True)
            try:
                return proc.wait(timeout=120)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
                print("the peers did not finish in time", file=sys.stderr)
                return 1
    skip("no network namespace can be made here")


def setup_loopback():
    for cmd in (["ip", "link", "set", "lo", "up"], ["ip", "link", "set", "lo", "multicast", "on"],
                ["ip", "route", "add", "224.0.0.0/4", "dev", "lo"]):
        res = run(cmd)
        if res.returncode != 0:
            skip("%s failed: %s" % (" ".join(cmd), res.stderr.strip()))


def capture(out, port):
    if not shutil.which("tcpdump"):
        skip("tcpdump is not installed")
    proc = subprocess.Popen(["tcpdump", "-i", "lo", "-U", "--immediate-mode", "-n", "-w", out, "udp", "and", "port",
                             str(port)], stderr=subprocess.PIPE, text=True)
    line = proc.stderr.readline()
    if "listening" not in line:
        proc.kill()
        proc.wait()
        skip("tcpdump cannot capture here: " + line.strip())
    time.sleep(0.5)
    return proc


def shark_srv_and_lengths(pcap, frames):
    """tshark shows the owner name of an SRV record as service, protocol and name instead of
    dns.resp.name: puts the whole owner name back in its place among the record names. Adds the
    RDLENGTH of every record ("rdlength", dns.resp.len)."""
    args = ["-r", pcap, "-T", "json", "-Y", "dns or mdns or llmnr"]
    for field in ("dns.resp.type", "dns.srv.service", "dns.srv.proto", "dns.srv.name", "dns.resp.len"):
        args += ["-e", field]
    for k, frame in enumerate(json.loads(tshark(args) or "[]")):
        layers = frame["_source"]["layers"]
        owners = [".".join(parts) for parts in zip(layers.get("dns.srv.service", []), layers.get("dns.srv.proto", []),
                                                   layers.get("dns.srv.name", []))]
        names, rest = [], list(frames[k]["rname"])
        for rtype in layers.get("dns.resp.type", []):
            names.append(owners.pop(0) if int(rtype, 0) == 33 and owners else rest.pop(0) if rest else "?")
        frames[k]["rname"] = names
        frames[k]["rdlength"] = [num(v) for v in layers.get("dns.resp.len", [])]
    return frames


def messages(pcap, port):
    """The UDP payloads of the capture, in order, that tshark reads as DNS; checks that tshark
    reads as many."""
    payloads = [bytes(p[UDP].payload) for p in rdpcap(pcap) if p.haslayer(UDP) and bytes(p[UDP].payload)]
    shark = shark_srv_and_lengths(pcap, shark_messages(pcap, []))
    if len(shark) != len(payloads):
        print("tshark reads %d DNS messages of %d datagrams" % (len(shark), len(payloads)), file=sys.stderr)
        sys.exit(1)
    return list(zip(payloads, shark))


def emit(pco, wire, shark, py):
    """As dns_oracle.py's emit, with tshark's RDLENGTH of every record."""
    print("MSG %s udp %s" % (pco, wire.hex()))
    for k in [k for k, _ in SHARK_KEYS] + ["rdlength"]:
        if shark.get(k):
            print("T %s %s" % (k, "|".join(shark[k])))
        if py.get(k):
            print("P %s %s" % (k, "|".join(py[k])))
    print("END")


def query_socket(group):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton("127.0.0.1"))
    s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 255 if group == "224.0.0.251" else 1)
    s.settimeout(3.0)
    return s


def ask(s, group, port, name, rdtype):
    """Sends a query to the group; answers the first reply (None when none comes in time)."""
    q = dns.message.make_query(name, rdtype, use_edns=False)
    q.flags = 0
    s.sendto(q.to_wire(), (group, port))
    end = time.time() + 3.0
    while time.time() < end:
        try:
            data, _ = s.recvfrom(9000)
        except socket.timeout:
            return None
        if len(data) >= 2 and struct.unpack("!H", data[:2])[0] == q.id:
            return data
    return None


# mDNS: avahi-daemon.

AVAHI_CONF = """[server]
host-name=labhost
domain-name=local
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
enable-dbus=no
ratelimit-interval-usec=0
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
"""

PRINTER = """<?xml version="1.0" standalone='no'?>
<!DOCTYPE service-group SYSTEM "avahi-service.dtd">
<service-group>
  <name>My Printer</name>
  <service>
    <type>_ipp._tcp</type>
    <port>631</port>
    <txt-record>txtvers=1</txt-record>
    <txt-record>rp=printers/lab</txt-record>
  </service>
</service-group>
"""


def qu_query():
    """A full mDNS query from port 5353 (beside avahi, which shares the port) with the QU bit: avahi
    answers it by unicast or, when the record is due, by multicast."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
    try:
        s.bind(("127.0.0.1", 5353))
    except OSError:
        s.close()
        return  # the port cannot be shared here: only legacy unicast queries
    s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton("127.0.0.1"))
    s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 255)
    q = dns.message.make_query("labhost.local.", "A", use_edns=False)
    q.id = 0
    q.flags = 0
    wire = bytearray(q.to_wire())
    wire[-2] |= 0x80  # QU
    s.sendto(bytes(wire), ("224.0.0.251", 5353))
    s.close()


def cmd_mdns(folder):
    daemon = shutil.which("avahi-daemon") or ("/usr/sbin/avahi-daemon" if os.path.exists("/usr/sbin/avahi-daemon")
                                              else None)
    if not daemon:
        skip("avahi-daemon is not installed")
    if not os.path.isdir("/etc/avahi/services"):
        skip("/etc/avahi/services is missing")
    setup_loopback()
    services = os.path.join(folder, "services")
    rundir = os.path.join(folder, "run")
    os.makedirs(services, exist_ok=True)
    os.makedirs(rundir, exist_ok=True)
    with open(os.path.join(services, "printer.service"), "w") as f:
        f.write(PRINTER)
    conf = os.path.join(folder, "avahi-daemon.conf")
    with open(conf, "w") as f:
        f.write(AVAHI_CONF)
    # Only in this mount namespace: avahi reads its static services, and keeps its pid file and
    # socket folder, in folders of the test.
    for src, dst in ((services, "/etc/avahi/services"), (rundir, "/run")):
        res = run(["mount", "--bind", src, dst])
        if res.returncode != 0:
            skip("mount --bind %s failed: %s" % (dst, res.stderr.strip()))
    pcap = os.path.join(folder, "mdns.pcap")
    cap = capture(pcap, 5353)
    log = open(os.path.join(folder, "avahi.log"), "w")
    avahi = subprocess.Popen([daemon, "-f", conf, "--no-chroot", "--no-drop-root", "--no-rlimits", "--no-proc-title"],
                             stdout=log, stderr=subprocess.STDOUT)
    answers = 0
    try:
        # Probing and announcing take about two seconds; wait until the service answers.
        s = query_socket("224.0.0.251")
        end = time.time() + DEADLINE
        while time.time() < end and avahi.poll() is None:
            if ask(s, "224.0.0.251", 5353, "My Printer._ipp._tcp.local.", "SRV"):
                answers += 1
                break
            time.sleep(0.5)
        if avahi.poll() is not None:
            log.flush()
            skip("avahi-daemon cannot run here: " + open(log.name).read().strip()[-300:])
        for name, rdtype in (("_ipp._tcp.local.", "PTR"), ("My Printer._ipp._tcp.local.", "TXT"),
                             ("labhost.local.", "A"), ("_services._dns-sd._udp.local.", "PTR")):
            answers += ask(s, "224.0.0.251", 5353, name, rdtype) is not None
        s.close()
        qu_query()
        time.sleep(1.0)
    finally:
        avahi.terminate()
        try:
            avahi.wait(timeout=5)
        except subprocess.TimeoutExpired:
            avahi.kill()
            avahi.wait()
        stop_capture(cap)
        log.close()
    if answers < 5:
        print("avahi-daemon answered %d of 5 queries" % answers, file=sys.stderr)
        sys.exit(1)
    for wire, shark in messages(pcap, 5353):
        emit("mDNS", wire, shark, python_view(wire, mdns=True))


# LLMNR: a plain-socket responder.

def llmnr_responder(sock, stop_at):
    """Answers queries for "labhost" (A, AAAA) and its reverse name (PTR) until the time runs out
    or a query for "stop." comes."""
    own = dns.name.from_text("labhost.")
    records = {
        (own, "A"): "127.0.0.1",
        (own, "AAAA"): "::1",
        (dns.name.from_text("1.0.0.127.in-addr.arpa."), "PTR"): "labhost.",
    }
    while time.time() < stop_at:
        try:
            data, peer = sock.recvfrom(9000)
        except socket.timeout:
            continue
        try:
            q = dns.message.from_wire(data)
        except dns.exception.DNSException:
            continue
        if q.flags & 0x8000 or len(q.question) != 1:
            continue
        question = q.question[0]
        if question.name == dns.name.from_text("stop."):
            return
        text = records.get((question.name, dns.rdatatype.to_text(question.rdtype)))
        if text is None:
            continue  # not ours: an LLMNR responder stays silent
        r = dns.message.make_response(q)
        r.flags = 0x8000  # QR; C, TC and T clear
        r.answer.append(dns.rrset.from_text(question.name, 30, "IN", question.rdtype, text))
        sock.sendto(r.to_wire(), peer)


def cmd_llmnr(folder):
    setup_loopback()
    pcap = os.path.join(folder, "llmnr.pcap")
    cap = capture(pcap, 5355)
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("0.0.0.0", 5355))
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                    socket.inet_aton("224.0.0.252") + socket.inet_aton("127.0.0.1"))
    sock.settimeout(0.2)
    pid = os.fork()
    if pid == 0:
        try:
            llmnr_responder(sock, time.time() + DEADLINE)
        finally:
            os._exit(0)
    sock.close()
    answers = 0
    try:
        s = query_socket("224.0.0.252")
        time.sleep(0.3)
        for name, rdtype in (("labhost.", "A"), ("labhost.", "AAAA"), ("1.0.0.127.in-addr.arpa.", "PTR")):
            answers += ask(s, "224.0.0.252", 5355, name, rdtype) is not None
        ask(s, "224.0.0.252", 5355, "elsewhere.", "A")  # nobody answers
        s.sendto(dns.message.make_query("stop.", "A", use_edns=False).to_wire(), ("127.0.0.1", 5355))
        s.close()
    finally:
        end = time.time() + 5
        while os.waitpid(pid, os.WNOHANG) == (0, 0):
            if time.time() > end:
                os.kill(pid, 9)
                os.waitpid(pid, 0)
                break
            time.sleep(0.1)
        stop_capture(cap)
    if answers < 3:
        print("the LLMNR responder answered %d of 3 queries" % answers, file=sys.stderr)
        sys.exit(1)
    for wire, shark in messages(pcap, 5355):
        if dns.message.from_wire(wire).question[0].name == dns.name.from_text("stop."):
            continue  # the responder's stop signal
        emit("LLMNR", wire, shark, python_view(wire))


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("mdns", "llmnr"):
        skip("usage: mdns_llmnr_peers.py mdns|llmnr DIR")
    if not os.environ.get(INSIDE):
        sys.exit(enter_namespace())
    {"mdns": cmd_mdns, "llmnr": cmd_llmnr}[sys.argv[1]](sys.argv[2])


if __name__ == "__main__":
    main()
