#!/usr/bin/env python3
"""Writes a classic pcap of one Ethernet/IPv4/TCP frame over 127.0.0.1 with the given payload.

Usage: tcp_payload_pcap.py OUT.pcap SPORT DPORT HEX

The listing tests put a TLS record or an HTTP message in it for tshark to dissect.
"""
import struct
import sys


def main():
    path, sport, dport, payload = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), bytes.fromhex(sys.argv[4])
    tcp = struct.pack('!HHIIBBHHH', sport, dport, 1000, 1, 5 << 4, 0x18, 65535, 0, 0)
    loopback = bytes([127, 0, 0, 1])
    ip = struct.pack('!BBHHHBBH4s4s', 0x45, 0, 20 + len(tcp) + len(payload), 1, 0, 64, 6, 0, loopback, loopback)
    frame = b'\0' * 12 + b'\x08\x00' + ip + tcp + payload
    with open(path, 'wb') as f:
        f.write(struct.pack('<IHHiIII', 0xa1b2c3d4, 2, 4, 0, 0, 65535, 1))
        f.write(struct.pack('<IIII', 0, 0, len(frame), len(frame)) + frame)


if __name__ == '__main__':
    main()
