"""Writes one capture file per link-layer case into the folder given as the only argument.

Each file holds one packet; its name is the case name with ".pcap". Made with scapy so that the
frames come from an implementation independent of ours."""
import struct
import sys
import zlib

from scapy.all import (
    IP, IPv6, UDP, ICMP, LLC, SNAP, STP, CookedLinux, Dot1Q, Dot3, Ether, Raw, Padding,
)
from scapy.contrib.mpls import MPLS
from scapy.utils import PcapWriter

out = sys.argv[1]
A = "02:00:00:00:00:01"
B = "00:1b:21:3c:4d:5e"
ip4 = IP(src="10.0.0.1", dst="10.0.0.2", ttl=9) / UDP(sport=1234, dport=5678) / Raw(b"payload!" * 6)
ip6 = IPv6(src="fe80::1", dst="fe80::2") / UDP(sport=1, dport=2) / Raw(b"six")


def fcs(frame):
    return frame + struct.pack("<I", zlib.crc32(frame) & 0xFFFFFFFF)


def write(name, pkt, linktype=1):
    writer = PcapWriter(f"{out}/{name}.pcap", linktype=linktype, sync=True)
    writer.write(bytes(pkt))
    writer.close()


write("eth_pad", Ether(dst=B, src=A) / IP(src="10.0.0.1", dst="10.0.0.2") / ICMP() / Padding(b"\0" * 18))
write("eth_fcs", fcs(bytes(Ether(dst=B, src=A) / ip4)))
write("eth_badfcs", bytes(Ether(dst=B, src=A) / ip4) + b"\xde\xad\xbe\xef")
write("eth_ipv6", Ether(dst=B, src=A) / ip6)
write("vlan2", Ether(dst=B, src=A) / Dot1Q(vlan=100, prio=3, id=1) / Dot1Q(vlan=200) / ip4)
write("vlan_snap", Dot3(dst=B, src=A) / LLC(dsap=0xAA, ssap=0xAA, ctrl=3) / SNAP(OUI=0, code=0x8100)
      / Dot1Q(vlan=5) / ip4)
write("mpls2", Ether(dst=B, src=A, type=0x8847) / MPLS(label=16, cos=2, s=0, ttl=64)
      / MPLS(label=17, cos=0, s=1, ttl=63) / ip4)
write("mpls_cw", Ether(dst=B, src=A, type=0x8847) / MPLS(label=18, s=1, ttl=5)
      / Raw(b"\x00\x00\x00\x07") / Ether(dst=A, src=B) / ip4)
write("mpls_ipv6", Ether(dst=B, src=A, type=0x8847) / MPLS(label=19, s=1, ttl=5) / ip6)
write("llc_snap_ip", Dot3(dst=B, src=A) / LLC(dsap=0xAA, ssap=0xAA, ctrl=3) / SNAP(OUI=0, code=0x0800) / ip4)
write("stp", Dot3(dst="01:80:c2:00:00:00", src=A) / LLC(dsap=0x42, ssap=0x42, ctrl=3) / STP())
# Spanning-tree BPDUs as bridges send them: the 802.3 length covers LLC and BPDU, the frame is
# padded to the 60-octet minimum; a configuration BPDU and a rapid one (with its version-1 length).
write("stp_padded", Dot3(dst="01:80:c2:00:00:00", src=A, len=38) / LLC(dsap=0x42, ssap=0x42, ctrl=3)
      / STP(rootid=32768, rootmac=A, bridgeid=32768, bridgemac=A, portid=0x8001) / Padding(b"\0" * 8))
write("rstp_padded", Dot3(dst="01:80:c2:00:00:00", src=A, len=39) / LLC(dsap=0x42, ssap=0x42, ctrl=3)
      / STP(version=2, bpdutype=2, bpduflags=0x3c, rootid=32768, rootmac=A, bridgeid=32768, bridgemac=A,
            portid=0x8002) / Raw(b"\0") / Padding(b"\0" * 7))
write("cmd", Ether(dst=B, src=A, type=0x8909) / Raw(b"\x01\x01\x00\x01\x12\x34\x08\x00") / ip4)
write("null_v4", b"\x02\x00\x00\x00" + bytes(ip4), linktype=0)
write("null_v6", b"\x1c\x00\x00\x00" + bytes(ip6), linktype=0)
write("enc_v4", b"\x02\x00\x00\x00" + b"\x00\x00\x10\x01" + b"\x00\x0c\x00\x00" + bytes(ip4), linktype=109)
write("sll_v4", CookedLinux(pkttype=4, lladdrtype=1, lladdrlen=6, src=bytes.fromhex("001b213c4d5e0000"),
                            proto=0x0800) / ip4, linktype=113)
write("sll_vlan", CookedLinux(pkttype=0, lladdrtype=1, lladdrlen=6, src=bytes.fromhex("0200000000010000"),
                              proto=0x8100) / Dot1Q(vlan=7) / ip4, linktype=113)
write("sll_lo", CookedLinux(pkttype=0, lladdrtype=772, lladdrlen=0, src=b"\0" * 8, proto=0x86DD) / ip6,
      linktype=113)
