"""Captures of many connections, each a new 4-tuple, for the benchmarks of per-connection state.

Usage: many_connections.py FAMILY COUNT PCAP KEYLOG [PART]

FAMILY and COUNT:
    tls12 N   N TLS 1.2 connections (ECDHE-RSA-AES128-GCM-SHA256), six frames each: the client
              hello; the server hello, key exchange and hello done; the client key exchange, change
              cipher spec and finished; the server's change cipher spec and finished; one
              application data record each way
    tls13 N   N TLS 1.3 connections (TLS_AES_128_GCM_SHA256), four frames each: the client hello;
              the server hello, change cipher spec, encrypted extensions and finished; the
              client's change cipher spec, finished and a request; the server's answer
    dnstcp N  N DNS over TCP exchanges on port 53, three frames each: the query split over two
              segments (the length and 10 octets, then the rest), the answer in one
    http1 N   N HTTP/1.1 exchanges on port 80, three frames each: a GET, the answer's header and
              its body in two segments
    h2c N     N HTTP/2 connections with prior knowledge on port 80, four frames each: the preface,
              SETTINGS and a GET's HEADERS; the server's SETTINGS, SETTINGS ACK, HEADERS and DATA;
              the client's SETTINGS ACK; a second GET that refers to the dynamic table
    quic N    N QUIC version 1 connections on UDP port 443, five datagrams each: the client's
              Initial (client hello, padded to 1200 octets); the server's Initial (server hello)
              with its Handshake packet (encrypted extensions, finished); the client's Handshake
              packet (finished); a 1-RTT STREAM frame each way
    mixed F   F frames of DNS (half), NTP (a fifth) and TLS 1.2 (the rest): copies of one TLS
              conversation of three frames (the client hello; the server hello, key exchange and
              hello done; the client key exchange, change cipher spec, finished and a request),
              every copy and every DNS and NTP exchange its own 4-tuple
Sixteen connections run at a time, their frames interleaved. PART (mixed only): "tcp" or "udp"
writes only the frames of that transport, as they stand in the whole capture. Ethernet II, IPv4,
with their checksums. The TLS and QUIC secrets are random (no
key exchange is computed): the key log gives them, one CLIENT_RANDOM line per TLS 1.2 connection
(one for all copies of the mixed capture) and the four traffic secrets per TLS 1.3 or QUIC
connection. Client addresses 10.128.0.0 up, 50
ports per address; servers 10.0.0.2 to 10.0.0.9. Prints the number of frames written."""
import array
import hmac
import os
import random
import struct
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM

family, count, pcap_path, keylog_path = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
part = sys.argv[5] if len(sys.argv) > 5 else "all"
rng = random.Random(20261229)
keylog = []


def rand(n):
    return rng.getrandbits(8 * n).to_bytes(n, "big")


# ---- link, network and transport

def checksum(data):
    if len(data) % 2:
        data += b"\0"
    s = sum(array.array("H", data))
    while s >> 16:
        s = (s & 0xFFFF) + (s >> 16)
    return (~s & 0xFFFF).to_bytes(2, sys.byteorder)


def ipv4(src, dst, proto, segment, at):
    """The Ethernet frame of an IPv4 packet; the transport checksum (at its offset) is computed."""
    pseudo = src + dst + struct.pack("!BBH", 0, proto, len(segment))
    segment = segment[:at] + checksum(pseudo + segment) + segment[at + 2:]
    header = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(segment), 0, 0x4000, 64, proto, 0, src, dst)
    header = header[:10] + checksum(header) + header[12:]
    return b"\x02\0\0\0\0\x02\x02\0\0\0\0\x01\x08\x00" + header + segment


def udp(src, sport, dst, dport, payload):
    return ipv4(src, dst, 17, struct.pack("!HHHH", sport, dport, 8 + len(payload), 0) + payload, 6)


def client_end(i):
    a = 0x0A800000 + i // 50
    return a.to_bytes(4, "big"), 20000 + (i % 50) * 97


def server_ip(i):
    return bytes([10, 0, 0, 2 + i % 8])


class Tcp:
    """One TCP connection: frames with running sequence numbers per direction."""

    def __init__(self, i, port):
        self.c, self.cport = client_end(i)
        self.s, self.sport = server_ip(i), port
        self.seq = {True: rng.getrandbits(31), False: rng.getrandbits(31)}

    def frame(self, from_client, data):
        src, dst = (self.c, self.s) if from_client else (self.s, self.c)
        sp, dp = (self.cport, self.sport) if from_client else (self.sport, self.cport)
        tcp = struct.pack("!HHIIBBHHH", sp, dp, self.seq[from_client], self.seq[not from_client], 0x50, 0x18,
                          65535, 0, 0)
        self.seq[from_client] = (self.seq[from_client] + len(data)) & 0xFFFFFFFF
        return ipv4(src, dst, 6, tcp + data, 16)


# ---- TLS

def hs(t, body):
    return bytes([t]) + len(body).to_bytes(3, "big") + body


def record(t, body):
    return struct.pack("!BHH", t, 0x0303, len(body)) + body


def ext(t, body):
    return struct.pack("!HH", t, len(body)) + body


def prf12(secret, label, seed, n):
    seed = label + seed
    a, out = seed, b""
    while len(out) < n:
        a = hmac.digest(secret, a, "sha256")
        out += hmac.digest(secret, a + seed, "sha256")
    return out[:n]


def expand_label(secret, label, context, n):
    full = b"tls13 " + label
    info = struct.pack("!HB", n, len(full)) + full + bytes([len(context)]) + context
    out, t, k = b"", b"", 1
    while len(out) < n:
        t = hmac.digest(secret, t + info + bytes([k]), "sha256")
        out += t
        k += 1
    return out[:n]


def client_hello(random_, tls13, extra=b""):
    exts = ext(0x000A, b"\x00\x04\x00\x1d\x00\x17") + ext(0x000B, b"\x01\x00") + ext(0x000D, b"\x00\x04\x04\x01\x08\x04")
    if tls13:
        exts += ext(0x002B, b"\x02\x03\x04") + ext(0x0033, b"\x00\x24\x00\x1d\x00\x20" + rand(32))
    exts += extra
    suites = b"\x13\x01" if tls13 else b"\xc0\x2f"
    body = b"\x03\x03" + random_ + b"\x20" + rand(32) + struct.pack("!H", 2) + suites + b"\x01\x00"
    return hs(1, body + struct.pack("!H", len(exts)) + exts)


def server_hello(random_, tls13, extra=b""):
    if tls13:
        exts = ext(0x002B, b"\x03\x04") + ext(0x0033, b"\x00\x1d\x00\x20" + rand(32))
        suite = b"\x13\x01"
    else:
        exts = ext(0xFF01, b"\x00") + ext(0x000B, b"\x01\x00")
        suite = b"\xc0\x2f"
    exts += extra
    body = b"\x03\x03" + random_ + b"\x20" + rand(32) + suite + b"\x00"
    return hs(2, body + struct.pack("!H", len(exts)) + exts)


class Tls12Keys:
    def __init__(self):
        self.cr, self.sr, master = rand(32), rand(32), rand(48)
        keylog.append("CLIENT_RANDOM %s %s" % (self.cr.hex(), master.hex()))
        block = prf12(master, b"key expansion", self.sr + self.cr, 40)
        self.aead = {True: AESGCM(block[0:16]), False: AESGCM(block[16:32])}
        self.iv = {True: block[32:36], False: block[36:40]}
        self.seq = {True: 0, False: 0}

    def protect(self, from_client, t, plain):
        n = self.seq[from_client]
        self.seq[from_client] += 1
        explicit = n.to_bytes(8, "big")
        aad = explicit + struct.pack("!BHH", t, 0x0303, len(plain))
        return record(t, explicit + self.aead[from_client].encrypt(self.iv[from_client] + explicit, plain, aad))


def tls12_server_flight(k):
    ske = b"\x03\x00\x1d\x20" + rand(32) + b"\x04\x01" + struct.pack("!H", 128) + rand(128)
    return record(22, server_hello(k.sr, False) + hs(12, ske) + hs(14, b""))


def tls12_client_finish(k):
    return (record(22, hs(16, b"\x20" + rand(32))) + record(20, b"\x01") +
            k.protect(True, 22, hs(20, rand(12))))


def tls12_connection(i):
    t, k = Tcp(i, 443), Tls12Keys()
    return [t.frame(True, record(22, client_hello(k.cr, False))),
            t.frame(False, tls12_server_flight(k)),
            t.frame(True, tls12_client_finish(k)),
            t.frame(False, record(20, b"\x01") + k.protect(False, 22, hs(20, rand(12)))),
            t.frame(True, k.protect(True, 23, b"GET /item/%d HTTP/1.1\r\nHost: example.test\r\n\r\n" % i)),
            t.frame(False, k.protect(False, 23, b"HTTP/1.1 204 No Content\r\n\r\n"))]


_mixed_conversation = []


def tls12_mixed_connection(i):
    # Copies of one conversation (one key-log line), each with a 4-tuple of its own.
    if not _mixed_conversation:
        k = Tls12Keys()
        _mixed_conversation.extend([(True, record(22, client_hello(k.cr, False))), (False, tls12_server_flight(k)),
                                    (True, tls12_client_finish(k) + k.protect(True, 23, b"GET / HTTP/1.1\r\n\r\n"))])
    t = Tcp(i, 443)
    return [t.frame(from_client, data) for from_client, data in _mixed_conversation]


class Tls13Secrets:
    """The four traffic secrets of one connection, logged under the client random."""

    def __init__(self, cr):
        self.secret = {}
        for label in ("CLIENT_HANDSHAKE_TRAFFIC_SECRET", "SERVER_HANDSHAKE_TRAFFIC_SECRET",
                      "CLIENT_TRAFFIC_SECRET_0", "SERVER_TRAFFIC_SECRET_0"):
            self.secret[label] = rand(32)
            keylog.append("%s %s %s" % (label, cr.hex(), self.secret[label].hex()))

    def of(self, from_client, handshake):
        return self.secret[("CLIENT_" if from_client else "SERVER_") +
                           ("HANDSHAKE_TRAFFIC_SECRET" if handshake else "TRAFFIC_SECRET_0")]


class Tls13Keys:
    def __init__(self):
        self.cr, self.sr = rand(32), rand(32)
        self.secrets = Tls13Secrets(self.cr)
        self.state = {}

    def protect(self, from_client, handshake, t, plain):
        key = (from_client, handshake)
        if key not in self.state:
            s = self.secrets.of(from_client, handshake)
            self.state[key] = [AESGCM(expand_label(s, b"key", b"", 16)), expand_label(s, b"iv", b"", 12), 0]
        st = self.state[key]
        nonce = (int.from_bytes(st[1], "big") ^ st[2]).to_bytes(12, "big")
        st[2] += 1
        inner = plain + bytes([t])
        header = struct.pack("!BHH", 23, 0x0303, len(inner) + 16)
        return header + st[0].encrypt(nonce, inner, header)


def tls13_connection(i):
    t, k = Tcp(i, 443), Tls13Keys()
    ccs = record(20, b"\x01")
    return [t.frame(True, record(22, client_hello(k.cr, True))),
            t.frame(False, record(22, server_hello(k.sr, True)) + ccs +
                    k.protect(False, True, 22, hs(8, b"\x00\x00") + hs(20, rand(32)))),
            t.frame(True, ccs + k.protect(True, True, 22, hs(20, rand(32))) +
                    k.protect(True, False, 23, b"GET /item/%d HTTP/1.1\r\nHost: example.test\r\n\r\n" % i)),
            t.frame(False, k.protect(False, False, 23, b"HTTP/1.1 204 No Content\r\n\r\n"))]


# ---- DNS, NTP, HTTP

def dns_messages(i):
    name = b"".join(bytes([len(p)]) + p for p in [b"host%d" % i, b"marlowin", b"test"]) + b"\0"
    question = name + b"\0\x01\0\x01"
    query = struct.pack("!HHHHHH", i & 0xFFFF, 0x0100, 1, 0, 0, 0) + question
    answer = struct.pack("!HHHHHH", i & 0xFFFF, 0x8180, 1, 1, 0, 0) + question + b"\xc0\x0c\0\x01\0\x01" + \
        struct.pack("!IH", 300, 4) + bytes([192, 0, 2, i % 250 + 1])
    return query, answer


def dns_udp_pair(i):
    c, cport = client_end(i)
    s = bytes([10, 0, 0, 53])
    query, answer = dns_messages(i)
    return [udp(c, cport, s, 53, query), udp(s, 53, c, cport, answer)]


def ntp_pair(i):
    c = (0x0A400000 + i).to_bytes(4, "big")
    s = bytes([10, 0, 0, 123])
    request = bytes([0x23, 0, 6, 0xE9]) + b"\0" * 36 + struct.pack("!II", 3900000000 + i, i)
    reply = bytes([0x24, 2, 6, 0xE9]) + b"\0" * 8 + b"\x7f\0\0\x01" + struct.pack("!II", 3900000000 + i, 0) * 4
    return [udp(c, 123, s, 123, request), udp(s, 123, c, 123, reply)]


def dnstcp_connection(i):
    t = Tcp(i, 53)
    query, answer = [struct.pack("!H", len(m)) + m for m in dns_messages(i)]
    return [t.frame(True, query[:12]), t.frame(True, query[12:]), t.frame(False, answer)]


def http1_connection(i):
    t = Tcp(i, 80)
    body = b"item %d of the many-connections capture\n" % i
    head = b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n\r\n" % len(body)
    return [t.frame(True, b"GET /item/%d HTTP/1.1\r\nHost: example.test\r\nAccept: */*\r\n\r\n" % i),
            t.frame(False, head), t.frame(False, body)]


def h2frame(t, flags, stream, payload):
    return len(payload).to_bytes(3, "big") + bytes([t, flags]) + struct.pack("!I", stream) + payload


def hpack_literal_indexed_name(index, value):
    # Literal with incremental indexing, indexed name (6-bit prefix), plain value.
    return bytes([0x40 | index]) + bytes([len(value)]) + value


def h2c_connection(i):
    t = Tcp(i, 80)
    path = b"/item/%d" % i
    # :method GET (2), :scheme http (6), :path (4) literal, :authority (1) literal added to the table.
    first = b"\x82\x86" + bytes([0x04, len(path)]) + path + hpack_literal_indexed_name(1, b"example.test")
    # The second request names :authority by its dynamic-table index (62).
    second = b"\x82\x86" + bytes([0x04, len(path) + 1]) + path + b"b" + b"\xbe"
    settings = h2frame(4, 0, 0, struct.pack("!HI", 3, 100))
    body = b"item %d\n" % i
    answer = b"\x88" + hpack_literal_indexed_name(31, b"text/plain")  # :status 200, content-type
    return [t.frame(True, b"PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n" + settings + h2frame(1, 5, 1, first)),
            t.frame(False, settings + h2frame(4, 1, 0, b"") + h2frame(1, 4, 1, answer) + h2frame(0, 1, 1, body)),
            t.frame(True, h2frame(4, 1, 0, b"")),
            t.frame(True, h2frame(1, 5, 3, second))]


# ---- QUIC

QUIC_SALT = bytes.fromhex("38762cf7f55934b34d179ae6a4c80cadccbb7f0a")


def varint(v):
    if v < 64:
        return bytes([v])
    if v < 16384:
        return struct.pack("!H", 0x4000 | v)
    return struct.pack("!I", 0x80000000 | v)


class QuicKeys:
    def __init__(self, secret):
        self.aead = AESGCM(expand_label(secret, b"quic key", b"", 16))
        self.iv = expand_label(secret, b"quic iv", b"", 12)
        self.hp = expand_label(secret, b"quic hp", b"", 16)

    def protect(self, header, pn_off, pn, payload):
        nonce = (int.from_bytes(self.iv, "big") ^ pn).to_bytes(12, "big")
        pkt = bytearray(header + self.aead.encrypt(nonce, payload, header))
        enc = Cipher(algorithms.AES(self.hp), modes.ECB()).encryptor()
        mask = enc.update(bytes(pkt[pn_off + 4:pn_off + 20])) + enc.finalize()
        pkt[0] ^= mask[0] & (0x0F if pkt[0] & 0x80 else 0x1F)
        for k in range(4):
            pkt[pn_off + k] ^= mask[1 + k]
        return bytes(pkt)


def quic_long(keys, kind, dcid, scid, pn, payload, pad_to=0):
    first = 0xC3 | (kind << 4)
    header = bytes([first]) + struct.pack("!I", 1) + bytes([len(dcid)]) + dcid + bytes([len(scid)]) + scid
    if kind == 0:
        header += b"\x00"  # no token
    if pad_to:
        fixed = len(header) + 2 + 4 + 16
        payload += b"\x00" * max(0, pad_to - fixed - len(payload))
    header += struct.pack("!H", 0x4000 | (4 + len(payload) + 16))
    pn_off = len(header)
    return keys.protect(header + struct.pack("!I", pn), pn_off, pn, payload)


def quic_short(keys, dcid, pn, payload):
    header = bytes([0x43]) + dcid
    return keys.protect(header + struct.pack("!I", pn), len(header), pn, payload)


def crypto(data):
    return b"\x06\x00" + varint(len(data)) + data


def quic_connection(i):
    c, cport = client_end(i)
    s = server_ip(i)
    odcid, ccid, scid = rand(8), rand(8), rand(8)
    initial = hmac.digest(QUIC_SALT, odcid, "sha256")
    ci = QuicKeys(expand_label(initial, b"client in", b"", 32))
    si = QuicKeys(expand_label(initial, b"server in", b"", 32))
    cr, sr = rand(32), rand(32)
    secrets = Tls13Secrets(cr)
    ch = QuicKeys(secrets.of(True, True))
    sh = QuicKeys(secrets.of(False, True))
    ca = QuicKeys(secrets.of(True, False))
    sa = QuicKeys(secrets.of(False, False))
    tp = ext(0x0039, b"\x0f\x08" + ccid + b"\x04\x04\x80\x10\x00\x00")
    hello = client_hello(cr, True, tp)
    up = lambda payload: udp(c, cport, s, 443, payload)  # noqa: E731
    down = lambda payload: udp(s, 443, c, cport, payload)  # noqa: E731
    server_first = (quic_long(si, 0, ccid, scid, 0, b"\x02\x00\x00\x00\x00" + crypto(server_hello(sr, True))) +
                    quic_long(sh, 2, ccid, scid, 0, crypto(hs(8, b"\x00\x00") + hs(20, rand(32)))))
    request = b"\x0b\x00" + varint(20) + b"request %12d" % i
    return [up(quic_long(ci, 0, odcid, ccid, 0, crypto(hello), pad_to=1200)),
            down(server_first),
            up(quic_long(ch, 2, scid, ccid, 0, b"\x02\x00\x00\x00\x00" + crypto(hs(20, rand(32))))),
            up(quic_short(ca, scid, 0, request)),
            down(quic_short(sa, ccid, 0, b"\x02\x00\x00\x00\x00" + b"\x0b\x00" + varint(19) + b"answer %12d" % i))]


# ---- the capture

def interleaved(make, connections, window=16):
    """The frames of the connections, window of them at a time, one frame each in turn."""
    active, started, out = [], 0, []
    while active or started < connections:
        while len(active) < window and started < connections:
            active.append(iter(make(started)))
            started += 1
        still = []
        for frames in active:
            f = next(frames, None)
            if f is not None:
                out.append(f)
                still.append(frames)
        active = still
    return out


def mixed(total):
    """The frames, with whether each is TCP: five DNS, two NTP and three TLS frames in every ten."""
    pattern = "DDNTDDNTDT"
    tls_frames = interleaved(tls12_mixed_connection, total // 10 + 1)
    out, d, n, t = [], 0, 0, 0
    dns_pending, ntp_pending = [], []
    while len(out) < total:
        kind = pattern[len(out) % len(pattern)]
        if kind == "D":
            if not dns_pending:
                dns_pending = dns_udp_pair(d)
                d += 1
            out.append((dns_pending.pop(0), False))
        elif kind == "N":
            if not ntp_pending:
                ntp_pending = ntp_pair(n)
                n += 1
            out.append((ntp_pending.pop(0), False))
        else:
            out.append((tls_frames[t], True) if t < len(tls_frames) else (dns_udp_pair(d)[0], False))
            t += 1
    return out


makers = {"tls12": tls12_connection, "tls13": tls13_connection, "dnstcp": dnstcp_connection,
          "http1": http1_connection, "h2c": h2c_connection, "quic": quic_connection}
if family == "mixed":
    frames = [f for f, tcp in mixed(count) if part == "all" or (part == "tcp") == tcp]
elif family in makers:
    frames = interleaved(makers[family], count)
else:
    sys.exit("unknown family " + family)

with open(pcap_path, "wb") as out:
    out.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
    for n, frame in enumerate(frames):
        out.write(struct.pack("<IIII", 1700000000 + n // 10000, n % 10000 * 100, len(frame), len(frame)))
        out.write(frame)
fd = os.open(keylog_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
with os.fdopen(fd, "w") as f:
    f.write("".join(line + "\n" for line in keylog))
print(len(frames))
