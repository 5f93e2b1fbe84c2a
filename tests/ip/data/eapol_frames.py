"""EAPOL frames built with scapy and what tshark reads in them.

The frames: EAPOL-Start over Ethernet, EAPOL-Logoff over 802.1Q, an EAP-Packet with an EAP
Identity request, EAPOL-Key frames as raw RSN descriptors (4-way handshake messages 1 to 3: no
key data, key data in the clear, encrypted key data), a raw WPA descriptor (type 254) and two RC4
descriptors (type 1, IEEE 802.1X-2004 7.6: one with its key, one whose key is derived). They
are written as one capture and read by tshark; for every frame it prints
  FRAME <name> <hex of the frame>
  F <field> <value>    the eapol.* and wlan_rsna_eapol.* fields tshark shows, in order
Usage: eapol_frames.py FOLDER. Exits with 77 when tshark or scapy is missing."""
import json
import subprocess
import sys

out = sys.argv[1]
try:
    from scapy.all import Ether, Dot1Q, wrpcap, Raw
    from scapy.layers.eap import EAPOL, EAP
except ImportError:
    sys.exit(77)

AP, STA = "00:11:22:33:44:55", "66:77:88:99:aa:bb"


def key_body(desc_type, info, key_len, replay, nonce, mic, data):
    return (bytes([desc_type]) + info.to_bytes(2, "big") + key_len.to_bytes(2, "big") + replay.to_bytes(8, "big") +
            nonce + bytes(16) + bytes(8) + bytes(8) + mic + len(data).to_bytes(2, "big") + data)


def rc4_body(key_len, replay, iv, index, signature, key):
    return (bytes([1]) + key_len.to_bytes(2, "big") + replay.to_bytes(8, "big") + iv + bytes([index]) + signature +
            key)


RSN_IE = bytes.fromhex("30140100000fac040100000fac040100000fac020000")
ANONCE = bytes(range(1, 33))
SNONCE = bytes(range(101, 133))
MIC = bytes(range(200, 216))

FRAMES = [
    ("start", Ether(src=STA, dst="01:80:c2:00:00:03") / EAPOL(version=2, type=1)),
    ("logoff-vlan", Ether(src=STA, dst=AP) / Dot1Q(vlan=7, prio=5) / EAPOL(version=1, type=2)),
    ("eap-identity", Ether(src=AP, dst=STA) / EAPOL(version=2, type=0) / EAP(code=1, id=1, type=1)),
    ("key-m1", Ether(src=AP, dst=STA) / EAPOL(version=2, type=3) /
     Raw(key_body(2, 0x008A, 16, 1, ANONCE, bytes(16), b""))),
    ("key-m2", Ether(src=STA, dst=AP) / EAPOL(version=1, type=3) /
     Raw(key_body(2, 0x010A, 0, 1, SNONCE, MIC, RSN_IE))),
    ("key-m3", Ether(src=AP, dst=STA) / EAPOL(version=2, type=3) /
     Raw(key_body(2, 0x13CA, 16, 2, ANONCE, MIC, bytes(range(24))))),
    ("key-wpa", Ether(src=AP, dst=STA) / EAPOL(version=1, type=3) /
     Raw(key_body(254, 0x0089, 32, 5, ANONCE, bytes(16), b""))),
    ("key-rc4", Ether(src=AP, dst=STA) / EAPOL(version=1, type=3) /
     Raw(rc4_body(13, 0x0102030405060708, bytes(range(16)), 0x81, MIC, bytes(range(50, 63))))),
    ("key-rc4-derived", Ether(src=AP, dst=STA) / EAPOL(version=1, type=3) /
     Raw(rc4_body(5, 9, bytes(range(16, 32)), 0x02, MIC, b""))),
]


def pairs(node):
    return node if isinstance(node, list) and all(isinstance(p, tuple) for p in node) else None


def collect(node, fields):
    items = pairs(node)
    if items is not None:
        for k, v in items:
            if (k.startswith("eapol.") or k.startswith("wlan_rsna_eapol.")) and isinstance(v, str):
                fields.append((k, v))
            else:
                collect(v, fields)
    elif isinstance(node, list):
        for v in node:
            collect(v, fields)


def main():
    if subprocess.run(["which", "tshark"], stdout=subprocess.DEVNULL).returncode != 0:
        sys.exit(77)
    pcap = f"{out}/eapol.pcap"
    wrpcap(pcap, [f for _, f in FRAMES])
    r = subprocess.run(["tshark", "-r", pcap, "-T", "json"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=30)
    if r.returncode != 0:
        sys.exit(77)
    packets = json.loads(r.stdout, object_pairs_hook=lambda p: p)
    for (name, frame), packet in zip(FRAMES, packets):
        print(f"FRAME {name} {bytes(frame).hex()}")
        fields = []
        collect(packet, fields)
        for k, v in fields:
            print(f"F {k} {v}")


main()
