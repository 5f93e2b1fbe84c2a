"""Independent views of DNS traffic for the DNS tests: messages made with dnspython or crafted
with struct, live exchanges on 127.0.0.1 (dig, a dnspython server, hand-made DSO sessions) under
tcpdump, and what tshark reads from the same bytes. Every live peer listens on 127.0.0.1 only and
every step is time-limited.

  dns_oracle.py tcp-stream DIR   dig +tcp +keepopen with several queries, and a hand client that
                                 splits one query over three segments and sends two in one
                                 segment, against a dnspython TCP server. Per connection and
                                 direction: "STREAM <c2s|s2c> <port> HEX" (the bytes of the
                                 stream) and "IDS <c2s|s2c> <port> id..." (the DNS ids that tshark
                                 finds with TCP reassembly, in order).
  dns_oracle.py bitmaps DIR      NSEC and NSEC3 records made by dnspython: "BITMAP <type> HEX"
                                 (the type bit maps field), "TYPES name..." (dnspython) and
                                 "TSHARK name..." (tshark -V "RR type in bit map" lines).
  dns_oracle.py tsig DIR         responses with the TSIG errors BADSIG, BADKEY and BADTIME made by
                                 dnspython: "TSIG <error> HEX" (the TSIG RDATA) and
                                 "TSHARK <error>" (dns.tsig.error).
  dns_oracle.py update DIR       a dynamic update that deletes an RRset: "UPDATE HEX" and
                                 "TSHARKLEN <n>" (the RDLENGTH that tshark reads).
  dns_oracle.py a6 DIR           A6 records crafted with struct for prefix lengths 0, 1, 64, 120,
                                 127, 128: "A6 <prefix> <rdata hex> <tshark prefix len>
                                 <tshark suffix as 16 octets hex>".
  dns_oracle.py dso DIR          a DSO session over TCP: keepalive with an encryption-padding TLV,
                                 its response, a retry delay, a SUBSCRIBE with additional TLVs, its
                                 header-only response and a PUSH split over two segments.
                                 "STREAM <c2s|s2c> HEX" and, per DSO message that tshark reads,
                                 "DSO <c2s|s2c> <id> <type>:<length>,..." (dns.dso.tlv.*).
  dns_oracle.py dnsmasq DIR      dnsmasq with a local zone on a free port, asked by dig over UDP,
                                 over TCP, over one TCP connection with several queries, without
                                 recursion, for a missing name and with a small buffer (truncated);
                                 the exchange captured by tcpdump.
  dns_oracle.py crafted DIR      DNS, mDNS and LLMNR messages made by dnspython (compressed names,
                                 the mDNS QU and cache-flush bits, the LLMNR C and T flags).
                                 For both: per message "MSG <DNS|mDNS|LLMNR> <udp|tcp> HEX" (the
                                 message, over TCP with its length), then "T key values" (what tshark
                                 reads) and "P key values" (what dnspython reads), values joined
                                 with "|", and "END".
  dns_oracle.py read DIR PCO HEX  what tshark reads from one message of ours (UDP, the PCO's port):
                                 "T key values" lines as above.

Exit status 77: a tool is missing or cannot run here (the test skips)."""
import ipaddress
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from loopback_capture import free_port, skip, start_capture, stop_capture  # noqa: E402

DEADLINE = 20.0

try:
    import dns.message
    import dns.name
    import dns.rdata
    import dns.rdataclass
    import dns.rdatatype
    import dns.rrset
    import dns.tsig
    import dns.tsigkeyring
    import dns.update
    from scapy.all import IP, UDP, Raw, wrpcap
except ImportError:
    print("dnspython or scapy is missing", file=sys.stderr)
    sys.exit(77)


if not shutil.which("tshark"):
    skip("tshark is not installed")

KEYRING = dns.tsigkeyring.from_text({"key.example.": "c2VjcmV0c2VjcmV0c2VjcmV0"})


def dns_messages_in_capture(pcap):
    """The DNS messages of a capture in capture order, as (form, data): each UDP payload, and each
    length-prefixed message of a TCP stream (with its length) once the stream holds it whole."""
    from scapy.all import rdpcap, TCP as STCP, UDP as SUDP
    messages = []
    streams = {}
    for pkt in rdpcap(pcap):
        if pkt.haslayer(SUDP) and bytes(pkt[SUDP].payload):
            messages.append(("udp", bytes(pkt[SUDP].payload)))
        elif pkt.haslayer(STCP) and bytes(pkt[STCP].payload):
            key = (pkt[STCP].sport, pkt[STCP].dport)
            buf = streams.get(key, b"") + bytes(pkt[STCP].payload)
            while len(buf) >= 2 and len(buf) >= 2 + struct.unpack("!H", buf[:2])[0]:
                n = struct.unpack("!H", buf[:2])[0]
                messages.append(("tcp", buf[:2 + n]))
                buf = buf[2 + n:]
            streams[key] = buf
    return messages


def tshark(args):
    res = subprocess.run(["tshark"] + args, capture_output=True, timeout=60, text=True)
    if res.returncode != 0:
        skip("tshark failed: " + res.stderr.strip())
    return res.stdout


def udp_pcap(path, payloads):
    packets = [IP(src="127.0.0.1", dst="127.0.0.1") / UDP(sport=40000 + i, dport=53) / Raw(p)
               for i, p in enumerate(payloads)]
    wrpcap(path, packets)


def skip_name(wire, off):
    while True:
        n = wire[off]
        if n == 0:
            return off + 1
        if n & 0xC0 == 0xC0:
            return off + 2
        off += 1 + n


def records(wire):
    """(type, rdata offset, rdlength) of every record of a message."""
    qd, an, ns, ar = struct.unpack("!HHHH", wire[4:12])
    off = 12
    for _ in range(qd):
        off = skip_name(wire, off) + 4
    out = []
    for _ in range(an + ns + ar):
        off = skip_name(wire, off)
        rtype, _, _, rdlen = struct.unpack("!HHIH", wire[off:off + 10])
        out.append((rtype, off + 10, rdlen))
        off += 10 + rdlen
    return out


# DNS over TCP: dig and a hand client against a dnspython server.

class Server:
    """A DNS server on TCP that answers every query with an A record, and keeps the bytes of
    every connection in both directions."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.sock.settimeout(DEADLINE)
        self.port = self.sock.getsockname()[1]
        self.conns = []  # [client port, received, sent]
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while True:
            try:
                conn, peer = self.sock.accept()
            except OSError:
                return
            threading.Thread(target=self.serve, args=(conn, peer[1]), daemon=True).start()

    def serve(self, conn, port):
        entry = [port, b"", b""]
        self.conns.append(entry)
        conn.settimeout(DEADLINE)
        buf = b""
        try:
            while True:
                data = conn.recv(65536)
                if not data:
                    break
                entry[1] += data
                buf += data
                while len(buf) >= 2 and len(buf) >= 2 + struct.unpack("!H", buf[:2])[0]:
                    n = struct.unpack("!H", buf[:2])[0]
                    q = dns.message.from_wire(buf[2:2 + n])
                    buf = buf[2 + n:]
                    r = dns.message.make_response(q)
                    r.answer.append(dns.rrset.from_text(q.question[0].name, 60, "IN", "A",
                                                        "192.0.2.%d" % (len(self.conns) % 250 + 1)))
                    w = r.to_wire()
                    out = struct.pack("!H", len(w)) + w
                    entry[2] += out
                    conn.sendall(out)
        except (OSError, dns.exception.DNSException):
            pass
        conn.close()

    def close(self):
        self.sock.close()


def prefixed(msg):
    w = msg.to_wire()
    return struct.pack("!H", len(w)) + w


def hand_client(port):
    s = socket.create_connection(("127.0.0.1", port), timeout=DEADLINE)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    first = prefixed(dns.message.make_query("split.example.", "A"))
    for piece in (first[:1], first[1:9], first[9:]):
        s.sendall(piece)
        time.sleep(0.1)
    s.sendall(prefixed(dns.message.make_query("two.example.", "A")) +
              prefixed(dns.message.make_query("three.example.", "A")))
    got = b""
    end = time.time() + DEADLINE
    while time.time() < end:
        got += s.recv(65536)
        n, off = 0, 0
        while off + 2 <= len(got) and off + 2 + struct.unpack("!H", got[off:off + 2])[0] <= len(got):
            off += 2 + struct.unpack("!H", got[off:off + 2])[0]
            n += 1
        if n >= 3:
            break
    s.close()


def tcp_ids(pcap, port):
    """DNS ids per (direction, client port), in order, as tshark reassembles the streams."""
    out = tshark(["-r", pcap, "-o", "tcp.desegment_tcp_streams:TRUE", "-d", "tcp.port==%d,dns" % port,
                  "-T", "fields", "-e", "tcp.srcport", "-e", "tcp.dstport", "-e", "dns.id", "-Y", "dns"])
    ids = {}
    for line in out.splitlines():
        cells = line.split("\t")
        if len(cells) < 3 or not cells[2]:
            continue
        src, dst = int(cells[0]), int(cells[1])
        key = ("c2s", src) if dst == port else ("s2c", dst)
        ids.setdefault(key, []).extend(int(x, 0) for x in cells[2].split(","))
    return ids


def cmd_tcp_stream(folder):
    if not shutil.which("dig"):
        skip("dig is not installed")
    server = Server()
    pcap = os.path.join(folder, "tcp.pcap")
    cap = start_capture(pcap, "tcp", server.port)
    try:
        subprocess.run(["dig", "+tcp", "+keepopen", "+tries=1", "+time=5", "@127.0.0.1", "-p", str(server.port),
                        "one.example.", "A", "two.example.", "A", "three.example.", "A"],
                       capture_output=True, timeout=DEADLINE, check=True)
        hand_client(server.port)
    finally:
        time.sleep(0.3)
        stop_capture(cap)
        server.close()
    ids = tcp_ids(pcap, server.port)
    for port, received, sent in server.conns:
        print("STREAM c2s %d %s" % (port, received.hex()))
        print("IDS c2s %d %s" % (port, " ".join(str(i) for i in ids.get(("c2s", port), []))))
        print("STREAM s2c %d %s" % (port, sent.hex()))
        print("IDS s2c %d %s" % (port, " ".join(str(i) for i in ids.get(("s2c", port), []))))


# Type bit maps, TSIG errors, an empty RDATA and A6 through tshark.

def bitmap_field(rd):
    return b"".join(bytes([window, len(bitmap)]) + bytes(bitmap) for window, bitmap in rd.windows)


def shark_bitmap_types(pcap):
    frames = []
    for line in tshark(["-r", pcap, "-V"]).splitlines():
        if line.startswith("Frame "):
            frames.append([])
        elif "RR type in bit map: " in line and frames:
            frames[-1].append(line.split("RR type in bit map: ", 1)[1].split(" (", 1)[0])
    return frames


def cmd_bitmaps(folder):
    rdatas = [
        dns.rdata.from_text("IN", "NSEC", "next.example. A AAAA URI"),
        dns.rdata.from_text("IN", "NSEC3", "1 0 10 AABBCCDD 2T7B4G4VSA5SMI47K61MV5BV1A22BOJR A AAAA URI"),
    ]
    payloads, lists = [], []
    for rd in rdatas:
        r = dns.message.make_response(dns.message.make_query("gone.example.", "A"))
        r.authority.append(dns.rrset.from_rdata("example.", 300, rd))
        payloads.append(r.to_wire())
        types = []
        for window, bitmap in rd.windows:
            for i, octet in enumerate(bitmap):
                for b in range(8):
                    if octet & (0x80 >> b):
                        types.append(dns.rdatatype.to_text(window * 256 + i * 8 + b))
        lists.append(types)
    pcap = os.path.join(folder, "bitmaps.pcap")
    udp_pcap(pcap, payloads)
    shark = shark_bitmap_types(pcap)
    for k, rd in enumerate(rdatas):
        wire = payloads[k]
        rtype, off, rdlen = records(wire)[-1]
        field = bitmap_field(rd)
        assert wire[off:off + rdlen].endswith(field)
        print("BITMAP %s %s" % (dns.rdatatype.to_text(rtype), field.hex()))
        print("TYPES " + " ".join(lists[k]))
        print("TSHARK " + " ".join(shark[k] if k < len(shark) else []))


def cmd_tsig(folder):
    payloads, errors = [], []
    for error in (dns.rcode.BADSIG, dns.rcode.BADKEY, dns.rcode.BADTIME):
        q = dns.message.make_query("signed.example.", "A")
        r = dns.message.make_response(q)
        r.use_tsig(KEYRING, keyname="key.example.", tsig_error=int(error))
        payloads.append(r.to_wire())
        errors.append(int(error))
    pcap = os.path.join(folder, "tsig.pcap")
    udp_pcap(pcap, payloads)
    shark = [line.strip() for line in
             tshark(["-r", pcap, "-T", "fields", "-e", "dns.tsig.error"]).splitlines()]
    for k, wire in enumerate(payloads):
        rtype, off, rdlen = records(wire)[-1]
        assert rtype == 250
        print("TSIG %d %s" % (errors[k], wire[off:off + rdlen].hex()))
        print("TSHARK %s" % (shark[k] if k < len(shark) else ""))


def cmd_update(folder):
    u = dns.update.UpdateMessage("example.")
    u.delete("www", "A")
    wire = u.to_wire()
    pcap = os.path.join(folder, "update.pcap")
    udp_pcap(pcap, [wire])
    lens = tshark(["-r", pcap, "-T", "fields", "-e", "dns.resp.len"]).strip()
    print("UPDATE " + wire.hex())
    print("TSHARKLEN " + lens)


def cmd_a6(folder):
    prefixes = [0, 1, 64, 120, 127, 128]
    rdatas = []
    for p in prefixes:
        size = 0 if p == 128 else (127 - p) // 8 + 1
        suffix = bytes((0x11 * (i + 1)) & 0xFF for i in range(size))
        if size:
            # The bits of the prefix inside the first suffix octet are zero.
            keep = (128 - p) - 8 * (size - 1)
            suffix = bytes([suffix[0] & ((1 << keep) - 1)]) + suffix[1:]
        name = dns.name.from_text("pfx.example.").to_wire() if p else b""
        rdatas.append(bytes([p]) + suffix + name)
    payloads = []
    for rd in rdatas:
        r = dns.message.make_response(dns.message.make_query("v6.example.", "A6"))
        r.answer.append(dns.rrset.from_text("v6.example.", 300, "IN", "TYPE38", "\\# %d %s" % (len(rd), rd.hex())))
        payloads.append(r.to_wire())
    pcap = os.path.join(folder, "a6.pcap")
    udp_pcap(pcap, payloads)
    out = tshark(["-r", pcap, "-T", "fields", "-e", "dns.a6.prefix_len", "-e", "dns.a6.address_suffix"])
    lines = out.splitlines()
    for k, p in enumerate(prefixes):
        cells = (lines[k].split("\t") + ["", ""])[:2] if k < len(lines) else ["", ""]
        suffix = ipaddress.IPv6Address(cells[1]).packed.hex() if cells[1] else "-"
        print("A6 %d %s %s %s" % (p, rdatas[k].hex(), cells[0] or "-", suffix))


# DNS Stateful Operations over TCP.

def dso(msg_id, response, tlvs):
    flags = (0x8000 if response else 0) | (6 << 11)
    body = struct.pack("!HHHHHH", msg_id, flags, 0, 0, 0, 0)
    for t, data in tlvs:
        body += struct.pack("!HH", t, len(data)) + data
    return struct.pack("!H", len(body)) + body


def cmd_dso(folder):
    lsock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    lsock.bind(("127.0.0.1", 0))
    lsock.listen(1)
    lsock.settimeout(DEADLINE)
    port = lsock.getsockname()[1]
    pcap = os.path.join(folder, "dso.pcap")
    cap = start_capture(pcap, "tcp", port)
    question = dns.name.from_text("_ipp._tcp.example.").to_wire() + struct.pack("!HH", 12, 1)
    c2s = [
        dso(1, False, [(1, struct.pack("!II", 15000, 10000)), (3, b"\0" * 4)]),
        dso(2, False, [(64, question), (3, b"\0" * 6)]),
        dso(3, False, [(66, struct.pack("!H", 2))]),
    ]
    s2c = [
        dso(1, True, [(1, struct.pack("!II", 30000, 20000))]),
        dso(0, False, [(2, struct.pack("!I", 5000))]),
        dso(2, True, []),
        dso(0, False, [(65, question + struct.pack("!IH", 60, 4) + bytes([192, 0, 2, 9])), (3, b"\0" * 3)]),
    ]
    try:
        c = socket.create_connection(("127.0.0.1", port), timeout=DEADLINE)
        c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        s, _ = lsock.accept()
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        c.sendall(c2s[0])
        time.sleep(0.1)
        s.sendall(s2c[0] + s2c[1])
        time.sleep(0.1)
        c.sendall(c2s[1])
        time.sleep(0.1)
        s.sendall(s2c[2])
        time.sleep(0.1)
        push = s2c[3]
        s.sendall(push[:7])
        time.sleep(0.1)
        s.sendall(push[7:])
        time.sleep(0.1)
        c.sendall(c2s[2])
        time.sleep(0.2)
        c.close()
        s.close()
    finally:
        lsock.close()
        stop_capture(cap)
    out = tshark(["-r", pcap, "-o", "tcp.desegment_tcp_streams:TRUE", "-d", "tcp.port==%d,dns" % port,
                  "-T", "json", "-Y", "dns", "-e", "tcp.dstport", "-e", "dns.id", "-e", "dns.dso.tlv.type",
                  "-e", "dns.dso.tlv.length"])
    print("STREAM c2s " + b"".join(c2s).hex())
    print("STREAM s2c " + b"".join(s2c).hex())
    for frame in json.loads(out or "[]"):
        layers = frame["_source"]["layers"]
        direction = "c2s" if int(layers["tcp.dstport"][0]) == port else "s2c"
        ids = layers.get("dns.id", [])
        types = layers.get("dns.dso.tlv.type", [])
        lengths = layers.get("dns.dso.tlv.length", [])
        # One frame may end several messages; tshark lists their TLVs in order.
        print("DSOFRAME %s %s %s" % (direction, ",".join(str(int(i, 0)) for i in ids),
                                    ",".join("%d:%d" % (int(t, 0), int(n, 0)) for t, n in zip(types, lengths))))


# Whole messages: what tshark and dnspython read, field by field.

SHARK_KEYS = [
    ("id", "dns.id"), ("flags", "dns.flags"), ("qd", "dns.count.queries"), ("an", "dns.count.answers"),
    ("ns", "dns.count.auth_rr"), ("ar", "dns.count.add_rr"), ("qname", "dns.qry.name"), ("qtype", "dns.qry.type"),
    ("rname", "dns.resp.name"), ("rtype", "dns.resp.type"), ("ttl", "dns.resp.ttl"), ("a", "dns.a"),
    ("cname", "dns.cname"), ("mxpref", "dns.mx.preference"), ("mx", "dns.mx.mail_exchange"), ("txt", "dns.txt"),
    ("nsname", "dns.ns"), ("ptr", "dns.ptr.domain_name"), ("serial", "dns.soa.serial_number"),
    ("qu", "dns.qry.qu"), ("cacheflush", "dns.resp.cache_flush"), ("conflict", "dns.flags.conflict"),
    ("tentative", "dns.flags.tentative"),
]


def num(v):
    try:
        return str(int(v, 0))
    except ValueError:
        return v


def shark_messages(pcap, extra):
    """Per frame that carries DNS: the values of the keys, in order."""
    args = ["-r", pcap, "-o", "tcp.desegment_tcp_streams:TRUE", "-T", "json", "-Y", "dns or mdns or llmnr"] + extra
    for _, field in SHARK_KEYS:
        args += ["-e", field]
    frames = []
    for frame in json.loads(tshark(args) or "[]"):
        layers = frame["_source"]["layers"]
        frames.append({k: [num(v) for v in layers.get(f, [])] for k, f in SHARK_KEYS})
    return frames


def python_view(wire, mdns=False):
    m = dns.message.from_wire(wire, ignore_trailing=True)
    def t(n):
        text = b".".join(label for label in n.labels if label).decode("latin-1")
        return text or "<Root>"
    out = {k: [] for k, _ in SHARK_KEYS}
    out["id"] = [str(m.id)]
    out["flags"] = [str(struct.unpack("!H", wire[2:4])[0])]
    for q in m.question:
        out["qname"].append(t(q.name))
        out["qtype"].append(str(int(q.rdtype)))
        if mdns:
            out["qu"].append(str(int(q.rdclass) >> 15))
    for section in (m.answer, m.authority, m.additional):
        for rrset in section:
            for rd in rrset:
                out["rname"].append(t(rrset.name))
                out["rtype"].append(str(int(rrset.rdtype)))
                out["ttl"].append(str(rrset.ttl))
                if mdns:
                    out["cacheflush"].append(str(int(rrset.rdclass) >> 15))
                kind = dns.rdatatype.to_text(rrset.rdtype)
                if isinstance(rd, dns.rdata.GenericRdata):
                    # A class with the cache-flush bit: the RDATA as it lies.
                    if kind == "A":
                        out["a"].append(socket.inet_ntoa(rd.data))
                    elif kind == "TXT":
                        at = 0
                        while at < len(rd.data):
                            out["txt"].append(rd.data[at + 1:at + 1 + rd.data[at]].decode("latin-1"))
                            at += 1 + rd.data[at]
                elif kind == "A":
                    out["a"].append(rd.address)
                elif kind == "CNAME":
                    out["cname"].append(t(rd.target))
                elif kind == "NS":
                    out["nsname"].append(t(rd.target))
                elif kind == "PTR":
                    out["ptr"].append(t(rd.target))
                elif kind == "MX":
                    out["mxpref"].append(str(rd.preference))
                    out["mx"].append(t(rd.exchange))
                elif kind == "TXT":
                    out["txt"].extend(s.decode("latin-1") for s in rd.strings)
                elif kind == "SOA":
                    out["serial"].append(str(rd.serial))
    return out


def emit(pco, form, data, shark, py):
    print("MSG %s %s %s" % (pco, form, data.hex()))
    for k, _ in SHARK_KEYS:
        if shark is not None and shark.get(k):
            print("T %s %s" % (k, "|".join(shark[k])))
        if py.get(k):
            print("P %s %s" % (k, "|".join(py[k])))
    print("END")


def cmd_dnsmasq(folder):
    if not shutil.which("dnsmasq") or not shutil.which("dig"):
        skip("dnsmasq or dig is not installed")
    port = free_port(socket.SOCK_STREAM)
    conf = os.path.join(folder, "dnsmasq.conf")
    with open(conf, "w") as f:
        f.write("\n".join([
            "port=%d" % port, "listen-address=127.0.0.1", "bind-interfaces", "no-resolv", "no-hosts",
            "no-daemon", "user=", "pid-file=", "domain=lab.example", "local=/lab.example/", "auth-ttl=300",
            "host-record=www.lab.example,192.0.2.10", "host-record=db.lab.example,192.0.2.11",
            "cname=web.lab.example,www.lab.example", "mx-host=lab.example,mail.lab.example,10",
            "host-record=mail.lab.example,192.0.2.25",
            "txt-record=lab.example,\"v=spf1 -all\",\"second string\"",
            "ptr-record=10.2.0.192.in-addr.arpa,www.lab.example",
        ] + ["txt-record=big.lab.example,\"%s\"" % ("x%02d" % i * 20) for i in range(12)]) + "\n")
    proc = subprocess.Popen(["dnsmasq", "--conf-file=" + conf, "--log-facility=-"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    time.sleep(0.5)
    if proc.poll() is not None:
        skip("dnsmasq cannot run here: " + proc.stderr.read().strip())
    pcap = os.path.join(folder, "dnsmasq.pcap")
    cap = subprocess.Popen(["tcpdump", "-i", "lo", "-U", "--immediate-mode", "-n", "-w", pcap, "port", str(port)],
                           stderr=subprocess.PIPE, text=True)
    line = cap.stderr.readline()
    if "listening" not in line:
        proc.kill()
        cap.kill()
        skip("tcpdump cannot capture here: " + line.strip())
    time.sleep(0.5)
    base = ["dig", "@127.0.0.1", "-p", str(port), "+tries=1", "+time=5", "+noedns"]
    runs = [
        ["www.lab.example", "A"], ["web.lab.example", "A"], ["lab.example", "MX"], ["lab.example", "TXT"],
        ["-x", "192.0.2.10"], ["+norecurse", "db.lab.example", "A"], ["nothere.lab.example", "A"],
        ["+tcp", "lab.example", "MX"], ["+tcp", "+keepopen", "www.lab.example", "A", "lab.example", "TXT", "db.lab.example", "A"],
        ["+ignore", "big.lab.example", "TXT"],
    ]
    try:
        for r in runs:
            subprocess.run(base + r, capture_output=True, timeout=DEADLINE)
    finally:
        stop_capture(cap)
        proc.terminate()
        proc.wait(timeout=5)
    messages = dns_messages_in_capture(pcap)  # (form, data), in capture order
    shark = shark_messages(pcap, ["-d", "udp.port==%d,dns" % port, "-d", "tcp.port==%d,dns" % port])
    # tshark gives one entry per frame; a frame that ends several TCP messages lists them all.
    udp_shark = [f for f in shark]
    k = 0
    for form, data in messages:
        wire = data if form == "udp" else data[2:]
        sh = None
        if form == "udp" and k < len(udp_shark):
            sh = udp_shark[k]
        k += 1 if form == "udp" or True else 0
        emit("DNS", form, data, sh if form == "udp" else None, python_view(wire))


def cmd_crafted(folder):
    msgs = []
    q = dns.message.make_query("www.example.com", "A", use_edns=False)
    r = dns.message.make_response(q)
    r.answer.append(dns.rrset.from_text("www.example.com.", 300, "IN", "CNAME", "host.example.com."))
    r.answer.append(dns.rrset.from_text("host.example.com.", 300, "IN", "A", "192.0.2.7"))
    r.authority.append(dns.rrset.from_text("example.com.", 300, "IN", "NS", "ns1.example.com."))
    r.additional.append(dns.rrset.from_text("ns1.example.com.", 300, "IN", "A", "192.0.2.53"))
    r.additional.append(dns.rrset.from_text("example.com.", 300, "IN", "MX", "5 mx.example.com."))
    msgs += [("DNS", 53, q.to_wire()), ("DNS", 53, r.to_wire())]
    # mDNS: a QU question, an answer with cache-flush, instance names with spaces.
    mq = dns.message.make_query("My\\032Printer._ipp._tcp.local.", "SRV", use_edns=False)
    mq.id = 0
    mqw = bytearray(mq.to_wire())
    mqw[skip_name(mqw, 12) + 2] |= 0x80  # QU
    mr = dns.message.Message(id=0)
    mr.flags = 0x8400
    mr.answer.append(dns.rrset.from_text("_ipp._tcp.local.", 4500, "IN", "PTR", "My\\032Printer._ipp._tcp.local."))
    mr.answer.append(dns.rrset.from_text("printer.local.", 120, "IN", "A", "192.0.2.40"))
    mr.answer.append(dns.rrset.from_text("My\\032Printer._ipp._tcp.local.", 4500, "IN", "TXT", "\"txtvers=1\" \"rp=ipp/print\""))
    mrw = bytearray(mr.to_wire())
    for _, off, _ in records(bytes(mrw))[1:]:
        mrw[off - 8] |= 0x80  # cache-flush
    msgs += [("mDNS", 5353, bytes(mqw)), ("mDNS", 5353, bytes(mrw))]
    # LLMNR: a query, and a response with C and T set.
    lq = dns.message.make_query("host1", "A", use_edns=False)
    lq.flags = 0
    lr = dns.message.make_response(lq)
    lr.flags = 0x8000 | 0x0400 | 0x0100
    lr.answer.append(dns.rrset.from_text("host1.", 30, "IN", "A", "192.0.2.77"))
    msgs += [("LLMNR", 5355, lq.to_wire()), ("LLMNR", 5355, lr.to_wire())]
    pcap = os.path.join(folder, "crafted.pcap")
    wrpcap(pcap, [IP(src="127.0.0.1", dst="127.0.0.1") / UDP(sport=port, dport=port) / Raw(w) for _, port, w in msgs])
    shark = shark_messages(pcap, [])
    for k, (pco, port, w) in enumerate(msgs):
        emit(pco, "udp", w, shark[k] if k < len(shark) else {}, python_view(w, mdns=(pco == "mDNS")))


def cmd_read(folder):
    pco, hexdata = sys.argv[3], sys.argv[4]
    port = {"DNS": 53, "mDNS": 5353, "LLMNR": 5355}[pco]
    pcap = os.path.join(folder, "ours.pcap")
    wrpcap(pcap, [IP(src="127.0.0.1", dst="127.0.0.1") / UDP(sport=port, dport=port) / Raw(bytes.fromhex(hexdata))])
    frames = shark_messages(pcap, [])
    for k, values in (frames[0] if frames else {}).items():
        if values:
            print("T %s %s" % (k, "|".join(values)))


def main():
    if len(sys.argv) < 3:
        skip("usage: dns_oracle.py COMMAND DIR")
    commands = {
        "tcp-stream": cmd_tcp_stream,
        "bitmaps": cmd_bitmaps,
        "tsig": cmd_tsig,
        "update": cmd_update,
        "a6": cmd_a6,
        "dso": cmd_dso,
        "dnsmasq": cmd_dnsmasq,
        "crafted": cmd_crafted,
        "read": cmd_read,
    }
    if sys.argv[1] not in commands:
        skip("unknown command " + sys.argv[1])
    commands[sys.argv[1]](sys.argv[2])


if __name__ == "__main__":
    main()
