"""A capture of DNS queries and their answers for the call-intake benchmark.

Arguments: the pcap path, the number of queries, the number of calls open at once. Ethernet II
frames, IPv4, UDP: queries from 10.0.x.y (a client port and DNS ID per query) to 10.0.0.53:53;
the queries go out in rounds of that many, each round followed by all its answers, so that at
the end of a round that many calls are open. One microsecond between frames. Checksums 0."""
import struct
import sys

path, total, open_at_once = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
SERVER = bytes([10, 0, 0, 53])
QUESTION = b"\x01a\x07marlowi\x04test\x00\x00\x01\x00\x01"
ANSWER_RR = b"\xc0\x0c\x00\x01\x00\x01\x00\x00\x00\x3c\x00\x04\xc0\x00\x02\x07"


def frame(src, sport, dst, dport, payload):
    udp = struct.pack("!HHHH", sport, dport, 8 + len(payload), 0) + payload
    ip = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), 0, 0x4000, 64, 17, 0, src, dst)
    return b"\x02\0\0\0\0\x02\x02\0\0\0\0\x01\x08\x00" + ip + udp


def client(n):
    # 2^16 - 1024 ports per address, then the next address.
    return bytes([10, 0, 1 + (n // 64512) // 250, 1 + (n // 64512) % 250]), 1024 + n % 64512


with open(path, "wb", buffering=1 << 22) as out:
    out.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
    t = 0
    chunk = []

    def put(data):
        global t
        chunk.append(struct.pack("<IIII", 1000 + t // 1000000, t % 1000000, len(data), len(data)) + data)
        t += 1
        if len(chunk) >= 10000:
            out.write(b"".join(chunk))
            chunk.clear()

    for start in range(0, total, open_at_once):
        end = min(total, start + open_at_once)
        for n in range(start, end):
            address, port = client(n)
            put(frame(address, port, SERVER, 53, struct.pack("!HHHHHH", n & 0xFFFF, 0x0100, 1, 0, 0, 0) + QUESTION))
        for n in range(start, end):
            address, port = client(n)
            put(frame(SERVER, 53, address, port,
                      struct.pack("!HHHHHH", n & 0xFFFF, 0x8180, 1, 1, 0, 0) + QUESTION + ANSWER_RR))
    out.write(b"".join(chunk))
