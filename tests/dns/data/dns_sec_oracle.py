"""Independent views of the DNSSEC record types and of the types from DHCID to DLV, for the DNS tests.

  dns_sec_oracle.py zone DIR   Two zones signed here with the bind9 tools: "sec.example" with NSEC
                               (RSASHA256 key-signing key, ECDSAP256SHA256 and ED25519 zone keys) and
                               "sec3.example" with NSEC3 (-3, ECDSAP256SHA256), each holding CDS and
                               CDNSKEY of its key-signing key and a ZONEMD, the root DNSKEY and DS of
                               dns-root-data, and records of every type from DHCID (49) to DLV
                               (32769). named serves them on 127.0.0.1; dig +dnssec asks for each type
                               over UDP and TCP, for a missing name in each zone (NSEC and NSEC3
                               denial), for the zones by AXFR over TCP, and with TSIG
                               (dig -y hmac-sha256:...) for a record and a whole zone. The exchange is
                               captured by tcpdump.
  dns_sec_oracle.py read DIR HEX  what tshark and dnspython read from one message of ours (UDP).

The output is that of dns_rr_oracle.py ("MSG", "T", "P", "END" lines, keys "TYPE:path:kind"); tshark
fields that several types share (RRSIG and SIG, DNSKEY and CDNSKEY, DS, CDS and DLV, TLSA and
SMIMEA, NSEC3 and NSEC3PARAM) are given to the one type of the family in the message, and left out
when the message holds several.

Exit status 77: a tool is missing or cannot run here (the test skips)."""
import json
import os
import shutil
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dns_oracle as base  # noqa: E402  (exits 77 when dnspython, scapy or tshark is missing)
import dns_rr_oracle as rr  # noqa: E402

import dns.message  # noqa: E402
import dns.name  # noqa: E402
import dns.rdata  # noqa: E402
import dns.rdataclass  # noqa: E402
import dns.rdatatype  # noqa: E402
import dns.zone  # noqa: E402

IN = dns.rdataclass.IN

NEW_NAMES = {46: "RRSIG", 47: "NSEC", 48: "DNSKEY", 49: "DHCID", 50: "NSEC3", 51: "NSEC3PARAM", 52: "TLSA",
             53: "SMIMEA", 55: "HIP", 56: "NINFO", 57: "RKEY", 58: "TALINK", 59: "CDS", 60: "CDNSKEY",
             61: "OPENPGPKEY", 62: "CSYNC", 63: "ZONEMD", 64: "SVCB", 65: "HTTPS", 99: "SPF", 100: "UINFO",
             101: "UID", 102: "GID", 103: "UNSPEC", 104: "NID", 105: "L32", 106: "L64", 107: "LP", 108: "EUI48",
             109: "EUI64", 249: "TKEY", 250: "TSIG", 256: "URI", 257: "CAA", 258: "AVC", 259: "DOA",
             260: "AMTRELAY", 32768: "TA", 32769: "DLV"}
rr.NAMES.update(NEW_NAMES)

# tshark fields per type. The rows of a family are given to the one type of the family present.
SIG_ROWS = [("dns.rrsig.type_covered", "int"), ("dns.rrsig.algorithm", "int"), ("dns.rrsig.labels", "int"),
            ("dns.rrsig.original_ttl", "int"), ("dns.rrsig.key_tag", "int"), ("dns.rrsig.signers_name", "name"),
            ("dns.rrsig.signature", "hex")]
KEY_ROWS = [("dns.dnskey.flags.zone_key", "Flags.Zone Key", "int"),
            ("dns.dnskey.flags.secure_entry_point", "Flags.Secure Entry Point", "int"),
            ("dns.dnskey.protocol", "Protocol", "int"), ("dns.dnskey.algorithm", "Algorithm", "int"),
            ("dns.dnskey.public_key", "Public Key", "hex")]
DS_ROWS = [("dns.ds.key_id", "Key Tag", "int"), ("dns.ds.algorithm", "Algorithm", "int"),
           ("dns.ds.digest_type", "Digest Types", "int"), ("dns.ds.digest", "Digest", "hex")]
TLSA_ROWS = [("dns.tlsa.certificate_usage", "CERT USAGE", "int"), ("dns.tlsa.selector", "SELECTOR", "int"),
             ("dns.tlsa.matching_type", "MATHING TYPE", "int"),
             ("dns.tlsa.certificate_association_data", "Certificate Association Data", "hex")]
NSEC3_ROWS = [("dns.nsec3.algo", "Hash Algorithm", "int"), ("dns.nsec3.iterations", "Iterations", "int"),
              ("dns.nsec3.salt_length", "Salt Length", "int"), ("dns.nsec3.salt_value", "Salt", "hex")]
FAMILIES = [
    ({24: ["type covered", "algorithm", "label", "original TTL", "Key Tag", "signer's Name", "signature"],
      46: ["Type Covered", "Algorithm", "Label", "Original TTL", "Key Tag", "Signer's Name", "Signature"]},
     SIG_ROWS),
    ({48: None, 60: None}, KEY_ROWS),
    ({43: None, 59: None, 32769: None}, DS_ROWS),
    ({52: None, 53: None}, TLSA_ROWS),
    ({50: None, 51: None}, NSEC3_ROWS),
]
SINGLE = {
    47: [("dns.nsec.next_domain_name", "Next Domain Name", "name")],
    55: [("dns.hip.hit.length", "HIT length", "int"), ("dns.hip.hit.pk.algo", "PK algorithm", "int"),
         ("dns.hip.pk.length", "PK length", "int"), ("dns.hip.hit", "HIT", "hex"), ("dns.hip.pk", "Public Key", "hex"),
         ("dns.hip.rendezvous_server", "Rendezvous Servers", "name")],
    62: [("dns.csync.soa", "SOA Serial", "int"), ("dns.csync.flags", "Flags", "int")],
    63: [("dns.zonemd.serial", "Serial", "int"), ("dns.zonemd.scheme", "Scheme", "int"),
         ("dns.zonemd.hash_algo", "Hash Algorithm", "int"), ("dns.zonemd.digest", "Digest", "hex")],
    99: [("dns.spf.length", "[*].TXT Length", "int"), ("dns.spf", "[*].TXT-DATA", "text")],
    104: [("dns.ilnp.nid.preference", "Preference", "int"), ("dns.ilnp.nid", "NodeID", "hex")],
    105: [("dns.ilnp.l32.preference", "Preference", "int")],
    106: [("dns.ilnp.l64.preference", "Preference", "int"), ("dns.ilnp.l64", "Locator64", "hex")],
    107: [("dns.ilnp.lp.preference", "Preference", "int"), ("dns.ilnp.lp", "FQDN", "name")],
    108: [("dns.eui48", "EUI-48 Address", "hex")],
    109: [("dns.eui64", "EUI-64 Address", "hex")],
    257: [("dns.caa.flags.issuer_critical", "Flags.Issuer Critical Flag", "int"),
          ("dns.caa.tag_length", "Tag.Length", "int"), ("dns.caa.tag", "Tag.Data", "text")],
    250: [("dns.tsig.algorithm_name", "Algorithm Name", "name"), ("dns.tsig.original_id", "Original ID", "int"),
          ("dns.tsig.error", "Error", "int"), ("dns.tsig.fudge", "Fudge", "int"), ("dns.tsig.mac_size", "MAC Size", "int"),
          ("dns.tsig.other_len", "Other Len", "int")],
}
SVCB_ROWS = [("dns.svcb.svcpriority", "SvcFieldPriority", "int"), ("dns.svcb.targetname", "SvcDomainName", "name"),
             ("dns.svcb.svcparam.key", "SvcParams.#keys", "int"),
             ("dns.svcb.svcparam.alpn", "SvcParams.alpn[*].ALPN[*].Value", "ascii"),
             ("dns.svcb.svcparam.port", "SvcParams.port[*].port", "int"),
             ("dns.svcb.svcparam.ipv4hint.ip", "SvcParams.ipv4hint[*].ipv4hint[*]", "ip"),
             ("dns.svcb.svcparam.ipv6hint.ip", "SvcParams.ipv6hint[*].ipv6hint[*]", "ip")]
FAMILIES.append(({64: None, 65: None}, [(f, p, k) for f, p, k in SVCB_ROWS]))


def all_fields():
    fields = {f for rows in rr.SHARK.values() for f, _, _ in rows if not f.startswith(("dns.rrsig", "dns.ds.", "dns.key."))}
    for _, rows in FAMILIES:
        fields |= {row[0] for row in rows}
    for rows in SINGLE.values():
        fields |= {f for f, _, _ in rows}
    return sorted(fields | {"dns.id", "dns.flags.response", "dns.key.flags.signatory", "dns.key.protocol",
                            "dns.key.algorithm", "dns.key.public_key"})


def shark_frames(pcap, port):
    args = ["-r", pcap, "-o", "tcp.desegment_tcp_streams:TRUE", "-d", "udp.port==%d,dns" % port,
            "-d", "tcp.port==%d,dns" % port, "-T", "json", "-Y", "dns"]
    for f in all_fields():
        args += ["-e", f]
    return [frame["_source"]["layers"] for frame in json.loads(base.tshark(args) or "[]")]


def without_tsig(wire):
    """The message without a TSIG record at its end (ARCOUNT one less), and that record's RDATA
    (None when there is none): the TSIG is read, not verified."""
    recs = base.records(wire)
    if not recs or recs[-1][0] != 250:
        return wire, None
    _, off, rdlen = recs[-1]
    # The record starts where the one before it ends (or after the questions).
    prev_end = recs[-2][1] + recs[-2][2] if len(recs) > 1 else None
    if prev_end is None:
        qd = struct.unpack("!H", wire[4:6])[0]
        prev_end = 12
        for _ in range(qd):
            prev_end = base.skip_name(wire, prev_end) + 4
    ar = struct.unpack("!H", wire[10:12])[0]
    head = wire[:10] + struct.pack("!H", ar - 1) + wire[12:prev_end]
    tsig = dns.rdata.from_wire(IN, dns.rdatatype.TSIG, wire, off, rdlen)
    return head + wire[off + rdlen:], tsig


def types_in(wire):
    try:
        wire, tsig = without_tsig(wire)
        m = dns.message.from_wire(wire, ignore_trailing=True)
    except Exception:  # noqa: BLE001  (a message dnspython cannot read has no tshark view here)
        return None
    present = set()
    for section in (m.answer, m.authority, m.additional):
        for rrset in section:
            present.add(int(rrset.rdtype))
    if tsig is not None:
        present.add(250)
    return present


def shark_view(layers, present):
    view = {}

    def put_rows(code, rows):
        for field, path, kind in rows:
            values = layers.get(field, [])
            if values:
                view["%s:%s:%s" % (rr.NAMES[code], path, kind)] = [rr.shark_value(kind if kind != "ascii" else "text", v)
                                                                    for v in values]

    for code, rows in rr.SHARK.items():
        if code in (24, 43, 25):
            continue
        if code in present:
            put_rows(code, rows)
    if 25 in present:
        put_rows(25, [r for r in rr.SHARK[25]])
    for members, rows in FAMILIES:
        here = [c for c in members if c in present]
        if len(here) != 1:
            continue
        code = here[0]
        paths = members[code]
        if paths:
            put_rows(code, [(f, p, k) for (f, k), p in zip(rows, paths)])
        else:
            put_rows(code, rows)
    for code, rows in SINGLE.items():
        if code in present:
            put_rows(code, rows)
    return view


put = rr.put


def windows_view(view, code, windows, prefix="Type Bit Maps"):
    for window, bitmap in windows:
        put(view, code, prefix + "[*].Window Block", "int", window)
        put(view, code, prefix + "[*].Bit Maps", "hex", bytes(bitmap).hex())


def key_view(view, code, rd):
    put(view, code, "Flags.Zone Key", "int", (rd.flags >> 8) & 1)
    put(view, code, "Flags.Secure Entry Point", "int", rd.flags & 1)
    put(view, code, "Protocol", "int", rd.protocol)
    put(view, code, "Algorithm", "int", int(rd.algorithm))
    put(view, code, "Public Key", "hex", rd.key.hex())


def svcb_view(view, code, rd):
    put(view, code, "SvcFieldPriority", "int", rd.priority)
    put(view, code, "SvcDomainName", "name", rr.name_text(rd.target))
    for key in sorted(rd.params):
        value = rd.params[key]
        put(view, code, "SvcParams.#keys", "int", int(key))
        if int(key) == 1:
            for ident in value.ids:
                put(view, code, "SvcParams.alpn[*].ALPN[*].Value", "ascii", ident.decode("latin-1"))
        elif int(key) == 3:
            put(view, code, "SvcParams.port[*].port", "int", value.port)
        elif int(key) == 4:
            for a in value.addresses:
                put(view, code, "SvcParams.ipv4hint[*].ipv4hint[*]", "ip", a)
        elif int(key) == 6:
            for a in value.addresses:
                put(view, code, "SvcParams.ipv6hint[*].ipv6hint[*]", "ip", a)


original_rdata_view = rr.rdata_view


def rdata_view(view, code, rd, wire):
    """What dnspython reads from one RDATA of the new types (wire: its octets)."""
    if code not in NEW_NAMES:
        return original_rdata_view(view, code, rd, wire)
    if code == 46:
        rr.signature_view(view, code, rd, ["Type Covered", "Algorithm", "Label", "Original TTL", "Signature Expiration",
                                           "Signature Inception", "Key Tag", "Signer's Name", "Signature"])
    elif code == 47:
        put(view, code, "Next Domain Name", "name", rr.name_text(rd.next))
        windows_view(view, code, rd.windows)
    elif code in (48, 60):
        key_view(view, code, rd)
    elif code == 49:
        put(view, code, "Identifier type", "int", struct.unpack("!H", rd.data[:2])[0])
        put(view, code, "Digest type", "int", rd.data[2])
        put(view, code, "Digest", "hex", rd.data[3:].hex())
    elif code == 50:
        put(view, code, "Hash Algorithm", "int", rd.algorithm)
        put(view, code, "Flags.NSEC3 Opt-out flag", "int", rd.flags & 1)
        put(view, code, "Iterations", "int", rd.iterations)
        put(view, code, "Salt Length", "int", len(rd.salt))
        put(view, code, "Salt", "hex", rd.salt.hex())
        put(view, code, "Hash Length", "int", len(rd.next))
        put(view, code, "Next Hashed Owner Name", "hex", rd.next.hex())
        windows_view(view, code, rd.windows)
    elif code == 51:
        put(view, code, "Hash Algorithm", "int", rd.algorithm)
        put(view, code, "Flags", "int", rd.flags)
        put(view, code, "Iterations", "int", rd.iterations)
        put(view, code, "Salt", "hex", rd.salt.hex())
    elif code in (52, 53):
        put(view, code, "CERT USAGE", "int", rd.usage)
        put(view, code, "SELECTOR", "int", rd.selector)
        put(view, code, "MATHING TYPE", "int", rd.mtype)
        put(view, code, "Certificate Association Data", "hex", rd.cert.hex())
    elif code == 55:
        put(view, code, "HIT length", "int", len(rd.hit))
        put(view, code, "PK algorithm", "int", rd.algorithm)
        put(view, code, "PK length", "int", len(rd.key))
        put(view, code, "HIT", "hex", rd.hit.hex())
        put(view, code, "Public Key", "hex", rd.key.hex())
        put(view, code, "Rendezvous Servers", "name", rr.name_text(rd.servers[0]) if rd.servers else "")
    elif code in (56, 57, 100, 101, 102, 103, 258, 32768):
        put(view, code, "", "hex", wire.hex())
    elif code == 58:
        first, used = dns.name.from_wire(wire, 0)
        second, _ = dns.name.from_wire(wire, used)
        put(view, code, "dname1", "name", rr.name_text(first))
        put(view, code, "dname2", "name", rr.name_text(second))
    elif code in (59, 32769):
        put(view, code, "Key Tag", "int", rd.key_tag)
        put(view, code, "Algorithm", "int", int(rd.algorithm))
        put(view, code, "Digest Types", "int", rd.digest_type)
        put(view, code, "Digest", "hex", rd.digest.hex())
    elif code == 61:
        put(view, code, "OpenPGP Key", "charhex", rd.key.hex())
    elif code == 62:
        put(view, code, "SOA Serial", "int", rd.serial)
        put(view, code, "Flags", "int", rd.flags)
        windows_view(view, code, rd.windows)
    elif code == 63:
        put(view, code, "Serial", "int", rd.serial)
        put(view, code, "Scheme", "int", rd.scheme)
        put(view, code, "Hash Algorithm", "int", rd.hash_algorithm)
        put(view, code, "Digest", "hex", rd.digest.hex())
    elif code in (64, 65):
        svcb_view(view, code, rd)
    elif code == 99:
        for s in rd.strings:
            put(view, code, "[*].TXT Length", "int", len(s))
            put(view, code, "[*].TXT-DATA", "text", s.decode("latin-1"))
    elif code == 104:
        put(view, code, "Preference", "int", rd.preference)
        put(view, code, "NodeID", "hex", wire[2:].hex())
    elif code == 105:
        put(view, code, "Preference", "int", rd.preference)
        put(view, code, "Locator32 MSBs", "int", struct.unpack("!H", wire[2:4])[0])
        put(view, code, "Locator32 LSBs", "int", struct.unpack("!H", wire[4:6])[0])
    elif code == 106:
        put(view, code, "Preference", "int", rd.preference)
        put(view, code, "Locator64", "hex", wire[2:].hex())
    elif code == 107:
        put(view, code, "Preference", "int", rd.preference)
        put(view, code, "FQDN", "name", rr.name_text(rd.fqdn))
    elif code == 108:
        put(view, code, "EUI-48 Address", "hex", rd.eui.hex())
    elif code == 109:
        put(view, code, "EUI-64 Address", "hex", rd.eui.hex())
    elif code == 250:
        put(view, code, "Algorithm Name", "name", rr.name_text(rd.algorithm))
        put(view, code, "Time Signed", "int", rd.time_signed)
        put(view, code, "Fudge", "int", rd.fudge)
        put(view, code, "MAC Size", "int", len(rd.mac))
        put(view, code, "MAC", "hex", rd.mac.hex())
        put(view, code, "Original ID", "int", rd.original_id)
        put(view, code, "Error", "int", rd.error)
        put(view, code, "Other Len", "int", len(rd.other))
    elif code == 256:
        put(view, code, "Priority", "int", rd.priority)
        put(view, code, "Weight", "int", rd.weight)
        put(view, code, "Target", "hex", rd.target.hex())
    elif code == 257:
        put(view, code, "Flags.Issuer Critical Flag", "int", rd.flags >> 7)
        put(view, code, "Flags.flag bit", "int", rd.flags & 1)
        put(view, code, "Tag.Length", "int", len(rd.tag))
        put(view, code, "Tag.Data", "text", rd.tag.decode("latin-1"))
        put(view, code, "Value", "hex", rd.value.hex())
    elif code == 259:
        enterprise, doa_type, location = struct.unpack("!IIB", wire[:9])
        media = wire[10:10 + wire[9]]
        put(view, code, "DOA-ENTERPRISE", "int", enterprise)
        put(view, code, "DOA-TYPE", "int", doa_type)
        put(view, code, "DOA-LOCATION", "int", location)
        put(view, code, "DOA-MEDIA-TYPE.Data", "text", media.decode("latin-1"))
        put(view, code, "DOA-DATA", "hex", wire[10 + wire[9]:].hex())
    elif code == 260:
        put(view, code, "precedence", "int", rd.precedence)
        put(view, code, "D-flag", "int", 1 if rd.discovery_optional else 0)
        put(view, code, "DOA-type", "int", rd.relay_type)
        if rd.relay_type == 1:
            put(view, code, "relay IPv4", "ip", rd.relay)
        elif rd.relay_type == 2:
            put(view, code, "relay IPv6", "ip", rd.relay)
        elif rd.relay_type == 3:
            put(view, code, "relay Domain", "name", rr.name_text(rd.relay))


rr.rdata_view = rdata_view


def python_view(wire):
    """What dnspython reads from the message; a TSIG record is read, not verified."""
    wire, tsig = without_tsig(wire)
    view = rr.python_view(wire)
    if tsig is not None:
        rdata_view(view, 250, tsig, b"")
    return view


# Records of the zones: owner (relative), TYPE code, zone text of the RDATA ("HEX" and the octets for
# the types that dnspython does not know). Written into the zone file in the generic form.
RECORDS = [
    ("dhcid", 49, "AAIBY2/AuCccgoJbsaxcQc9TUapptP69lOjxfNuVAA2kjEA="),
    ("_443._tcp", 52, "3 1 1 0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20"),
    ("smimea", 53, "3 0 1 aabbccddeeff00112233445566778899aabbccddeeff00112233445566778899"),
    ("hip", 55, "2 200100107B1A74DF365639CC39F1D578 AwEAAbdxyhNuSutc5EMzxTs9LBPCIkOFH8cIvM4p9+LrV4e19WzK00+CI6zB"
                "CQTdtWsuxKbWIy87UOoJTwkUs7lBu+Upr1gsNrut79ryra+bSRGQb1slImA8YVJyuIDsj7kwzG7jnERNqnWxZ48AWkskmdHaVDP4B"
                "celrTI3rMXdXF5D rvs.sec.example."),
    ("ninfo", 56, "HEX 0568656c6c6f"),
    ("rkey", 57, "HEX 0000030801020304"),
    ("talink", 58, "HEX 0470726576000474686973076578616d706c6500"),
    ("openpgpkey", 61, "mQENBFVHm5sBCADJ0uLzT4mXNFqLGIyEo4F/ZeSNRvQIWaJ2AA=="),
    ("@", 62, "66 3 A NS AAAA"),
    ("svc", 64, '1 svc.sec.example. alpn="h3,h2" port=8443 ipv4hint=192.0.2.1,192.0.2.2 key65000=abc'),
    ("_https.www", 65, '1 . alpn=h2 no-default-alpn ipv6hint=2001:db8::1 ech=AEj+DQBEAQAgACBq'),
    ("alias", 65, "0 www.sec.example."),
    ("spf", 99, '"v=spf1 ip4:192.0.2.0/24" " include:_spf.example.com -all"'),
    ("uinfo", 100, "HEX 6e616d65"),
    ("uid", 101, "HEX 000003e8"),
    ("gid", 102, "HEX 000003e8"),
    ("unspec", 103, "HEX 0102"),
    ("ilnp", 104, "10 0014:4fff:ff20:8ee0"),
    ("ilnp", 105, "10 10.1.2.0"),
    ("ilnp", 106, "10 2001:0DB8:1140:1000"),
    ("ilnp", 107, "10 l64.sec.example."),
    ("eui", 108, "00-00-5e-00-53-2a"),
    ("eui", 109, "00-00-5e-ef-10-00-00-2a"),
    ("_ftp._tcp", 256, '10 1 "ftp://ftp1.example.com/public"'),
    ("@", 257, '0 issue "ca.example.net"'),
    ("caa", 257, '128 tbs "Unknown"'),
    ("avc", 258, '"app-name:WOLFGANG|app-class:OAM"'),
    ("doa", 259, "HEX 00000000 00000001 02 0a746578742f706c61696e 68747470733a2f2f612e6578616d706c65"),
    ("amt", 260, "10 0 1 203.0.113.15"),
    ("amt", 260, "10 1 2 2001:db8::15"),
    ("amt", 260, "128 0 3 amtrelays.sec.example."),
    ("amt", 260, "0 0 0 ."),
    ("ta", 32768, "HEX 4f66 08 02 " + "5a" * 32),
    ("dlv", 32769, "60485 5 1 2BB183AF5F22588179A53B0A98631FAD1A292118"),
]


def rdata_wire(code, text, origin):
    if text.startswith("HEX "):
        return bytes.fromhex(text[4:].replace(" ", ""))
    rd = dns.rdata.from_text(IN, code, text, origin=origin)
    return rd.to_digestable(origin)


def run(args, cwd, what):
    p = subprocess.run(args, cwd=cwd, capture_output=True, text=True, timeout=120)
    if p.returncode != 0:
        print("%s failed: %s %s" % (what, p.stdout, p.stderr), file=sys.stderr)
        sys.exit(1)
    return p.stdout


BASE_RECORDS = [("@", 6, "ns1 hostmaster 1 3600 600 86400 300"), ("@", 2, "ns1"), ("ns1", 1, "127.0.0.1"),
                ("www", 1, "192.0.2.10")]


def digest(zone, records):
    """The ZONEMD (scheme 1, SHA-384) of the zone as it stands."""
    origin = dns.name.from_text(zone + ".")
    z = dns.zone.Zone(origin, relativize=False)
    for owner, code, text in BASE_RECORDS + records:
        wire = rdata_wire(code, text, origin)
        name = origin if owner == "@" else dns.name.from_text(owner, origin)
        rdataset = z.find_rdataset(name, code, create=True)
        rdataset.add(dns.rdata.from_wire(IN, code, wire, 0, len(wire)), 3600)
    return z.compute_digest(dns.zone.DigestHashAlgorithm.SHA384)


def zone_text(zone, records):
    lines = ["$TTL 3600", "$ORIGIN %s." % zone]
    origin = dns.name.from_text(zone + ".")
    for owner, code, text in BASE_RECORDS + records:
        wire = rdata_wire(code, text, origin)
        lines.append(r"%s TYPE%d \# %d %s" % (owner, code, len(wire), wire.hex() if wire else ""))
    return "\n".join(lines) + "\n"


def root_records():
    """The root trust anchors of dns-root-data in the zone: the keys beside the zone's own at its apex,
    the DS records at a delegation."""
    out = [("root-ds", 2, "ns1.sec.example.")]
    for path, owner in (("/usr/share/dns/root.key", "@"), ("/usr/share/dns/root.ds", "root-ds")):
        if not os.path.exists(path):
            base.skip("dns-root-data is not installed")
        for line in open(path):
            line = line.split(";")[0].strip()
            if not line:
                continue
            fields = line.split()
            code = dns.rdatatype.from_text(fields[2])
            out.append((owner, int(code), " ".join(fields[3:])))
    return out


def sign(folder, zone, records, nsec3):
    """Makes keys, CDS and CDNSKEY of the key-signing key, a ZONEMD, and signs the zone."""
    keys = []
    algorithms = ["ECDSAP256SHA256"] if nsec3 else ["RSASHA256", "ECDSAP256SHA256", "ED25519"]
    for k, alg in enumerate(algorithms):
        args = ["dnssec-keygen", "-q", "-K", folder, "-a", alg, "-n", "ZONE"]
        if alg == "RSASHA256":
            args += ["-b", "2048"]
        if k == 0:
            args += ["-f", "KSK"]
        keys.append(run(args + [zone], folder, "dnssec-keygen").strip())
    if nsec3:
        keys.append(run(["dnssec-keygen", "-q", "-K", folder, "-a", "ECDSAP256SHA256", "-n", "ZONE", zone], folder,
                        "dnssec-keygen").strip())
    ksk = open(os.path.join(folder, keys[0] + ".key")).read().split("\n")
    ksk = [line for line in ksk if line and not line.startswith(";")][0].split()
    extra = [("@", 60, " ".join(ksk[ksk.index("DNSKEY") + 1:]))]
    cds = run(["dnssec-dsfromkey", "-C", "-a", "SHA-256", os.path.join(folder, keys[0] + ".key")], folder,
              "dnssec-dsfromkey").split()
    extra.append(("@", 59, " ".join(cds[cds.index("CDS") + 1:])))
    body = records + extra
    # The zone digest over the zone as it stands before signing (scheme 1, SHA-384).
    zonemd = digest(zone, body)
    body = body + [("@", 63, zonemd.to_text())]
    path = os.path.join(folder, zone + ".zone")
    with open(path, "w") as f:
        f.write(zone_text(zone, body))
    args = ["dnssec-signzone", "-q", "-S", "-z", "-K", folder, "-o", zone, "-f", path + ".signed"]
    if nsec3:
        args += ["-3", "aabbccdd", "-H", "0"]
    run(args + [path], folder, "dnssec-signzone")
    return path + ".signed"


def cmd_zone(folder):
    for tool in ("named", "dnssec-keygen", "dnssec-signzone", "dnssec-dsfromkey", "tsig-keygen", "dig", "tcpdump"):
        if not shutil.which(tool):
            base.skip(tool + " is not installed")
    roots = root_records()
    signed = {"sec.example": sign(folder, "sec.example", RECORDS + roots, False),
              "sec3.example": sign(folder, "sec3.example", RECORDS[:8], True)}
    key = run(["tsig-keygen", "-a", "hmac-sha256", "tkey"], folder, "tsig-keygen")
    secret = key.split('secret "')[1].split('"')[0]
    port = base.free_port()
    conf = os.path.join(folder, "named.conf")
    with open(conf, "w") as f:
        f.write(key)
        f.write('options { directory "%s"; listen-on port %d { 127.0.0.1; }; listen-on-v6 { none; };\n'
                ' recursion no; dnssec-validation no; pid-file "%s/named.pid"; session-keyfile "%s/session.key";\n'
                ' allow-transfer { any; }; notify no; minimal-responses no; };\ncontrols { };\n'
                % (folder, port, folder, folder))
        for zone, path in signed.items():
            f.write('zone "%s" { type primary; file "%s"; };\n' % (zone, path))
    named = subprocess.Popen(["named", "-g", "-c", conf, "-n", "1"], stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True)
    try:
        for _ in range(50):
            probe = subprocess.run(["dig", "@127.0.0.1", "-p", str(port), "+tries=1", "+time=1", "+short", "SOA",
                                    "sec.example"], capture_output=True, text=True, timeout=10)
            if probe.stdout.strip():
                break
            if named.poll() is not None:
                base.skip("named cannot run here: " + named.stderr.read()[-400:])
            time.sleep(0.2)
        else:
            base.skip("named does not answer")
        pcap = os.path.join(folder, "named.pcap")
        cap = base.start_capture(pcap, "ip", port)
        queries = []
        for owner, code, _ in RECORDS + [("@", 46, ""), ("@", 47, ""), ("@", 48, ""), ("@", 59, ""), ("@", 60, ""),
                                         ("@", 63, ""), ("root-ds", 43, "")]:
            name = "sec.example" if owner == "@" else owner + ".sec.example"
            for form in ("+notcp", "+tcp"):
                q = [form, "+dnssec", name, "TYPE%d" % code]
                if q not in queries:
                    queries.append(q)
        queries += [["+dnssec", "nx.sec.example", "A"], ["+dnssec", "nx.sec3.example", "A"],
                    ["+dnssec", "sec3.example", "NSEC3PARAM"], ["+dnssec", "sec3.example", "DNSKEY"],
                    ["+dnssec", "AXFR", "sec.example"],
                    ["-y", "hmac-sha256:tkey:" + secret, "+dnssec", "www.sec.example", "A"],
                    ["-y", "hmac-sha256:tkey:" + secret, "AXFR", "sec3.example"]]
        for q in queries:
            subprocess.run(["dig", "@127.0.0.1", "-p", str(port), "+tries=1", "+time=5", "+bufsize=4096"] + q,
                           capture_output=True, timeout=base.DEADLINE)
        base.stop_capture(cap)
    finally:
        named.terminate()
        try:
            named.wait(timeout=10)
        except subprocess.TimeoutExpired:
            named.kill()
    messages = base.dns_messages_in_capture(pcap)
    emit_all(messages, shark_frames(pcap, port))


def emit_all(messages, frames):
    used = set()
    for form, data in messages:
        wire = data if form == "udp" else data[2:]
        msg_id = struct.unpack("!H", wire[:2])[0]
        response = "1" if wire[2] & 0x80 else "0"
        present = types_in(wire)
        if present is None:
            continue
        shark = None
        for k, layers in enumerate(frames):
            ids = layers.get("dns.id", [])
            if k in used or len(ids) != 1 or int(ids[0], 0) != msg_id:
                continue
            if rr.shark_value("int", layers.get("dns.flags.response", ["?"])[0]) != response:
                continue
            used.add(k)
            shark = shark_view(layers, present)
            break
        rr.emit(form, data, shark, python_view(wire))


def cmd_read(folder):
    wire = bytes.fromhex(sys.argv[3])
    pcap = os.path.join(folder, "ours.pcap")
    base.udp_pcap(pcap, [wire])
    frames = shark_frames(pcap, 53)
    rr.emit("udp", wire, shark_view(frames[0], types_in(wire) or set()) if frames else {}, python_view(wire))


def main():
    if len(sys.argv) < 3:
        base.skip("usage: dns_sec_oracle.py COMMAND DIR")
    commands = {"zone": cmd_zone, "read": cmd_read}
    if sys.argv[1] not in commands:
        base.skip("unknown command " + sys.argv[1])
    commands[sys.argv[1]](sys.argv[2])


if __name__ == "__main__":
    main()
