"""Independent views of the record types RP to IPSECKEY and of the EDNS options, for the DNS tests.

  dns_rr_oracle.py zone DIR   dnsmasq on 127.0.0.1 serves one or more records of every type from
                              RP (17) to IPSECKEY (45) (the RDATA made by dnspython from zone text,
                              or written out for the types it does not know); dig asks for each
                              type over UDP and over TCP with EDNS, so every answer also carries an
                              OPT record. The exchange is captured by tcpdump.
  dns_rr_oracle.py read DIR HEX  what tshark and dnspython read from one message of ours (UDP).
  dns_rr_oracle.py edns DIR   dig +cookie +nsid +subnet=192.0.2.0/24 +padding=64
                              +ednsopt=65001:abcd +keepalive against dnsmasq over UDP and TCP, and
                              queries made by dnspython that carry every named EDNS option, the
                              expiry option (code 9) and an unassigned code.

For each message, fields separated by tabs: "MSG <udp|tcp> HEX" (over TCP with its length), then
"T key values" (what tshark reads) and "P key values" (what dnspython reads, or for types that it does not know what the
bytes hold by their RFC), and "END". A key is "TYPE:path:kind": the records of TYPE (by its
mnemonic, "OPT" for the EDNS options), the member path below their RDATA ("[*]" for every element,
"a/b" for the first of the members present, "#ext" for the generic options, "#codes" for the
option codes in the order received) and how the value reads ("int", "name", "hex", "text",
"charhex", "ip", "bitsip"). Values of every record of the type are joined with "|".

Exit status 77: a tool is missing or cannot run here (the test skips)."""
import ipaddress
import json
import os
import shutil
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dns_oracle as base  # noqa: E402  (exits 77 when dnspython, scapy or tshark is missing)

import dns.edns  # noqa: E402
import dns.message  # noqa: E402
import dns.name  # noqa: E402
import dns.rdata  # noqa: E402
import dns.rdataclass  # noqa: E402
import dns.rdatatype  # noqa: E402
import dns.rrset  # noqa: E402

IN = dns.rdataclass.IN

# Owner (below lab.example), TYPE code, zone text of the RDATA ("HEX" and the octets for the types
# that dnspython does not know).
ZONE = [
    ("rp", 17, "mbox.lab.example. txt.lab.example."),
    ("afsdb", 18, "1 afsdb1.lab.example."),
    ("x25", 19, '"311061700956"'),
    ("isdn", 20, '"150862028003217"'),
    ("isdn-sa", 20, '"150862028003217" "004"'),
    ("rt", 21, "10 relay.lab.example."),
    ("nsap", 22, "0x47000580005a0000000001e133ffffff00016100"),
    ("nsap-ptr", 23, "host.lab.example."),
    # SIG over A, RSA/SHA-256, 2 labels, TTL 3600, expiration, inception, key tag 12345.
    ("sig", 24, "HEX 0001 08 02 00000e10 69d6f800 69b1e480 3039 036c6162076578616d706c6500 0102030405"),
    ("key", 25, "HEX 4100 03 08 0102030405060708"),
    ("px", 26, "10 map822.lab.example. mapx400.lab.example."),
    ("gpos", 27, "-32.6882 116.8652 10.0"),
    ("aaaa", 28, "2001:db8::1"),
    ("loc", 29, "52 22 23.000 N 4 53 32.000 E -2.00m 0.00m 10000m 10m"),
    ("nxt", 30, "HEX 046e657874036c6162076578616d706c6500 4001"),
    ("eid", 31, "HEX 0102abcd"),
    ("nimloc", 32, "HEX 32251a"),
    ("srv", 33, "0 5 5060 sip.lab.example."),
    ("atma", 34, "HEX 0031323334353637"),
    ("naptr", 35, '100 10 "U" "E2U+sip" "!^.*$!sip:info@example.com!" .'),
    ("kx", 36, "10 kx.lab.example."),
    ("cert", 37, "PKIX 12345 8 MIIBAgMEBQ=="),
    # A6 with a 64-bit prefix: 8 octets of suffix, then the prefix name.
    ("a6", 38, "HEX 40 0000000000000001 03707265036c6162076578616d706c6500"),
    ("dname", 39, "target.lab.example."),
    ("sink", 40, "HEX 0100abcd"),
    ("apl", 42, "1:192.168.32.0/21 !1:192.168.38.0/28 2:2001:db8::/32 1:0.0.0.0/0"),
    ("ds", 43, "60485 5 1 2BB183AF5F22588179A53B0A98631FAD1A292118"),
    ("sshfp", 44, "1 1 123456789abcdef67890123456789abcdef67890"),
    ("ipseckey", 45, "10 1 2 192.0.2.38 AQNRU3mG7TVTO2BkR47usntb102uFJtugbo6BSGvgqt4AQ=="),
    ("ipseckey", 45, "10 2 2 2001:db8:0:8002::2000:1 AQNRU3mG7TVTO2BkR47usntb102uFJtugbo6BSGvgqt4AQ=="),
    ("ipseckey", 45, "10 3 2 gw.lab.example. AQNRU3mG7TVTO2BkR47usntb102uFJtugbo6BSGvgqt4AQ=="),
    ("ipseckey", 45, "10 0 2 . AQNRU3mG7TVTO2BkR47usntb102uFJtugbo6BSGvgqt4AQ=="),
]

NAMES = {17: "RP", 18: "AFSDB", 19: "X25", 20: "ISDN", 21: "RT", 22: "NSAP", 23: "NSAP-PTR", 24: "SIG",
         25: "KEY", 26: "PX", 27: "GPOS", 28: "AAAA", 29: "LOC", 30: "NXT", 31: "EID", 32: "NIMLOC", 33: "SRV",
         34: "ATMA", 35: "NAPTR", 36: "KX", 37: "CERT", 38: "A6", 39: "DNAME", 40: "SINK", 41: "OPT", 42: "APL",
         43: "DS", 44: "SSHFP", 45: "IPSECKEY"}

# tshark fields per type: (field, path, kind). tshark 4.0 shows the CHAIN closest trust point with
# its first length octet as a character, so only dnspython's reading of it is compared.
SHARK = {
    17: [("dns.rp.mailbox", "mbox", "name"), ("dns.rp.txt_rr", "txt", "name")],
    18: [("dns.afsdb.subtype", "subtype", "int"), ("dns.afsdb.hostname", "hostname", "name")],
    19: [("dns.x25.length", "Length", "int"), ("dns.x25.psdn_address", "PSDN-Address", "text")],
    21: [("dns.rt.subtype", "preference", "int"), ("dns.rt.intermediate_host", "intermediate-host", "name")],
    22: [("dns.nsap.rdata", "nsap-address", "hex")],
    23: [("dns.nsap_ptr.owner", "owner", "name")],
    24: [("dns.rrsig.type_covered", "type covered", "int"), ("dns.rrsig.algorithm", "algorithm", "int"),
         ("dns.rrsig.labels", "label", "int"), ("dns.rrsig.original_ttl", "original TTL", "int"),
         ("dns.rrsig.key_tag", "Key Tag", "int"), ("dns.rrsig.signers_name", "signer's Name", "name"),
         ("dns.rrsig.signature", "signature", "hex")],
    25: [("dns.key.flags.signatory", "Flags.signatory", "int"), ("dns.key.protocol", "Protocol", "int"),
         ("dns.key.algorithm", "Algorithm", "int"), ("dns.key.public_key", "Public Key", "hex")],
    26: [("dns.px.preference", "PREFERENCE", "int"), ("dns.px.map822", "MAP822", "name"),
         ("dns.px.map400", "MAPX400", "name")],
    27: [("dns.gpos.longitude", "LONGITUDE.Data", "text"), ("dns.gpos.latitude", "LATITUDE.Data", "text"),
         ("dns.gpos.altitude", "ALTITUDE.Data", "text")],
    28: [("dns.aaaa", "", "ip")],
    29: [("dns.loc.version", "VERSION", "int"), ("dns.loc.size", "SIZE", "int"),
         ("dns.loc.horizontal_precision", "HORIZ PRE", "int"), ("dns.loc.vertical_precision", "VERT PRE", "int"),
         ("dns.loc.latitude", "LATITUDE", "int"), ("dns.loc.longitude", "LONGITUDE", "int"),
         ("dns.loc.altitude", "ALTITUDE", "int")],
    30: [("dns.nxt.next_domain_name", "next domain name", "name")],
    33: [("dns.srv.priority", "PRIORITY", "int"), ("dns.srv.weight", "WEIGHT", "int"),
         ("dns.srv.port", "PORT", "int"), ("dns.srv.target", "TARGET", "name")],
    35: [("dns.naptr.order", "ORDER", "int"), ("dns.naptr.preference", "PREFERENCE", "int"),
         ("dns.naptr.flags", "FLAGS.Data", "text"), ("dns.naptr.service", "SERVICES.Data", "text"),
         ("dns.naptr.regex", "REGEXP.Data", "text"), ("dns.naptr.replacement", "REPLACEMENT", "name")],
    36: [("dns.kx.preference", "PREFERENCE", "int"), ("dns.kx.key_exchange", "EXCHANGER", "name")],
    37: [("dns.cert.type", "type", "int"), ("dns.cert.key_tag", "key tag", "int"),
         ("dns.cert.algorithm", "algorithm", "int"), ("dns.cert.certificate", "certificate or CRL", "charhex")],
    38: [("dns.a6.prefix_len", "Prefix len", "int"), ("dns.a6.prefix_name", "Prefix name", "name")],
    39: [("dns.dname", "target", "name")],
    42: [("dns.apl.address_family", "[*].ADDRESSFAMILY", "int"), ("dns.apl.coded_prefix", "[*].PREFIX", "int"),
         ("dns.apl.negation", "[*].N", "int"),
         ("dns.apl.afdlength", "[*].AFDLENGTH1/AFDLENGTH2/AFDLENGTH", "int")],
    43: [("dns.ds.key_id", "Key Tag", "int"), ("dns.ds.algorithm", "Algorithm", "int"),
         ("dns.ds.digest_type", "Digest Types", "int"), ("dns.ds.digest", "Digest", "hex")],
    44: [("dns.sshfp.algorithm", "algorithm", "int"), ("dns.sshfp.fingerprint.type", "Fingerprint type", "int"),
         ("dns.sshfp.fingerprint", "fingerprint", "hex")],
    45: [("dns.ipseckey.gateway_precedence", "precedence", "int"),
         ("dns.ipseckey.gateway_type", "gateway type", "int"),
         ("dns.ipseckey.gateway_algorithm", "algorithm type", "int"),
         ("dns.ipseckey.gateway_ipv4", "gateway IPv4", "ip"), ("dns.ipseckey.gateway_ipv6", "gateway IPv6", "ip"),
         ("dns.ipseckey.gateway_dns", "gateway", "name"), ("dns.ipseckey.public_key", "public key", "hex")],
    41: [("dns.opt.code", "#codes", "int"),
         ("dns.opt.cookie.client", "COOKIE[*].Client Cookie", "hex"),
         ("dns.opt.cookie.server", "COOKIE[*].Server Cookie", "hex"),
         ("dns.opt.client.family", "ECS[*].Data.FAMILY", "int"),
         ("dns.opt.client.netmask", "ECS[*].Data.SOURCE PREFIX-LENGTH", "int"),
         ("dns.opt.client.scope", "ECS[*].Data.SCOPE PREFIX-LENGTH", "int"),
         ("dns.opt.client.addr4", "ECS[*].Data.ADDRESSv4", "bitsip"),
         ("dns.opt.client.addr6", "ECS[*].Data.ADDRESSv6", "bitsip"),
         ("dns.opt.edns_tcp_keepalive.timeout", "edns tcp keepalive[*].TIMEOUT", "int"),
         ("dns.opt.padding", "PADDING[*].PADDING", "hex"),
         ("dns.opt.ext_error.info_code", "Extended DNS Error[*].INFO-CODE", "int"),
         ("dns.opt.ext_error.extra_text", "Extended DNS Error[*].EXTRA-TEXT", "text"),
         ("dns.opt.dau", "DAU[*].ALG-CODE[*]", "int"), ("dns.opt.dhu", "DHU[*].ALG-CODE[*]", "int"),
         ("dns.opt.n3u", "N3U[*].ALG-CODE[*]", "int")],
}

# Option codes and the member that holds them.
OPTIONS = {1: "LLQ", 2: "UPDATE-LEASE", 3: "NSID", 4: "OWNER", 5: "DAU", 6: "DHU", 7: "N3U", 8: "ECS", 10: "COOKIE",
           11: "edns tcp keepalive", 12: "PADDING", 13: "CHAIN", 14: "edns-key-tag", 15: "Extended DNS Error",
           16: "EDNS-Client-Tag", 17: "EDNS-Server-Tag"}


def name_text(n):
    text = n.to_text(omit_final_dot=True)
    return "" if text == "@" or text == "." else text


def shark_value(kind, v):
    if kind == "name":
        return "" if v == "<Root>" else v
    if kind in ("hex", "charhex"):
        return "" if v.lower() == "<missing>" else v.replace(":", "").lower()
    if kind == "int":
        if v in ("True", "False"):
            return "1" if v == "True" else "0"
        return base.num(v)
    return v


def shark_frames(pcap, port):
    fields = sorted({f for rows in SHARK.values() for f, _, _ in rows} | {"dns.id", "dns.flags.response"})
    args = ["-r", pcap, "-o", "tcp.desegment_tcp_streams:TRUE", "-d", "udp.port==%d,dns" % port,
            "-d", "tcp.port==%d,dns" % port, "-T", "json", "-Y", "dns"]
    for f in fields:
        args += ["-e", f]
    out = []
    for frame in json.loads(base.tshark(args) or "[]"):
        out.append(frame["_source"]["layers"])
    return out


def shark_view(layers):
    view = {}
    for code, rows in SHARK.items():
        for field, path, kind in rows:
            values = layers.get(field, [])
            if values:
                view["%s:%s:%s" % (NAMES[code], path, kind)] = [shark_value(kind, v) for v in values]
    return view


def put(view, code, path, kind, value):
    view.setdefault("%s:%s:%s" % (NAMES[code], path, kind), []).append(str(value))


SIG_FIELDS = ["type_covered", "algorithm", "labels", "original_ttl", "expiration", "inception", "key_tag", "signer",
              "signature"]


def signature_view(view, code, sig, paths):
    """An RRSIG-layout RDATA (SIG, RRSIG) under the member names of the type, in wire order."""
    for path, field in zip(paths, SIG_FIELDS):
        value = getattr(sig, field)
        if field == "signer":
            put(view, code, path, "name", name_text(value))
        elif field == "signature":
            put(view, code, path, "hex", value.hex())
        else:
            put(view, code, path, "int", int(value))


def rdata_view(view, code, rd, wire):
    """What dnspython reads from one RDATA (wire: its octets)."""
    if code == 17:
        put(view, code, "mbox", "name", name_text(rd.mbox))
        put(view, code, "txt", "name", name_text(rd.txt))
    elif code == 18:
        put(view, code, "subtype", "int", rd.subtype)
        put(view, code, "hostname", "name", name_text(rd.hostname))
    elif code == 19:
        put(view, code, "PSDN-Address", "text", rd.address.decode("latin-1"))
    elif code == 20:
        put(view, code, "ISDN-address.Data", "text", rd.address.decode("latin-1"))
        if rd.subaddress:
            put(view, code, "sa.Data", "text", rd.subaddress.decode("latin-1"))
    elif code == 21:
        put(view, code, "preference", "int", rd.preference)
        put(view, code, "intermediate-host", "name", name_text(rd.exchange))
    elif code == 22:
        put(view, code, "nsap-address", "hex", rd.address.hex())
    elif code == 23:
        put(view, code, "owner", "name", name_text(rd.target))
    elif code == 24:
        # SIG has the layout of RRSIG: dnspython's RRSIG reads it.
        sig = dns.rdata.from_wire(IN, dns.rdatatype.RRSIG, wire, 0, len(wire))
        signature_view(view, code, sig, ["type covered", "algorithm", "label", "original TTL", "signature expiration",
                                         "signature inception", "Key Tag", "signer's Name", "signature"])
    elif code == 25:
        # KEY has the layout of DNSKEY: dnspython's DNSKEY reads it.
        key = dns.rdata.from_wire(IN, dns.rdatatype.DNSKEY, wire, 0, len(wire))
        put(view, code, "Flags.AC", "int", key.flags >> 14)
        put(view, code, "Flags.NAMTYP", "int", (key.flags >> 8) & 3)
        put(view, code, "Flags.signatory", "int", key.flags & 15)
        put(view, code, "Protocol", "int", key.protocol)
        put(view, code, "Algorithm", "int", int(key.algorithm))
        put(view, code, "Public Key", "hex", key.key.hex())
    elif code == 26:
        put(view, code, "PREFERENCE", "int", rd.preference)
        put(view, code, "MAP822", "name", name_text(rd.map822))
        put(view, code, "MAPX400", "name", name_text(rd.mapx400))
    elif code == 27:
        # dnspython names the first string of the wire "latitude"; RFC 1712 (and tshark) has the
        # longitude first. Compared in wire order.
        put(view, code, "LONGITUDE.Data", "text", rd.latitude.decode("latin-1"))
        put(view, code, "LATITUDE.Data", "text", rd.longitude.decode("latin-1"))
        put(view, code, "ALTITUDE.Data", "text", rd.altitude.decode("latin-1"))
    elif code == 28:
        put(view, code, "", "ip", rd.address)
    elif code == 29:
        values = struct.unpack("!BBBBIII", rd.to_digestable())
        for path, value in zip(["VERSION", "SIZE", "HORIZ PRE", "VERT PRE", "LATITUDE", "LONGITUDE", "ALTITUDE"],
                               values):
            put(view, code, path, "int", value)
    elif code == 30:
        name, used = dns.name.from_wire(wire, 0)
        put(view, code, "next domain name", "name", name_text(name))
        put(view, code, "type bit map", "hex", wire[used:].hex())
    elif code == 31:
        put(view, code, "EID STR", "hex", wire.hex())
    elif code == 32:
        put(view, code, "Nimrod Locator", "hex", wire.hex())
    elif code == 33:
        put(view, code, "PRIORITY", "int", rd.priority)
        put(view, code, "WEIGHT", "int", rd.weight)
        put(view, code, "PORT", "int", rd.port)
        put(view, code, "TARGET", "name", name_text(rd.target))
    elif code == 34:
        put(view, code, "", "hex", wire.hex())
    elif code == 35:
        put(view, code, "ORDER", "int", rd.order)
        put(view, code, "PREFERENCE", "int", rd.preference)
        put(view, code, "FLAGS.Data", "text", rd.flags.decode("latin-1"))
        put(view, code, "SERVICES.Data", "text", rd.service.decode("latin-1"))
        put(view, code, "REGEXP.Data", "text", rd.regexp.decode("latin-1"))
        put(view, code, "REPLACEMENT", "name", name_text(rd.replacement))
    elif code == 36:
        put(view, code, "PREFERENCE", "int", rd.preference)
        put(view, code, "EXCHANGER", "name", name_text(rd.exchange))
    elif code == 37:
        put(view, code, "type", "int", rd.certificate_type)
        put(view, code, "key tag", "int", rd.key_tag)
        put(view, code, "algorithm", "int", int(rd.algorithm))
        put(view, code, "certificate or CRL", "charhex", rd.certificate.hex())
    elif code == 38:
        prefix = wire[0]
        size = 0 if prefix == 128 else (127 - prefix) // 8 + 1
        name, _ = dns.name.from_wire(wire, 1 + size)
        put(view, code, "Prefix len", "int", prefix)
        put(view, code, "Address suffix", "hex", wire[1:1 + size].hex())
        put(view, code, "Prefix name", "name", name_text(name))
    elif code == 39:
        put(view, code, "target", "name", name_text(rd.target))
    elif code == 40:
        put(view, code, "coding", "int", wire[0])
        put(view, code, "data", "hex", wire[2:].hex())
    elif code == 42:
        for item in rd.items:
            put(view, code, "[*].ADDRESSFAMILY", "int", item.family)
            put(view, code, "[*].PREFIX", "int", item.prefix)
            put(view, code, "[*].N", "int", 1 if item.negation else 0)
            packed = ipaddress.ip_address(item.address).packed
            put(view, code, "[*].AFDPART_IPv4/AFDPART_IPv6/AFDPART", "hex", packed.rstrip(b"\0").hex())
    elif code == 43:
        put(view, code, "Key Tag", "int", rd.key_tag)
        put(view, code, "Algorithm", "int", int(rd.algorithm))
        put(view, code, "Digest Types", "int", rd.digest_type)
        put(view, code, "Digest", "hex", rd.digest.hex())
    elif code == 44:
        put(view, code, "algorithm", "int", rd.algorithm)
        put(view, code, "Fingerprint type", "int", rd.fp_type)
        put(view, code, "fingerprint", "hex", rd.fingerprint.hex())
    elif code == 45:
        put(view, code, "precedence", "int", rd.precedence)
        put(view, code, "gateway type", "int", rd.gateway_type)
        put(view, code, "algorithm type", "int", rd.algorithm)
        if rd.gateway_type == 1:
            put(view, code, "gateway IPv4", "ip", rd.gateway)
        elif rd.gateway_type == 2:
            put(view, code, "gateway IPv6", "ip", rd.gateway)
        elif rd.gateway_type == 3:
            put(view, code, "gateway", "name", name_text(rd.gateway))
        put(view, code, "public key", "hex", rd.key.hex())


def options_view(view, options):
    for opt in options:
        code = int(opt.otype)
        put(view, 41, "#codes", "int", code)
        member = OPTIONS.get(code)
        data = opt.to_wire() if hasattr(opt, "to_wire") else b""
        if isinstance(opt, dns.edns.ECSOption):
            put(view, 41, "ECS[*].Data.FAMILY", "int", opt.family)
            put(view, 41, "ECS[*].Data.SOURCE PREFIX-LENGTH", "int", opt.srclen)
            put(view, 41, "ECS[*].Data.SCOPE PREFIX-LENGTH", "int", opt.scopelen)
            put(view, 41, "ECS[*].Data.ADDRESSv%d" % (4 if opt.family == 1 else 6), "bitsip", opt.address)
        elif isinstance(opt, dns.edns.EDEOption):
            put(view, 41, "Extended DNS Error[*].INFO-CODE", "int", int(opt.code))
            put(view, 41, "Extended DNS Error[*].EXTRA-TEXT", "text", opt.text or "")
        elif member is None:
            put(view, 41, "#ext[*].IEI", "int", code)
            put(view, 41, "#ext[*].Data", "hex", data.hex())
        elif code == 3:
            put(view, 41, "NSID[*].NSID Payload", "hex", data.hex())
        elif code in (5, 6, 7):
            for alg in data:
                put(view, 41, member + "[*].ALG-CODE[*]", "int", alg)
        elif code == 10:
            put(view, 41, "COOKIE[*].Client Cookie", "hex", data[:8].hex())
            put(view, 41, "COOKIE[*].Server Cookie", "hex", data[8:].hex())
        elif code == 11 and len(data) == 2:
            put(view, 41, "edns tcp keepalive[*].TIMEOUT", "int", struct.unpack("!H", data)[0])
        elif code == 12:
            put(view, 41, "PADDING[*].PADDING", "hex", data.hex())
        elif code == 13:
            put(view, 41, "CHAIN[*].Closest Trust Point", "name", name_text(dns.name.from_wire(data, 0)[0]))
        elif code == 14:
            for i in range(0, len(data) - 1, 2):
                put(view, 41, "edns-key-tag[*].KEY-TAG[*]", "int", struct.unpack("!H", data[i:i + 2])[0])


def python_view(wire):
    m = dns.message.from_wire(wire, ignore_trailing=True)
    view = {}
    for section in (m.answer, m.authority, m.additional):
        for rrset in section:
            code = int(rrset.rdtype)
            if code not in NAMES:
                continue
            for rd in rrset:
                rdwire = rd.to_digestable() if not isinstance(rd, dns.rdata.GenericRdata) else rd.data
                rdata_view(view, code, rd, rdwire)
    if m.edns >= 0:
        options_view(view, m.options)
    return view


def emit(form, data, shark, py):
    print("MSG\t%s\t%s" % (form, data.hex()))
    for key, values in sorted((shark or {}).items()):
        print("T\t%s\t%s" % (key, "|".join(values)))
    for key, values in sorted(py.items()):
        print("P\t%s\t%s" % (key, "|".join(values)))
    print("END")


def run_dnsmasq(folder, conf_lines, queries):
    """Runs dnsmasq with the configuration, asks the dig queries and answers the captured messages
    with tshark's frames: [(form, data)], frames, port."""
    if not shutil.which("dnsmasq") or not shutil.which("dig") or not shutil.which("tcpdump"):
        base.skip("dnsmasq, dig or tcpdump is not installed")
    port = base.free_port()
    conf = os.path.join(folder, "dnsmasq-rr.conf")
    with open(conf, "w") as f:
        f.write("\n".join(["port=%d" % port, "listen-address=127.0.0.1", "bind-interfaces", "no-resolv", "no-hosts",
                           "no-daemon", "user=", "pid-file=", "local=/lab.example/"] + conf_lines) + "\n")
    proc = subprocess.Popen(["dnsmasq", "--conf-file=" + conf, "--log-facility=-"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    time.sleep(0.5)
    if proc.poll() is not None:
        base.skip("dnsmasq cannot run here: " + proc.stderr.read().strip())
    pcap = os.path.join(folder, "dnsmasq-rr.pcap")
    cap = subprocess.Popen(["tcpdump", "-i", "lo", "-U", "--immediate-mode", "-n", "-w", pcap, "port", str(port)],
                           stderr=subprocess.PIPE, text=True)
    line = cap.stderr.readline()
    if "listening" not in line:
        proc.kill()
        cap.kill()
        base.skip("tcpdump cannot capture here: " + line.strip())
    time.sleep(0.5)
    try:
        for q in queries:
            subprocess.run(["dig", "@127.0.0.1", "-p", str(port), "+tries=1", "+time=5"] + q, capture_output=True,
                           timeout=base.DEADLINE)
    finally:
        base.stop_capture(cap)
        proc.terminate()
        proc.wait(timeout=5)
    messages = base.dns_messages_in_capture(pcap)
    return messages, shark_frames(pcap, port)


def emit_all(messages, frames):
    """Each message with the tshark frame of the same id and direction (in order)."""
    used = set()
    for form, data in messages:
        wire = data if form == "udp" else data[2:]
        msg_id = struct.unpack("!H", wire[:2])[0]
        response = "1" if wire[2] & 0x80 else "0"
        shark = None
        for k, layers in enumerate(frames):
            ids = layers.get("dns.id", [])
            if k in used or len(ids) != 1 or int(ids[0], 0) != msg_id:
                continue
            if shark_value("int", layers.get("dns.flags.response", ["?"])[0]) != response:
                continue
            used.add(k)
            shark = shark_view(layers)
            break
        emit(form, data, shark, python_view(wire))


def zone_rdata(code, text):
    if text.startswith("HEX "):
        octets = bytes.fromhex(text[4:].replace(" ", ""))
        text = r"\# %d %s" % (len(octets), octets.hex())
    return dns.rdata.from_text(IN, code, text)


def cmd_zone(folder):
    lines = []
    for owner, code, text in ZONE:
        rd = zone_rdata(code, text)
        wire = rd.data if isinstance(rd, dns.rdata.GenericRdata) else rd.to_digestable()
        lines.append("dns-rr=%s.lab.example,%d,%s" % (owner, code, wire.hex()))
    queries = []
    for owner, code, _ in ZONE:
        for form in ("+notcp", "+tcp"):
            query = [form, "%s.lab.example" % owner, "TYPE%d" % code]
            if query not in queries:
                queries.append(query)
    messages, frames = run_dnsmasq(folder, lines, queries)
    emit_all(messages, frames)


def cmd_edns(folder):
    queries = [[form, "+cookie", "+nsid", "+subnet=192.0.2.0/24", "+padding=64", "+ednsopt=65001:abcd", "+keepalive",
                "www.lab.example", "A"] for form in ("+notcp", "+tcp")]
    messages, frames = run_dnsmasq(folder, ["host-record=www.lab.example,192.0.2.10"], queries)
    emit_all(messages, frames)
    # Every named option, the expiry option and an unassigned code, in queries made by dnspython.
    options = [
        dns.edns.GenericOption(1, struct.pack("!HHHQI", 1, 1, 0, 0x0102030405060708, 3600)),
        dns.edns.GenericOption(2, struct.pack("!I", 7200)),
        dns.edns.GenericOption(3, b""),
        dns.edns.GenericOption(4, bytes.fromhex("00010203040506")),
        dns.edns.GenericOption(5, bytes([8, 13, 15])),
        dns.edns.GenericOption(6, bytes([2])),
        dns.edns.GenericOption(7, bytes([1])),
        dns.edns.ECSOption("192.0.2.0", 22, 0),
        dns.edns.ECSOption("2001:db8:1::", 56, 48),
        dns.edns.GenericOption(9, b""),
        dns.edns.GenericOption(10, bytes.fromhex("0102030405060708") + bytes(range(16, 32))),
        dns.edns.GenericOption(11, struct.pack("!H", 300)),
        dns.edns.GenericOption(12, bytes(16)),
        dns.edns.GenericOption(13, dns.name.from_text("example.").to_wire()),
        dns.edns.GenericOption(14, struct.pack("!HH", 20326, 38696)),
        dns.edns.EDEOption(18, "blocked by policy"),
        dns.edns.EDEOption(25, "x"),
        dns.edns.GenericOption(16, struct.pack("!H", 7)),
        dns.edns.GenericOption(17, struct.pack("!H", 9)),
        dns.edns.GenericOption(65001, bytes.fromhex("abcd")),
        dns.edns.GenericOption(3, b"ns-1"),
    ]
    crafted = []
    q = dns.message.make_query("www.lab.example.", "A", use_edns=0, options=options[:10])
    crafted.append(q.to_wire())
    q = dns.message.make_query("www.lab.example.", "A", use_edns=0, options=options[10:])
    crafted.append(q.to_wire())
    r = dns.message.make_response(q)
    r.use_edns(0, 0, 1232, options=[options[10], options[15], options[2]])
    crafted.append(r.to_wire())
    pcap = os.path.join(folder, "edns.pcap")
    base.udp_pcap(pcap, crafted)
    frames = shark_frames(pcap, 53)
    for k, w in enumerate(crafted):
        emit("udp", w, shark_view(frames[k]) if k < len(frames) else {}, python_view(w))


def cmd_read(folder):
    """What tshark and dnspython read from one message of ours (UDP, port 53)."""
    wire = bytes.fromhex(sys.argv[3])
    pcap = os.path.join(folder, "ours.pcap")
    base.udp_pcap(pcap, [wire])
    frames = shark_frames(pcap, 53)
    emit("udp", wire, shark_view(frames[0]) if frames else {}, python_view(wire))


def main():
    if len(sys.argv) < 3:
        base.skip("usage: dns_rr_oracle.py COMMAND DIR")
    commands = {"zone": cmd_zone, "edns": cmd_edns, "read": cmd_read}
    if sys.argv[1] not in commands:
        base.skip("unknown command " + sys.argv[1])
    commands[sys.argv[1]](sys.argv[2])


if __name__ == "__main__":
    main()
