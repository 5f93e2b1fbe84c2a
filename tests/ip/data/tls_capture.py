"""Shared pieces of the live TLS capture scripts: running a tool, a free loopback port, the relay
that keeps the octets of each direction, writing the two streams as a capture, and walking the
handshake messages of tshark's JSON (read with object pairs kept as lists)."""
import socket
import subprocess
import threading
import time


def run(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60, **kw)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def relay(listener, server_port, record, chunk=0):
    """Passes one connection on to the server. With chunk, each side's data goes out in pieces of
    at most that many octets, one TCP segment each, so that records straddle segments."""
    conn, _ = listener.accept()
    up = socket.create_connection(("127.0.0.1", server_port), timeout=10)
    conn.settimeout(10)
    if chunk:
        for s in (conn, up):
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def pump(src, dst, direction):
        try:
            while True:
                data = src.recv(65536)
                if not data:
                    break
                record.append((direction, data))
                if chunk:
                    for i in range(0, len(data), chunk):
                        dst.sendall(data[i:i + chunk])
                        time.sleep(0.002)
                else:
                    dst.sendall(data)
        except OSError:
            pass
        try:
            dst.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    a = threading.Thread(target=pump, args=(conn, up, 0))
    b = threading.Thread(target=pump, args=(up, conn, 1))
    a.start()
    b.start()
    a.join(15)
    b.join(15)
    conn.close()
    up.close()


def write_pcap(path, record):
    from scapy.all import Ether, IP, TCP, wrpcap
    c, s = ("127.0.0.1", 40000), ("127.0.0.1", 4433)
    seq = [1000, 5000]
    pkts = [Ether() / IP(src=c[0], dst=s[0]) / TCP(sport=c[1], dport=s[1], flags="S", seq=seq[0] - 1),
            Ether() / IP(src=s[0], dst=c[0]) / TCP(sport=s[1], dport=c[1], flags="SA", seq=seq[1] - 1, ack=seq[0]),
            Ether() / IP(src=c[0], dst=s[0]) / TCP(sport=c[1], dport=s[1], flags="A", seq=seq[0], ack=seq[1])]
    for direction, data in record:
        for i in range(0, len(data), 1400):
            part = data[i:i + 1400]
            src, dst = (c, s) if direction == 0 else (s, c)
            pkts.append(Ether() / IP(src=src[0], dst=dst[0]) /
                        TCP(sport=src[1], dport=dst[1], flags="PA", seq=seq[direction],
                            ack=seq[1 - direction]) / part)
            seq[direction] += len(part)
    wrpcap(path, pkts)


def pairs(node):
    """tshark's JSON repeats keys in one object: objects are read as lists of pairs."""
    return node if isinstance(node, list) and all(isinstance(p, tuple) for p in node) else None


def walk(node, found):
    """The handshake messages of a tshark JSON tree, each with the hex of its octets."""
    items = pairs(node)
    if items is not None:
        raw = None
        for k, v in items:
            if k == "tls.handshake_raw":
                raw = v[0]
            elif k == "tls.handshake" and pairs(v) is not None:
                found.append((v, raw))
                raw = None
            else:
                walk(v, found)
    elif isinstance(node, list):
        for v in node:
            walk(v, found)
