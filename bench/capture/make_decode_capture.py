"""A capture of DNS, NTP and TLS frames for the frame-decoder benchmark, with the TLS key log.

Arguments: the pcap path, the key-log path, the number of frames. Ethernet II frames, IPv4:
DNS queries from 10.0.0.1 to 10.0.0.53:53 with their answers, NTP client/server pairs between
10.0.0.1:123 and 10.0.0.123:123, and one TLS 1.2 connection (ECDHE-RSA-AES128-GCM-SHA256)
between 10.0.0.1:40000 and 10.0.0.2:443, made in memory with Python's ssl module (its key log
written by the library), one TLS record per TCP segment. The three kinds take turns. Checksums
are left 0 (the decoder is told not to check them).

A fourth argument "tcp-dns" adds DNS over TCP as a fourth kind (a tenth of the frames, taken from
the UDP share): exchanges between 10.0.0.1 and 10.0.0.53:53, each a query whose length-prefixed
message is split over two segments (the first carrying the length and 10 octets of the message)
and the answer in one segment, one connection per exchange.

A fourth (or fifth) argument "tls-copies" makes the TLS share of many connections instead of one:
copies of the first 13 records of the session (its handshake, one request and its answer), one
after the other, each on a 4-tuple of its own (client 10.1.<k / 250>.<k % 250 + 1>, port 40000 + k
% 20000), none of them closed; the key log's one line serves every copy."""
import os
import ssl
import struct
import subprocess
import sys
import tempfile

pcap_path, keylog_path, total = sys.argv[1], sys.argv[2], int(sys.argv[3])
options = sys.argv[4:]
tcp_dns = "tcp-dns" in options
tls_copies = "tls-copies" in options


def ipv4(src, dst, proto, payload):
    header = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(payload), 0, 0x4000, 64, proto, 0, bytes(src), bytes(dst))
    return b"\x02\0\0\0\0\x02\x02\0\0\0\0\x01\x08\x00" + header + payload


def udp(src, sport, dst, dport, payload):
    return ipv4(src, dst, 17, struct.pack("!HHHH", sport, dport, 8 + len(payload), 0) + payload)


CLIENT, DNS_SERVER, NTP_SERVER, TLS_SERVER = [10, 0, 0, 1], [10, 0, 0, 53], [10, 0, 0, 123], [10, 0, 0, 2]
# The records of one copy of the TLS session (see the head of the file).
COPY_RECORDS = 13


def dns_pair(i):
    name = b"".join(bytes([len(p)]) + p for p in [b"host%d" % i, b"marlowin", b"test"]) + b"\0"
    question = name + b"\0\x01\0\x01"
    query = struct.pack("!HHHHHH", i & 0xFFFF, 0x0100, 1, 0, 0, 0) + question
    answer = struct.pack("!HHHHHH", i & 0xFFFF, 0x8180, 1, 1, 0, 0) + question + b"\xc0\x0c\0\x01\0\x01" + \
        struct.pack("!IH", 300, 4) + bytes([192, 0, 2, i % 250 + 1])
    sport = 20000 + i % 30000
    return [udp(CLIENT, sport, DNS_SERVER, 53, query), udp(DNS_SERVER, 53, CLIENT, sport, answer)]


def tcp_segment(src, sport, dst, dport, seq, ack, payload):
    return ipv4(src, dst, 6, struct.pack("!HHIIBBHHH", sport, dport, seq, ack, 0x50, 0x18, 65535, 0, 0) + payload)


def dns_tcp_exchange(i):
    # The DNS messages of the UDP pair (after the Ethernet, IPv4 and UDP headers), length-prefixed.
    query, answer = [struct.pack("!H", len(d) - 42) + d[42:] for d in dns_pair(i)]
    sport = 30000 + i % 30000
    cseq, sseq = (i * 7919) & 0xFFFFFFF, (i * 104729 + 5000) & 0xFFFFFFF
    return [tcp_segment(CLIENT, sport, DNS_SERVER, 53, cseq, sseq, query[:12]),
            tcp_segment(CLIENT, sport, DNS_SERVER, 53, cseq + 12, sseq, query[12:]),
            tcp_segment(DNS_SERVER, 53, CLIENT, sport, sseq, cseq + len(query), answer)]


def ntp_pair(i):
    request = bytes([0x23, 0, 6, 0xE9]) + b"\0" * 36 + struct.pack("!II", 3900000000 + i, i)
    reply = bytes([0x24, 2, 6, 0xE9]) + b"\0" * 8 + b"\x7f\0\0\x01" + struct.pack("!II", 3900000000 + i, 0) * 4
    return [udp(CLIENT, 123, NTP_SERVER, 123, request), udp(NTP_SERVER, 123, CLIENT, 123, reply)]


def tls_records(data):
    out = []
    while len(data) >= 5:
        n = 5 + struct.unpack("!H", data[3:5])[0]
        out.append(data[:n])
        data = data[n:]
    return out


def tls_frames(count):
    work = tempfile.mkdtemp()
    key, cert = os.path.join(work, "k.pem"), os.path.join(work, "c.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "1", "-subj", "/CN=localhost"], check=True, capture_output=True,
                   env=dict(os.environ, OPENSSL_CONF="/dev/null"))
    server_ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    server_ctx.load_cert_chain(cert, key)
    server_ctx.maximum_version = ssl.TLSVersion.TLSv1_2
    server_ctx.set_ciphers("ECDHE-RSA-AES128-GCM-SHA256")
    client_ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    client_ctx.check_hostname = False
    client_ctx.verify_mode = ssl.CERT_NONE
    client_ctx.keylog_filename = keylog_path
    bios = [ssl.MemoryBIO() for _ in range(4)]
    client = client_ctx.wrap_bio(bios[0], bios[1])
    server = server_ctx.wrap_bio(bios[2], bios[3], server_side=True)
    segments = []  # (from client, bytes)

    def pump():
        moved = False
        for sender, outgoing, incoming in ((True, bios[1], bios[2]), (False, bios[3], bios[0])):
            data = outgoing.read()
            if data:
                moved = True
                incoming.write(data)
                segments.extend((sender, r) for r in tls_records(data))
        return moved

    for _ in range(20):
        for side in (client, server):
            try:
                side.do_handshake()
            except ssl.SSLWantReadError:
                pass
        pump()
    i = 0
    wanted = min(count, COPY_RECORDS) if tls_copies else count
    while len(segments) < wanted:
        client.write(b"request %d\n" % i)
        pump()
        server.read(65536)
        server.write(b"answer %d with some text\n" % i)
        pump()
        client.read(65536)
        i += 1
    frames = []
    copy = 0
    while len(frames) < count:
        client, port = CLIENT, 40000
        if tls_copies:
            client, port = [10, 1, copy // 250, copy % 250 + 1], 40000 + copy % 20000
        seq = {True: 1000, False: 500000}
        for from_client, record in segments[:wanted][:count - len(frames)]:
            src, dst = (client, TLS_SERVER) if from_client else (TLS_SERVER, client)
            sport, dport = (port, 443) if from_client else (443, port)
            tcp = struct.pack("!HHIIBBHHH", sport, dport, seq[from_client], seq[not from_client], 0x50, 0x18, 65535, 0,
                              0)
            seq[from_client] += len(record)
            frames.append(ipv4(src, dst, 6, tcp + record))
        copy += 1
    return frames


kinds = [[], [], [], []]
tls = tls_frames(total * 3 // 10)
for i in range(total // 30 if tcp_dns else 0):
    kinds[3].extend(dns_tcp_exchange(i))
udp_left = total - len(tls) - len(kinds[3])
dns_pairs = udp_left * 5 // 7 // 2
ntp_pairs = (udp_left - 2 * dns_pairs) // 2
for i in range(dns_pairs):
    kinds[0].extend(dns_pair(i))
for i in range(ntp_pairs):
    kinds[1].extend(ntp_pair(i))
kinds[2] = tls
with open(pcap_path, "wb") as f:
    f.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
    n = 0
    at = [0, 0, 0, 0]
    while n < total:
        for k in range(4):
            if at[k] < len(kinds[k]) and n < total:
                frame = kinds[k][at[k]]
                at[k] += 1
                f.write(struct.pack("<IIII", 1700000000 + n // 1000, n % 1000 * 1000, len(frame), len(frame)))
                f.write(frame)
                n += 1
        if all(at[k] >= len(kinds[k]) for k in range(4)):
            break
print(n)
