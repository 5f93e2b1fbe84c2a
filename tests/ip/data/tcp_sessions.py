"""Captures live TCP sessions on the "lo" interface (Ethernet link type) into tcp_live.pcap in the
folder given as the only argument, and writes tcp_retx.pcap: the same capture with some data
segments sent again (an immediate copy, a copy a few frames later, a copy of the first data segment
of the other direction). The sessions, between a client and a server of this script on a free
port of 127.0.0.1:
  1. request and answer in several segments, then FIN from the client and FIN from the server;
  2. the client sends, the server answers and resets the connection (SO_LINGER 0);
  3. the server sends first, then FIN from the server and FIN from the client;
  4. over ::1 when the host has it (the script then prints "v6"): request, answer, FIN from the
     client and FIN from the server.
It prints "port N" with the server's port. Before the capture stops, it waits until the capture
file has stopped growing, so that a loaded machine's late segments are in it.
tcp_retx.pcap also gets a keep-alive: a one-octet segment one below the client's next sequence
number after its last request segment.
Exits with 77 when tcpdump cannot capture here."""
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

out = sys.argv[1]
if shutil.which("tcpdump") is None:
    sys.exit(77)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


port = free_port()
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", port))
listener.listen(4)
listener.settimeout(10)


def pause():
    # Long enough for the peer's acknowledgement, so that every send is a segment of its own.
    time.sleep(0.05)


def server():
    try:
        # 1: read the request up to its end, answer in two segments, FIN after the client's.
        c, _ = listener.accept()
        c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        got = b""
        while not got.endswith(b"END\n"):
            got += c.recv(4096)
        c.sendall(b"ANSWER part one;")
        pause()
        c.sendall(b"ANSWER part two.\n")
        while c.recv(4096):
            pass
        pause()
        c.close()
        # 2: answer, then reset.
        c, _ = listener.accept()
        c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        c.recv(4096)
        c.sendall(b"going away")
        pause()
        c.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        c.close()
        # 3: the server speaks first and closes first.
        c, _ = listener.accept()
        c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        for i in range(3):
            c.sendall(b"banner line %d\r\n" % i + b"x" * (100 * i))
            pause()
        c.shutdown(socket.SHUT_WR)
        while c.recv(4096):
            pass
        c.close()
    except OSError:
        pass


dump_path = os.path.join(out, "tcp_live.pcap")
dump = subprocess.Popen(["tcpdump", "-i", "lo", "-U", "-s", "0", "-B", "4096", "-w", dump_path, "tcp", "port",
                         str(port)], stderr=subprocess.PIPE, text=True)
ok = False
try:
    if "listening" not in dump.stderr.readline():
        sys.exit(77)
    time.sleep(0.3)
    t = threading.Thread(target=server)
    t.start()
    # 1
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    for piece in (b"REQUEST line one\n", b"REQUEST " + b"y" * 900 + b"\n", b"END\n"):
        s.sendall(piece)
        pause()
    answer = b""
    while len(answer) < 33:
        answer += s.recv(4096)
    s.shutdown(socket.SHUT_WR)
    while s.recv(4096):
        pass
    s.close()
    pause()
    # 2
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    s.sendall(b"hello there")
    s.recv(4096)
    try:
        while s.recv(4096):
            pass
    except ConnectionResetError:
        pass
    s.close()
    pause()
    # 3
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    while s.recv(4096):
        pass
    pause()
    s.close()
    t.join(15)
    # 4
    try:
        listener6 = socket.socket(socket.AF_INET6)
        listener6.bind(("::1", port))
        listener6.listen(1)
        listener6.settimeout(10)
    except OSError:
        listener6 = None
    if listener6 is not None:
        def server6():
            try:
                c, _ = listener6.accept()
                c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                c.recv(4096)
                c.sendall(b"six answers")
                while c.recv(4096):
                    pass
                pause()
                c.close()
            except OSError:
                pass
        t6 = threading.Thread(target=server6)
        t6.start()
        s = socket.create_connection(("::1", port), timeout=10)
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        s.sendall(b"six asks")
        s.recv(4096)
        pause()
        s.shutdown(socket.SHUT_WR)
        while s.recv(4096):
            pass
        s.close()
        t6.join(15)
        listener6.close()
        print("v6")
    ok = True
    print("port %d" % port)
    # tcpdump writes each packet as it comes (-U): the capture is complete once its file has kept
    # its size for a while.
    time.sleep(0.5)
    last, steady, deadline = -1, 0, time.time() + 15
    while steady < 4 and time.time() < deadline:
        size = os.path.getsize(dump_path) if os.path.exists(dump_path) else 0
        steady = steady + 1 if size == last else 0
        last = size
        time.sleep(0.25)
finally:
    dump.send_signal(signal.SIGINT)
    dump.wait(timeout=10)
    listener.close()
if not ok:
    sys.exit(1)

# Segments sent again, made by copying records of the capture.
with open(dump_path, "rb") as f:
    raw = f.read()
header, at, records = raw[:24], 24, []
magic = struct.unpack("<I", raw[:4])[0]
if magic != 0xA1B2C3D4 or struct.unpack("<I", raw[20:24])[0] != 1:
    sys.exit(1)
while at + 16 <= len(raw):
    caplen = struct.unpack("<I", raw[at + 8:at + 12])[0]
    records.append(raw[at:at + 16 + caplen])
    at += 16 + caplen


def tcp_payload_len(rec):
    frame = rec[16:]
    ip = frame[14:]
    if struct.unpack(">H", frame[12:14])[0] == 0x86DD:
        tcp = ip[40:]
        return struct.unpack(">H", ip[4:6])[0] - (tcp[12] >> 4) * 4, struct.unpack(">H", tcp[0:2])[0]
    ihl = (ip[0] & 15) * 4
    total = struct.unpack(">H", ip[2:4])[0]
    tcp = ip[ihl:]
    return total - ihl - (tcp[12] >> 4) * 4, struct.unpack(">H", tcp[0:2])[0]


data = [i for i, r in enumerate(records) if tcp_payload_len(r)[0] > 0]
if len(data) < 6:
    sys.exit(1)
client_port = tcp_payload_len(records[data[0]])[1]
from_client = [i for i in data if tcp_payload_len(records[i])[1] == client_port]
from_server = [i for i in data if tcp_payload_len(records[i])[1] != client_port]
# (index of the record copied, index of the record after which the copy is put)
copies = [(from_client[0], from_client[0]), (from_client[1], from_client[1] + 3), (from_server[0], from_server[0] + 1)]
inserts = {}
for src, after in copies:
    inserts.setdefault(after, []).append(records[src])


def checksum(b):
    if len(b) & 1:
        b += b"\0"
    s = sum(struct.unpack(">%dH" % (len(b) // 2), b))
    while s >> 16:
        s = (s & 0xFFFF) + (s >> 16)
    return ~s & 0xFFFF


def keep_alive(rec):
    frame = bytearray(rec[16:])
    ip = 14
    ihl = (frame[ip] & 15) * 4
    tcp = ip + ihl
    hl = (frame[tcp + 12] >> 4) * 4
    n = tcp_payload_len(rec)[0]
    seq = struct.unpack(">I", frame[tcp + 4:tcp + 8])[0]
    last = bytes(frame[tcp + hl + n - 1:tcp + hl + n])
    frame = frame[:tcp + hl] + last
    struct.pack_into(">H", frame, ip + 2, ihl + hl + 1)
    struct.pack_into(">H", frame, ip + 10, 0)
    struct.pack_into(">H", frame, ip + 10, checksum(bytes(frame[ip:ip + ihl])))
    struct.pack_into(">I", frame, tcp + 4, (seq + n - 1) & 0xFFFFFFFF)
    frame[tcp + 13] = 0x10
    struct.pack_into(">H", frame, tcp + 16, 0)
    pseudo = bytes(frame[ip + 12:ip + 20]) + struct.pack(">HH", 6, hl + 1)
    struct.pack_into(">H", frame, tcp + 16, checksum(pseudo + bytes(frame[tcp:])))
    return rec[:8] + struct.pack("<II", len(frame), len(frame)) + bytes(frame)


inserts.setdefault(from_client[2] + 1, []).append(keep_alive(records[from_client[2]]))
with open(os.path.join(out, "tcp_retx.pcap"), "wb") as f:
    f.write(header)
    for i, r in enumerate(records):
        f.write(r)
        for copy in inserts.get(i, []):
            f.write(copy)
