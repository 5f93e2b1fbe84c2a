#!/usr/bin/python3
"""Makes stack-frames.pcap: frames captured on the loopback interface (a UDP exchange and a TCP
connection between two local sockets) followed by frames built with scapy (802.1Q, IPv6, ICMP,
DNS over UDP and TCP, TCP with every flag). Run as root (the capture needs CAP_NET_RAW):

    /usr/bin/python3 make_frames.py [output.pcap]
"""
import socket
import sys
import threading
import time

from scapy.all import (DNS, DNSQR, DNSRR, ICMP, IP, TCP, UDP, AsyncSniffer, Dot1Q, Ether, IPv6, Raw,
                       wrpcap)

UDP_PORT = 47653
TCP_PORT = 47654


def loopback_frames():
    sniffer = AsyncSniffer(iface="lo", filter=f"udp port {UDP_PORT} or tcp port {TCP_PORT}")
    sniffer.start()
    time.sleep(0.5)
    # A UDP request and its answer.
    server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    server.bind(("127.0.0.1", UDP_PORT))
    client = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    client.sendto(b"hello over udp", ("127.0.0.1", UDP_PORT))
    data, peer = server.recvfrom(100)
    server.sendto(data.upper(), peer)
    client.recvfrom(100)
    client.close()
    server.close()
    # A TCP connection: handshake, data both ways, close.
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", TCP_PORT))
    listener.listen(1)

    def serve():
        conn, _ = listener.accept()
        conn.sendall(conn.recv(100)[::-1])
        conn.close()

    t = threading.Thread(target=serve)
    t.start()
    c = socket.create_connection(("127.0.0.1", TCP_PORT))
    c.sendall(b"hello over tcp")
    c.recv(100)
    c.close()
    t.join()
    listener.close()
    time.sleep(0.5)
    return list(sniffer.stop())


def made_frames():
    mac = dict(src="02:00:00:00:00:01", dst="02:00:00:00:00:02")
    dns_q = DNS(id=0x1234, rd=1, qd=DNSQR(qname="example.org"))
    dns_notify = DNS(id=0x4321, opcode=4, qd=DNSQR(qname="example.org", qtype="SOA"))
    dns_a = DNS(id=0x1234, qr=1, ra=1, qd=DNSQR(qname="example.org"), an=DNSRR(rrname="example.org", rdata="192.0.2.7"))
    frames = [
        Ether(**mac) / Dot1Q(vlan=42, prio=5) / IP(src="192.0.2.1", dst="192.0.2.2") / UDP(sport=5353, dport=53) / dns_q,
        Ether(**mac) / IP(src="192.0.2.2", dst="192.0.2.1") / UDP(sport=53, dport=5353) / dns_a,
        Ether(**mac) / IPv6(src="2001:db8::1", dst="2001:db8::2") / UDP(sport=5300, dport=53) / dns_notify,
        Ether(**mac) / Dot1Q(vlan=7) / IPv6(src="2001:db8::1", dst="2001:db8::2") / TCP(sport=40000, dport=80, flags="S"),
        Ether(**mac) / IP(src="192.0.2.1", dst="192.0.2.9") / ICMP(type=8, id=1, seq=1) / Raw(b"ping-data"),
        Ether(**mac) / IP(src="192.0.2.9", dst="192.0.2.1") / ICMP(type=0, id=1, seq=1) / Raw(b"ping-data"),
        Ether(**mac) / IP(src="192.0.2.1", dst="192.0.2.2") / TCP(sport=40001, dport=53, flags="PA") /
        Raw(bytes([0, len(dns_q)]) + bytes(dns_q)),
    ]
    # TCP with every flag alone and a few mixes, also the ECN and reserved bits.
    for flags in ["F", "S", "R", "P", "A", "U", "E", "C", "N", "FSRPAUECN", "SA", "FA", "RA", "SEC"]:
        frames.append(Ether(**mac) / IP(src="192.0.2.1", dst="192.0.2.2") /
                      TCP(sport=40002, dport=8080, flags=flags, seq=1000, ack=2000 if "A" in flags else 0))
    frames.append(Ether(**mac) / IP(src="192.0.2.1", dst="192.0.2.2") /
                  TCP(sport=40003, dport=8080, flags="A", reserved=5, seq=7))
    frames.append(Ether(**mac) / IPv6(src="2001:db8::1", dst="2001:db8::2") / TCP(sport=40004, dport=8080, flags="PA") /
                  Raw(b"v6 data"))
    return frames


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "stack-frames.pcap"
    wrpcap(out, loopback_frames() + made_frames())
