"""EAP frames built with scapy and what tshark reads in them.

The frames (EAPOL EAP-Packets over Ethernet, some over 802.1Q): Identity request and response,
MD5-Challenge, Nak, Success, an EAP-TLS start, a TLS Client Hello record (built with scapy's TLS
layer) split into three EAP-TLS fragments with "More Fragments" and the total length in the first,
and the same record in two PEAP fragments over 802.1Q. They are written as one capture and read by
tshark; for every frame it prints
  FRAME <name> <hex of the frame>
  F <field> <value>    the eap.* fields and the tls.record / tls.handshake type fields of the
                       reassembled record, in order
  RECORD <hex>         once: the TLS record that was split
Usage: eap_frames.py FOLDER. Exits with 77 when tshark or scapy is missing."""
import json
import subprocess
import sys

out = sys.argv[1]
try:
    from scapy.all import Ether, Dot1Q, wrpcap, load_layer
    from scapy.layers.eap import EAPOL, EAP, EAP_MD5, EAP_TLS, EAP_PEAP
    load_layer("tls")
    from scapy.layers.tls.record import TLS
    from scapy.layers.tls.handshake import TLSClientHello
    from scapy.layers.tls.extensions import TLS_Ext_ServerName, ServerName
except ImportError:
    sys.exit(77)

AP, STA = "00:11:22:33:44:55", "66:77:88:99:aa:bb"
FIELDS = ("eap.", "tls.record.content_type", "tls.record.length", "tls.handshake.type")


def eth(src, dst, vlan=None):
    e = Ether(src=src, dst=dst)
    return e / Dot1Q(vlan=vlan) if vlan is not None else e


def frames():
    record = bytes(TLS(msg=[TLSClientHello(ciphers=[0x1301, 0xc02f], gmt_unix_time=0x5f000000,
                                           random_bytes=bytes(range(28)),
                                           ext=[TLS_Ext_ServerName(servernames=[ServerName(
                                               servername=b"radius.example.test")])])]))
    third = (len(record) + 2) // 3
    parts = [record[:third], record[third:2 * third], record[2 * third:]]
    half = len(record) // 2
    f = [
        ("identity-req", eth(AP, STA) / EAPOL(version=2, type=0) / EAP(code=1, id=1, type=1)),
        ("identity-rsp", eth(STA, AP) / EAPOL(version=2, type=0) / EAP(code=2, id=1, type=1, identity=b"alice")),
        ("md5", eth(AP, STA) / EAPOL(version=2, type=0) /
         EAP_MD5(code=1, id=2, value=bytes(range(16)), optional_name=b"srv")),
        ("nak", eth(STA, AP) / EAPOL(version=2, type=0) / EAP(code=2, id=2, type=3, desired_auth_types=[13])),
        ("tls-start", eth(AP, STA) / EAPOL(version=2, type=0) / EAP_TLS(code=1, id=3, S=1)),
        ("tls-1", eth(STA, AP) / EAPOL(version=2, type=0) /
         EAP_TLS(code=2, id=3, L=1, M=1, tls_message_len=len(record), tls_data=parts[0])),
        ("tls-ack-1", eth(AP, STA) / EAPOL(version=2, type=0) / EAP_TLS(code=1, id=4)),
        ("tls-2", eth(STA, AP) / EAPOL(version=2, type=0) / EAP_TLS(code=2, id=4, M=1, tls_data=parts[1])),
        ("tls-ack-2", eth(AP, STA) / EAPOL(version=2, type=0) / EAP_TLS(code=1, id=5)),
        ("tls-3", eth(STA, AP) / EAPOL(version=2, type=0) / EAP_TLS(code=2, id=5, tls_data=parts[2])),
        ("peap-1-vlan", eth(STA, AP, 9) / EAPOL(version=2, type=0) /
         EAP_PEAP(code=2, id=7, L=1, M=1, version=2, tls_message_len=len(record), tls_data=record[:half])),
        ("peap-ack-vlan", eth(AP, STA, 9) / EAPOL(version=2, type=0) / EAP_PEAP(code=1, id=8, version=2)),
        ("peap-2-vlan", eth(STA, AP, 9) / EAPOL(version=2, type=0) /
         EAP_PEAP(code=2, id=8, version=2, tls_data=record[half:])),
        ("success", eth(AP, STA) / EAPOL(version=2, type=0) / EAP(code=3, id=8)),
    ]
    return record, f


def pairs(node):
    return node if isinstance(node, list) and all(isinstance(p, tuple) for p in node) else None


def collect(node, fields):
    items = pairs(node)
    if items is not None:
        for k, v in items:
            if k.startswith(FIELDS) and isinstance(v, str):
                fields.append((k, v))
            else:
                collect(v, fields)
    elif isinstance(node, list):
        for v in node:
            collect(v, fields)


def main():
    if subprocess.run(["which", "tshark"], stdout=subprocess.DEVNULL).returncode != 0:
        sys.exit(77)
    record, f = frames()
    pcap = f"{out}/eap.pcap"
    wrpcap(pcap, [p for _, p in f])
    r = subprocess.run(["tshark", "-r", pcap, "-T", "json"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=30)
    if r.returncode != 0:
        sys.exit(77)
    print(f"RECORD {record.hex()}")
    for (name, frame), packet in zip(f, json.loads(r.stdout, object_pairs_hook=lambda p: p)):
        print(f"FRAME {name} {bytes(frame).hex()}")
        fields = []
        collect(packet, fields)
        for k, v in fields:
            print(f"F {k} {v}")


main()
