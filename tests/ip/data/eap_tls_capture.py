"""An EAP-TLS authentication over EAPOL: a real TLS 1.2 handshake between two OpenSSL ends (Python's
ssl module over memory buffers, a certificate made by the openssl tool), its flights carried in
EAP-TLS messages as an authenticator and a supplicant exchange them (fragments of 1000 octets with
"More Fragments" and the total length in the first, each fragment acknowledged by an empty
message), written with scapy; and what tshark reads in every frame.

Usage: eap_tls_capture.py FOLDER. Writes FOLDER/eap_tls_<variant>.pcap for every variant (TLS
1.0 to 1.2, AEAD and CBC suites, fragment sizes, a client certificate, a resumed session) and
prints, per TLS record that tshark decodes:
    REC <variant> <frame> <c|s> <content type> <version> <length> <what the record holds>
(c: written by the supplicant, the TLS client), where what a handshake record holds is its
message types joined by "," or "encrypted" (tshark's "Encrypted Handshake Message"), and "-" for
other records. Exits with 77 when a tool is missing."""
import json
import os
import shutil
import ssl
import subprocess
import sys
import warnings

try:
    from scapy.all import Ether, wrpcap
    from scapy.layers.eap import EAPOL, EAP, EAP_TLS
except ImportError:
    sys.exit(77)
if not shutil.which("tshark") or not shutil.which("openssl"):
    sys.exit(77)

AP, STA = "00:11:22:33:44:55", "66:77:88:99:aa:bb"
# TLS 1.0 and 1.1 are what many EAP-TLS peers still speak.
warnings.filterwarnings("ignore", category=DeprecationWarning)


def handshake_flights(folder, variant):
    """The flights of a TLS handshake, as (writer, octets), writer "c" or "s"; the second
    handshake of a variant with "resumed" resumes the first one's session."""
    key, crt = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
    if not os.path.exists(key):
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", crt,
                        "-days", "2", "-subj", "/CN=radius.example.test"], check=True, capture_output=True, timeout=60)
    version = {"1.0": ssl.TLSVersion.TLSv1, "1.1": ssl.TLSVersion.TLSv1_1, "1.2": ssl.TLSVersion.TLSv1_2}
    server = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    server.load_cert_chain(crt, key)
    client = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    client.check_hostname = False
    client.verify_mode = ssl.CERT_NONE
    for ctx in (server, client):
        ctx.minimum_version = ctx.maximum_version = version[variant["version"]]
        ctx.set_ciphers(variant["cipher"] + ":@SECLEVEL=0")
    if variant.get("mutual"):
        server.verify_mode = ssl.CERT_REQUIRED
        server.load_verify_locations(crt)
        client.load_cert_chain(crt, key)
    session = None
    out = []
    for _ in range(2 if variant.get("resumed") else 1):
        bios = [ssl.MemoryBIO() for _ in range(4)]
        c = client.wrap_bio(bios[0], bios[1], server_side=False, session=session)
        s = server.wrap_bio(bios[2], bios[3], server_side=True)
        flights = []

        def step(end):
            try:
                end.do_handshake()
                return True
            except ssl.SSLWantReadError:
                return False

        done = [False, False]
        for _ in range(10):
            done[0] = step(c) or done[0]
            data = bios[1].read()
            if data:
                flights.append(("c", data))
                bios[2].write(data)
            done[1] = step(s) or done[1]
            data = bios[3].read()
            if data:
                flights.append(("s", data))
                bios[0].write(data)
            if all(done) and not bios[1].pending and not bios[3].pending:
                break
        session = c.session
        out.append(flights)
    return out


def frames(flights, size):
    """The exchange: the authenticator's requests count the identifier up, each response echoes
    the request's; a fragment is acknowledged by an empty message of the other side, and the
    supplicant's flight answers the request that brought the server's last fragment."""
    def eapol(src, dst):
        return Ether(src=src, dst=dst) / EAPOL(version=2, type=0)

    out = [eapol(AP, STA) / EAP(code=1, id=1, type=1), eapol(STA, AP) / EAP(code=2, id=1, type=1, identity=b"alice"),
           eapol(AP, STA) / EAP_TLS(code=1, id=2, S=1)]
    ident = 2
    for who, data in flights:
        parts = [data[i:i + size] for i in range(0, len(data), size)]
        for k, part in enumerate(parts):
            more = int(k + 1 < len(parts))
            first = k == 0 and len(parts) > 1
            fields = dict(L=int(first), M=more, tls_message_len=len(data) if first else None, tls_data=part)
            if who == "c":
                out.append(eapol(STA, AP) / EAP_TLS(code=2, id=ident, **fields))
                if more:
                    ident += 1
                    out.append(eapol(AP, STA) / EAP_TLS(code=1, id=ident))
            else:
                ident += 1
                out.append(eapol(AP, STA) / EAP_TLS(code=1, id=ident, **fields))
                if more:
                    out.append(eapol(STA, AP) / EAP_TLS(code=2, id=ident))
    if flights and flights[-1][0] == "s":
        out.append(eapol(STA, AP) / EAP_TLS(code=2, id=ident))
    out.append(eapol(AP, STA) / EAP(code=3, id=ident))
    return out


def records(node, found):
    if isinstance(node, dict):
        for k, v in node.items():
            if k == "tls.record":
                found.extend(v if isinstance(v, list) else [v])
            else:
                records(v, found)
    elif isinstance(node, list):
        for v in node:
            records(v, found)


def held(record):
    hs = record.get("tls.handshake")
    if hs is None:
        return "-"
    messages = hs if isinstance(hs, list) else [hs]
    types = [m["tls.handshake.type"] for m in messages if isinstance(m, dict) and "tls.handshake.type" in m]
    return ",".join(types) if types else "encrypted"


# The authentications of the capture: TLS version, suites, fragment size, a client certificate,
# a second authentication that resumes the first one's session.
VARIANTS = {
    "gcm": dict(version="1.2", cipher="ECDHE-RSA-AES128-GCM-SHA256", size=1000),
    "cbc_mutual": dict(version="1.2", cipher="ECDHE-RSA-AES256-SHA384", size=600, mutual=True),
    "tls10_resumed": dict(version="1.0", cipher="AES128-SHA", size=1398, resumed=True),
    "tls11_small": dict(version="1.1", cipher="ECDHE-RSA-AES128-SHA", size=200, mutual=True),
}


def main():
    folder = sys.argv[1]
    for name, variant in VARIANTS.items():
        pcap = os.path.join(folder, "eap_tls_%s.pcap" % name)
        packets = []
        for flights in handshake_flights(folder, variant):
            packets += frames(flights, variant["size"])
        wrpcap(pcap, packets)
        raw = subprocess.run(["tshark", "-n", "-r", pcap, "-T", "json", "--no-duplicate-keys"], capture_output=True,
                             timeout=60, check=True).stdout
        for n, packet in enumerate(json.loads(raw), 1):
            layers = packet["_source"]["layers"]
            found = []
            records(layers, found)
            writer = "c" if layers.get("eap", {}).get("eap.code") == "2" else "s"
            for r in found:
                print("REC %s %d %s %s %d %s %s" % (name, n, writer, r["tls.record.content_type"],
                                                    int(r["tls.record.version"], 16), r["tls.record.length"], held(r)))


main()
