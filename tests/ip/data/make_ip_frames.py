"""Writes the IP-layer captures of the IP tests into the folder given, one classic pcap per case
(Ethernet link type), made with scapy: options, checksums good and bad, fragments in and out of
order, IP in IP, AH and ESP-NULL with HMAC-SHA1-96 (transport and tunnel mode)."""
import os
import sys

from scapy.all import (AH, ESP, IP, TCP, UDP, Ether, IPOption_NOP, IPOption_RR, IPOption_Timestamp,
                       IPv6, IPv6ExtHdrFragment, IPv6ExtHdrHopByHop, Raw, fragment, fragment6, wrpcap)
from scapy.layers.ipsec import SecurityAssociation

out = sys.argv[1]
E = Ether(src="02:00:00:00:00:01", dst="02:00:00:00:00:02")


def save(name, packets):
    wrpcap(os.path.join(out, name + ".pcap"), packets, linktype=1)


def build(p):
    return p.__class__(bytes(p))


payload = bytes((i * 7 + 3) % 256 for i in range(3000))

save("opts", [E / IP(src="10.0.0.1", dst="10.0.0.2", id=7,
                     options=[IPOption_RR(routers=["1.2.3.4", "5.6.7.8"]), IPOption_NOP(),
                              IPOption_Timestamp(flg=0, timestamp=123456)]) / UDP(sport=1000, dport=2000) / b"hello"])
bad_ip = build(E / IP(src="10.0.0.1", dst="10.0.0.2") / UDP(sport=1, dport=2) / b"x")
bad_ip[IP].chksum ^= 0x1111
save("badip", [bad_ip])
bad_udp = build(E / IP(src="10.0.0.1", dst="10.0.0.2") / UDP(sport=1, dport=2) / b"xyz")
bad_udp[UDP].chksum ^= 0x0101
save("badudp", [bad_udp])
# A datagram whose checksum computes to 0 carries 0xFFFF: two payload octets chosen for it.
probe = IP(bytes(IP(src="10.0.0.1", dst="10.0.0.2") / UDP(sport=1, dport=2) / b"\0\0"))
s0 = ~probe[UDP].chksum & 0xFFFF
word = (0xFFFF - s0) % 0xFFFF
save("udp_ffff", [E / IP(src="10.0.0.1", dst="10.0.0.2") / UDP(sport=1, dport=2) / word.to_bytes(2, "big")])
save("udp0", [E / IP(src="10.0.0.1", dst="10.0.0.2") / UDP(sport=1, dport=2, chksum=0) / b"nochecksum"])
save("tcpsyn", [E / IP(src="10.0.0.1", dst="10.0.0.2") /
                TCP(sport=40000, dport=80, flags="S", seq=1000,
                    options=[("MSS", 1460), ("SAckOK", b""), ("Timestamp", (1, 0)), ("NOP", None), ("WScale", 7)])])
bad_tcp = build(E / IP(src="10.0.0.1", dst="10.0.0.2") / TCP(sport=1, dport=2, flags="PA") / b"abc")
bad_tcp[TCP].chksum ^= 0x0f0f
save("badtcp", [bad_tcp])

d1 = IP(src="10.0.0.1", dst="10.0.0.2", id=0x1111) / UDP(sport=5000, dport=6000) / payload
d2 = IP(src="10.0.0.1", dst="10.0.0.2", id=0x2222) / UDP(sport=5000, dport=6000) / payload[::-1]
f1 = [E / f for f in fragment(d1, fragsize=1000)]
f2 = [E / f for f in fragment(d2, fragsize=1000)]
save("frag4_rev", list(reversed(f1)))
save("frag4_inter", [f1[0], f2[3], f1[3], f2[0], f1[2], f2[2], f2[1], f1[1]])

v6a = IPv6(src="2001:db8::1", dst="2001:db8::2") / IPv6ExtHdrHopByHop() / IPv6ExtHdrFragment(id=0xabc) / \
    UDP(sport=5000, dport=6000) / payload
v6b = IPv6(src="2001:db8::1", dst="2001:db8::2") / IPv6ExtHdrHopByHop() / IPv6ExtHdrFragment(id=0xdef) / \
    UDP(sport=5000, dport=6000) / payload[::-1]
g1 = [E / f for f in fragment6(v6a, 1280)]
g2 = [E / f for f in fragment6(v6b, 1280)]
save("frag6_hbh_inter", [g1[1], g2[0], g1[0], g2[2], g1[2], g2[1]])

inner4 = IP(src="192.168.0.1", dst="192.168.0.2") / UDP(sport=7, dport=9) / b"inner"
inner6 = IPv6(src="2001:db8::a", dst="2001:db8::b") / UDP(sport=7, dport=9) / b"inner"
save("ip4in4", [E / IP(src="10.0.0.1", dst="10.0.0.2") / inner4])
save("ip6in4", [E / IP(src="10.0.0.1", dst="10.0.0.2") / inner6])
save("ip4in6", [E / IPv6(src="2001:db8::1", dst="2001:db8::2") / inner4])
save("ip6in6", [E / IPv6(src="2001:db8::1", dst="2001:db8::2") / inner6])

key = b"0123456789abcdefghij"
sa_esp = SecurityAssociation(ESP, spi=0x1001, crypt_algo="NULL", crypt_key=None, auth_algo="HMAC-SHA1-96",
                             auth_key=key)
sa_ah = SecurityAssociation(AH, spi=0x2002, auth_algo="HMAC-SHA1-96", auth_key=key)
save("esp_udp", [E / sa_esp.encrypt(IP(src="10.0.0.1", dst="10.0.0.2") / UDP(sport=1111, dport=2222) / b"esp null")])
save("esp_tcp", [E / sa_esp.encrypt(IP(src="10.0.0.1", dst="10.0.0.2") / TCP(sport=1111, dport=2222, flags="PA") /
                                    b"esp null tcp")])
save("esp6_udp", [E / sa_esp.encrypt(IPv6(src="2001:db8::1", dst="2001:db8::2") / UDP(sport=1111, dport=2222) /
                                     b"esp null over ipv6")])
tunnel = SecurityAssociation(ESP, spi=0x3003, crypt_algo="NULL", crypt_key=None, auth_algo="HMAC-SHA1-96",
                             auth_key=key, tunnel_header=IP(src="172.16.0.1", dst="172.16.0.2"))
save("esp_tunnel", [E / tunnel.encrypt(inner4)])
save("ah_tcp", [E / sa_ah.encrypt(IP(src="10.0.0.1", dst="10.0.0.2") / TCP(sport=1, dport=2, flags="A") / b"ah")])
save("ah_udp", [E / sa_ah.encrypt(IP(src="10.0.0.1", dst="10.0.0.2") / UDP(sport=1111, dport=2222) / b"ah udp")])
ah_tunnel = SecurityAssociation(AH, spi=0x4004, auth_algo="HMAC-SHA1-96", auth_key=key,
                                tunnel_header=IP(src="172.16.0.1", dst="172.16.0.2"))
save("ah_tunnel4", [E / ah_tunnel.encrypt(inner4)])
save("ah_tunnel6", [E / ah_tunnel.encrypt(inner6)])
tunnel6 = SecurityAssociation(ESP, spi=0x5005, crypt_algo="NULL", crypt_key=None, auth_algo="HMAC-SHA1-96",
                              auth_key=key, tunnel_header=IP(src="172.16.0.1", dst="172.16.0.2"))
save("esp_tunnel6", [E / tunnel6.encrypt(inner6)])
# Integrity check values of 16 and 32 octets (HMAC-SHA-256-128, HMAC-SHA-512-256, as IKE daemons
# negotiate them today): tunnel mode over IPv4 and IPv6, transport mode; and an encrypted payload.
for auth, akey, tag in (("SHA2-256-128", b"k" * 32, "sha256"), ("SHA2-512-256", b"k" * 64, "sha512")):
    t4 = SecurityAssociation(ESP, spi=0x6006, crypt_algo="NULL", crypt_key=None, auth_algo=auth, auth_key=akey,
                             tunnel_header=IP(src="172.16.0.1", dst="172.16.0.2"))
    t6 = SecurityAssociation(ESP, spi=0x7007, crypt_algo="NULL", crypt_key=None, auth_algo=auth, auth_key=akey,
                             tunnel_header=IPv6(src="2001:db8::1", dst="2001:db8::2"))
    tr = SecurityAssociation(ESP, spi=0x8008, crypt_algo="NULL", crypt_key=None, auth_algo=auth, auth_key=akey)
    save("esp_tunnel_" + tag, [E / t4.encrypt(inner4)])
    save("esp_tunnel6_" + tag, [E / t4.encrypt(inner6)])
    save("esp6_tunnel6_" + tag, [E / t6.encrypt(inner6)])
    save("esp_udp_" + tag, [E / tr.encrypt(IP(src="10.0.0.1", dst="10.0.0.2") / UDP(sport=1111, dport=2222) /
                                          (b"esp null " + tag.encode()))])
    save("esp_tcp_" + tag, [E / tr.encrypt(IP(src="10.0.0.1", dst="10.0.0.2") / TCP(sport=1111, dport=2222, flags="PA") /
                                          b"esp null tcp")])
aes = SecurityAssociation(ESP, spi=0x9009, crypt_algo="AES-CBC", crypt_key=b"0123456789abcdef", auth_algo="SHA2-256-128",
                          auth_key=b"k" * 32, tunnel_header=IP(src="172.16.0.1", dst="172.16.0.2"))
save("esp_aes_tunnel", [E / aes.encrypt(inner4)])

# A TCP conversation in which one client segment comes twice (a retransmission), closed by FIN
# from both sides.
C, S = ("10.0.0.1", 40001), ("10.0.0.2", 8080)


def seg(src, dst, seq, ack, flags, data=b""):
    return E / IP(src=src[0], dst=dst[0]) / TCP(sport=src[1], dport=dst[1], seq=seq, ack=ack, flags=flags) / data


parts = [b"GET /one HTTP/1.1\r\n", b"Host: example\r\n", b"X-Long: " + b"z" * 700 + b"\r\n", b"\r\n"]
cs = 1000
offsets = []
for p in parts:
    offsets.append(cs + 1)
    cs += len(p)
answer = b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"
train = [seg(C, S, 1000, 0, "S"), seg(S, C, 5000, 1001, "SA"), seg(C, S, 1001, 5001, "A"),
         seg(C, S, offsets[0], 5001, "PA", parts[0]), seg(C, S, offsets[1], 5001, "PA", parts[1]),
         seg(C, S, offsets[1], 5001, "PA", parts[1]), seg(C, S, offsets[2], 5001, "PA", parts[2]),
         seg(C, S, offsets[3], 5001, "PA", parts[3]),
         seg(S, C, 5001, cs + 1, "PA", answer), seg(C, S, cs + 1, 5001 + len(answer), "FA"),
         seg(S, C, 5001 + len(answer), cs + 2, "FA"), seg(C, S, cs + 2, 5002 + len(answer), "A")]
save("tcp_stream", train)
