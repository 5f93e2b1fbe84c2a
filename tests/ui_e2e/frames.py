"""Frames and classic captures that the rows give the program to import: Ethernet, IPv4 (with its
header checksum), UDP and a DNS query for "a.marlowin.test"."""
import socket
import struct


def ethernet(ether_type, payload):
    return b"\x02\0\0\0\0\x02\x02\0\0\0\0\x01" + struct.pack("!H", ether_type) + payload


def ipv4(src, dst, payload):
    header = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(payload), 1, 0, 64, 17, 0, socket.inet_aton(src),
                         socket.inet_aton(dst))
    total = sum(struct.unpack("!10H", header))
    total = (total & 0xFFFF) + (total >> 16)
    return header[:10] + struct.pack("!H", ~total & 0xFFFF) + header[12:] + payload


def udp(sport, dport, payload):
    return struct.pack("!HHHH", sport, dport, 8 + len(payload), 0) + payload


def dns_query(ident):
    name = b"".join(bytes([len(p)]) + p for p in b"a.marlowin.test".split(b".")) + b"\0"
    return struct.pack("!HHHHHH", ident, 0x0100, 1, 0, 0, 0) + name + struct.pack("!HH", 1, 1)


def write_dns_query_capture(path):
    """A classic capture of one DNS query over UDP from 10.0.0.1 to 10.0.0.2."""
    frame = ethernet(0x0800, ipv4("10.0.0.1", "10.0.0.2", udp(40000, 53, dns_query(7))))
    with open(path, "wb") as f:
        f.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
        f.write(struct.pack("<IIII", 1000, 0, len(frame), len(frame)) + frame)
