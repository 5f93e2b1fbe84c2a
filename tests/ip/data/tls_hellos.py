"""Hellos of real TLS handshakes on 127.0.0.1 and what tshark reads in them.

openssl s_client talks to openssl s_server (a throwaway certificate) through a relay that keeps
the octets of each direction; the streams are written as a capture (scapy) and read by tshark with
the client's key log. For every Client Hello, Server Hello and Encrypted Extensions message it
prints:
  HELLO <scenario> <handshake type> <hex of the extension block, its length included>
  EXT <type> <length>               one line per extension, in order
  F <field> <value>                 the fields tshark shows inside the extensions
Usage: tls_hellos.py FOLDER [scapy]. With "scapy" the one hello is a Client Hello that scapy
builds, with GREASE values, a repeated server_name and unknown types. Exits with 77 when a tool is missing or a peer does not run here."""
import json
import os
import socket
import subprocess
import sys
import threading
import time
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tls_capture import free_port, pairs, relay, run, walk, write_pcap  # noqa: E402

out = sys.argv[1]
FIELDS = ["tls.handshake.extensions_server_name", "tls.handshake.extensions_alpn_str",
          "tls.handshake.extensions.supported_version", "tls.handshake.extensions_key_share_group",
          "tls.handshake.sig_hash_alg", "tls.handshake.extensions.psk.identity.identity_length",
          "tls.handshake.extensions_supported_group", "tls.handshake.extensions_key_share_selected_group",
          "tls.handshake.extensions.psk.identity.selected"]


def handshake(server, client_args, stdin_delay=1.0):
    """One client connection through the relay; the recorded chunks."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    record = []
    t = threading.Thread(target=relay, args=(listener, server, record))
    t.start()
    cmd = ["openssl", "s_client", "-connect", f"127.0.0.1:{listener.getsockname()[1]}",
           "-keylogfile", f"{out}/keys.log"] + client_args
    p = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(stdin_delay)
    try:
        p.stdin.close()
        p.wait(10)
    except subprocess.TimeoutExpired:
        p.kill()
    t.join(20)
    listener.close()
    return record


def get(items, key):
    return next((v for k, v in items if k == key), None)


def collect(node, fields):
    items = pairs(node)
    if items is not None:
        for k, v in items:
            if k in FIELDS:
                fields.append((k, v))
            else:
                collect(v, fields)
    elif isinstance(node, list):
        for v in node:
            collect(v, fields)


def extension_block(kind, body):
    """The extension block of a hello's body (None when it has none)."""
    if kind == 8:
        return body
    at = 2 + 32
    at += 1 + body[at]
    if kind == 1:
        at += 2 + (body[at] << 8 | body[at + 1])
        at += 1 + body[at]
    else:
        at += 3
    return body[at:] if at < len(body) else None


def report(scenario, pcap):
    r = run(["tshark", "-r", pcap, "-o", f"tls.keylog_file:{out}/keys.log", "-o", "tcp.check_checksum:FALSE",
             "-T", "json", "-x", "-Y", "tls.handshake"])
    if r.returncode != 0:
        sys.exit(77)
    for packet in json.loads(r.stdout or b"[]", object_pairs_hook=lambda p: p):
        found = []
        walk(packet, found)
        for hs, raw in found:
            kind = int(get(hs, "tls.handshake.type"))
            if kind not in (1, 2, 8) or raw is None:
                continue
            block = extension_block(kind, bytes.fromhex(raw)[4:])
            if block is None:
                continue
            print(f"HELLO {scenario} {kind} {block.hex()}")
            for k, ext in hs:
                if not k.startswith("Extension: ") or pairs(ext) is None:
                    continue
                print(f"EXT {get(ext, 'tls.handshake.extension.type')} {get(ext, 'tls.handshake.extension.len')}")
                fields = []
                collect(ext, fields)
                for name, v in fields:
                    print(f"F {name} {v}")


def scapy_hello():
    from scapy.all import load_layer
    load_layer("tls")
    from scapy.layers.tls.record import TLS
    from scapy.layers.tls.handshake import TLSClientHello
    from scapy.layers.tls.extensions import TLS_Ext_ServerName, ServerName, TLS_Ext_Unknown, TLS_Ext_SupportedGroups
    hello = TLSClientHello(ciphers=[0x1301, 0x2a2a], ext=[
        TLS_Ext_Unknown(type=0x1a1a, val=b""),
        TLS_Ext_ServerName(servernames=[ServerName(servername=b"a.test")]),
        TLS_Ext_SupportedGroups(groups=[0x3a3a, 29]),
        TLS_Ext_Unknown(type=0x0a0a, val=b"\x00"),
        TLS_Ext_ServerName(servernames=[ServerName(servername=b"b.test")]),
        TLS_Ext_Unknown(type=0xfe99, val=b"\x07\x08"),
        TLS_Ext_Unknown(type=0xdada, val=b"\x00")])
    pcap = f"{out}/scapy.pcap"
    write_pcap(pcap, [(0, bytes(TLS(msg=[hello])))])
    report("scapy", pcap)


def main():
    if len(sys.argv) > 2 and sys.argv[2] == "scapy":
        if run(["which", "tshark"]).returncode != 0:
            sys.exit(77)
        scapy_hello()
        return
    for tool in ("openssl", "tshark"):
        if run(["which", tool]).returncode != 0:
            sys.exit(77)
    key, cert = f"{out}/key.pem", f"{out}/cert.pem"
    if run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=localhost"]).returncode != 0:
        sys.exit(77)
    scenarios = [
        ("tls13", ["-early_data"], [["-tls1_3", "-servername", "example.test", "-alpn", "h2,http/1.1", "-status",
                                     "-sess_out", f"{out}/sess.pem"],
                                    ["-tls1_3", "-sess_in", f"{out}/sess.pem", "-early_data", f"{out}/early.txt"]]),
        ("tls12", ["-alpn", "http/1.1"], [["-tls1_2", "-servername", "example.test", "-alpn", "http/1.1", "-status",
                                           "-groups", "X25519:P-256", "-sigalgs", "ECDSA+SHA256:RSA+SHA256"]]),
        ("tls13pad", [], [["-tls1_3", "-record_padding", "512", "-no_ticket", "-groups", "P-384:X25519",
                           "-sigalgs", "ecdsa_secp256r1_sha256:rsa_pss_rsae_sha256:ed25519"]]),
    ]
    with open(f"{out}/early.txt", "w") as f:
        f.write("early\n")
    for name, server_args, clients in scenarios:
        port = free_port()
        server = subprocess.Popen(["openssl", "s_server", "-accept", f"127.0.0.1:{port}", "-cert", cert, "-key",
                                   key, "-quiet"] + server_args,
                                  stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.time() + 10
            while time.time() < deadline:
                try:
                    socket.create_connection(("127.0.0.1", port), timeout=1).close()
                    break
                except OSError:
                    time.sleep(0.1)
            else:
                sys.exit(77)
            for i, client_args in enumerate(clients):
                record = handshake(port, client_args)
                pcap = f"{out}/{name}-{i}.pcap"
                write_pcap(pcap, record)
                report(f"{name}-{i}", pcap)
        finally:
            server.kill()
            server.wait()


main()
