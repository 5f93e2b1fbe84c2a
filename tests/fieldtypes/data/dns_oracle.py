"""Makes DNS messages with dnspython (compressed names, NSEC type bit maps, A6, TSIG), sends
them through tshark as UDP and as TCP (with the two-octet length prefix) packets made with
scapy, and prints for each message:

  MSG <udp|tcp> <hex of the DNS payload, with the length prefix for tcp>
  NAME <name>            every domain name in wire order, as dnspython reads it
  TYPES <a b c>          the type names of each window of an NSEC type bit map, in wire order
  TSHARK <name>          the names tshark shows (dns.qry.name, dns.resp.name), in its order
  TSHARKTYPE <type>      the types of tshark's "RR type in bit map" lines (-V), in its order
  END

Exit status 77 when a tool is missing."""
import json
import os
import subprocess
import sys
import tempfile

try:
    import dns.message
    import dns.name
    import dns.rdataclass
    import dns.rdatatype
    import dns.rrset
    import dns.tsigkeyring
    from scapy.all import IP, TCP, UDP, Raw, wrpcap
except ImportError:
    sys.exit(77)
if not os.path.exists("/usr/bin/tshark"):
    sys.exit(77)


KEYRING = dns.tsigkeyring.from_text({"key.example.": "c2VjcmV0c2VjcmV0c2VjcmV0"})


def messages():
    q = dns.message.make_query("www.example.com", "A")
    r = dns.message.make_response(q)
    r.answer.append(dns.rrset.from_text("www.example.com.", 300, "IN", "CNAME", "host.example.com."))
    r.answer.append(dns.rrset.from_text("host.example.com.", 300, "IN", "A", "192.0.2.7"))
    r.authority.append(dns.rrset.from_text("example.com.", 300, "IN", "NS", "ns1.example.com."))
    r.additional.append(dns.rrset.from_text("ns1.example.com.", 300, "IN", "A", "192.0.2.53"))
    yield r

    q = dns.message.make_query("nothing.example.org", "A")
    r = dns.message.make_response(q)
    r.authority.append(dns.rrset.from_text(
        "example.org.", 300, "IN", "NSEC", "zzz.example.org. A NS SOA MX TXT AAAA RRSIG NSEC DNSKEY CAA"))
    r.authority.append(dns.rrset.from_text("example.org.", 300, "IN", "MX", "10 mail.example.org."))
    yield r

    q = dns.message.make_query("v6.example.net", "A6")
    r = dns.message.make_response(q)
    # dnspython has no A6 class: the RDATA is given in the generic form (prefix length 64, an
    # 8-octet suffix, the prefix name).
    a6 = bytes([64]) + bytes.fromhex("0001000200030004") + dns.name.from_text("prefix.example.net.").to_wire()
    r.answer.append(dns.rrset.from_text("v6.example.net.", 300, "IN", "TYPE38", "\\# %d %s" % (len(a6), a6.hex())))
    yield r

    q = dns.message.make_query("signed.example.com", "A")
    q.use_tsig(KEYRING, keyname="key.example.")
    yield q


def names_in_order(msg):
    out, types = [], []

    def t(n):
        return n.to_text(omit_final_dot=True)

    for rr in msg.question:
        out.append(t(rr.name))
    for section in (msg.answer, msg.authority, msg.additional):
        for rrset in section:
            for rd in rrset:
                out.append(t(rrset.name))
                if rrset.rdtype in (dns.rdatatype.CNAME, dns.rdatatype.NS, dns.rdatatype.PTR):
                    out.append(t(rd.target))
                elif rrset.rdtype == dns.rdatatype.MX:
                    out.append(t(rd.exchange))
                elif rrset.rdtype == dns.rdatatype.NSEC:
                    out.append(t(rd.next))
                    for window, bitmap in rd.windows:
                        names = []
                        for i, octet in enumerate(bitmap):
                            for b in range(8):
                                if octet & (0x80 >> b):
                                    names.append(dns.rdatatype.to_text(window * 256 + i * 8 + b))
                        types.append(names)
                elif rrset.rdtype == 38:
                    data = rd.data
                    size = (128 - data[0] + 7) // 8
                    if data[0]:
                        out.append(t(dns.name.from_wire(data, 1 + size)[0]))
    if msg.tsig:
        out.append(t(msg.keyname))
        out.append(t(msg.keyalgorithm))
    return out, types


def tshark_names(pcap):
    res = subprocess.run(
        ["tshark", "-r", pcap, "-T", "json", "-e", "dns.qry.name", "-e", "dns.resp.name",
         "-o", "tcp.desegment_tcp_streams:TRUE"],
        capture_output=True, timeout=60, check=True, text=True)
    frames = json.loads(res.stdout)
    out = []
    for f in frames:
        layers = f["_source"]["layers"]
        out.append(layers.get("dns.qry.name", []) + layers.get("dns.resp.name", []))
    return out


def tshark_bitmap_types(pcap):
    """The "RR type in bit map" lines of tshark -V, per frame."""
    res = subprocess.run(["tshark", "-r", pcap, "-V", "-o", "tcp.desegment_tcp_streams:TRUE"],
                         capture_output=True, timeout=60, check=True, text=True)
    frames = []
    for line in res.stdout.splitlines():
        if line.startswith("Frame "):
            frames.append([])
        elif "RR type in bit map: " in line and frames:
            frames[-1].append(line.split("RR type in bit map: ", 1)[1].split(" (", 1)[0])
    return frames


def main():
    msgs = list(messages())
    wires = [m.to_wire() for m in msgs]
    packets = []
    for i, w in enumerate(wires):
        packets.append(IP(src="127.0.0.1", dst="127.0.0.1") / UDP(sport=40000 + i, dport=53) / Raw(w))
    for i, w in enumerate(wires):
        payload = len(w).to_bytes(2, "big") + w
        packets.append(IP(src="127.0.0.1", dst="127.0.0.1") /
                       TCP(sport=41000 + i, dport=53, flags="PA", seq=1000, ack=1) / Raw(payload))
    with tempfile.TemporaryDirectory() as tmp:
        pcap = os.path.join(tmp, "dns.pcap")
        wrpcap(pcap, packets)
        shark = tshark_names(pcap)
        shark_types = tshark_bitmap_types(pcap)
    for k, (proto, w) in enumerate([("udp", w) for w in wires] + [("tcp", w) for w in wires]):
        # The names as dnspython reads the octets back.
        msg = dns.message.from_wire(w, keyring=KEYRING)
        names, types = names_in_order(msg)
        data = w if proto == "udp" else len(w).to_bytes(2, "big") + w
        print("MSG", proto, data.hex())
        for n in names:
            print("NAME", n)
        for t in types:
            print("TYPES", " ".join(t))
        for n in shark[k]:
            print("TSHARK", n)
        for t in shark_types[k]:
            print("TSHARKTYPE", t)
        print("END")


if __name__ == "__main__":
    main()
