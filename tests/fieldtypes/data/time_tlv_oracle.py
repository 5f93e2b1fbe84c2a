#!/usr/bin/python3
# Oracle of the time and TLV field-type tests: Python's datetime texts, NTP and IPv6-option
# packets made with scapy and read back by tshark, and tshark's view of a captured ClientHello.
# Every tshark run reads a pcap file written here; nothing touches the network.
import datetime
import json
import re
import subprocess
import sys

from scapy.all import IP, IPv6, TCP, UDP, Raw, wrpcap
from scapy.layers.inet6 import HBHOptUnknown, IPv6ExtHdrHopByHop, Pad1, PadN, RouterAlert

EPOCH = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)
NTP_TO_1970 = 2208988800


def collect(node, key, out):
    if isinstance(node, dict):
        for k, v in node.items():
            if k == key:
                if isinstance(v, list):
                    out.extend(v)
                else:
                    out.append(v)
            else:
                collect(v, key, out)
    elif isinstance(node, list):
        for v in node:
            collect(v, key, out)


def tshark(pcap, *extra):
    out = subprocess.run(["tshark", "-n", "-r", pcap, "-T", "json", "--no-duplicate-keys", *extra], check=True,
                         capture_output=True, timeout=60).stdout
    return json.loads(out)


def utc_text(seconds):
    try:
        return (EPOCH + datetime.timedelta(seconds=seconds)).strftime("%Y.%m.%d %H:%M:%S")
    except OverflowError:
        return "invalid"


def times():
    # Lines "ntp N" or "posix N": the text our types should show.
    for line in sys.stdin:
        kind, value = line.split()
        n = int(value)
        if kind == "ntp":
            if n == 0:
                print("unknown")
                continue
            s = n + (1 << 32) if n < NTP_TO_1970 else n
            print(utc_text(s - NTP_TO_1970))
        else:
            print(utc_text(n))


MONTHS = {m: i for i, m in enumerate(
    ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"], 1)}


def tshark_time(text):
    # "Jan  1, 2024 00:00:00.000000000 UTC" -> "2024.01.01 00:00:00"
    m = re.match(r"(\w{3})\s+(\d+), (\d+) (\d\d):(\d\d):(\d\d)", text)
    if not m:
        return text
    return "%04d.%02d.%02d %s:%s:%s" % (int(m.group(3)), MONTHS[m.group(1)], int(m.group(2)),
                                         m.group(4), m.group(5), m.group(6))


def ntp(pcap, ref, xmt):
    payload = bytearray(48)
    payload[0] = 0x24  # version 4, server
    payload[1] = 2
    payload[16:20] = ref.to_bytes(4, "big")
    payload[20:24] = (0x12345678).to_bytes(4, "big")
    payload[40:44] = xmt.to_bytes(4, "big")
    payload[44:48] = (0x80000000).to_bytes(4, "big")
    wrpcap(pcap, [IP(src="127.0.0.1", dst="127.0.0.1") / UDP(sport=123, dport=123) / Raw(bytes(payload))])
    tree = tshark(pcap)
    refs, xmts = [], []
    collect(tree, "ntp.reftime", refs)
    collect(tree, "ntp.xmt", xmts)
    print(bytes(payload).hex())
    print(tshark_time(refs[0]))
    print(tshark_time(xmts[0]))


def tls(pcap, hexrecord):
    record = bytes.fromhex(hexrecord)
    wrpcap(pcap, [IP(src="127.0.0.1", dst="127.0.0.1") /
                  TCP(sport=40000, dport=443, flags="PA", seq=1, ack=1) / Raw(record)])
    tree = tshark(pcap, "-d", "tcp.port==443,tls")
    types = []
    collect(tree, "tls.handshake.extension.type", types)
    print(" ".join(str(int(t, 0)) for t in types))


def ipv6opts(pcap):
    hbh = IPv6ExtHdrHopByHop(options=[Pad1(), PadN(optdata=b"\x00\x00"), RouterAlert(value=0),
                                      HBHOptUnknown(otype=0x3E, optdata=b"\x01\x02\x03")])
    pkt = IPv6(src="::1", dst="::1") / hbh / UDP(sport=1, dport=2)
    wrpcap(pcap, [pkt])
    raw = bytes(pkt[IPv6ExtHdrHopByHop])
    length = (raw[1] + 1) * 8
    tree = tshark(pcap)
    types = []
    collect(tree, "ipv6.opt.type", types)
    print(raw[2:length].hex())
    print(" ".join(str(int(t, 0)) for t in types))


if __name__ == "__main__":
    cmd = sys.argv[1]
    if cmd == "times":
        times()
    elif cmd == "ntp":
        ntp(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]))
    elif cmd == "tls":
        tls(sys.argv[2], sys.argv[3])
    elif cmd == "ipv6opts":
        ipv6opts(sys.argv[2])
