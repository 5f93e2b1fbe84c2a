"""Every handshake message of real TLS handshakes on 127.0.0.1 and what tshark reads in it.

openssl s_client talks to openssl s_server (throwaway certificates) through a relay that keeps
the octets of each direction; the streams are written as a capture (scapy) and read by tshark with
the client's key log, so the encrypted TLS 1.3 messages are read too. Scenarios: TLS 1.2 with a
session ticket, an OCSP status and a client certificate request; TLS 1.2 without tickets; TLS 1.3
with a client certificate request and a key update; TLS 1.3 resumption. For every message:
  MSG <scenario> <version> <handshake type> <hex of the message, type and length included>
  F <field> <value>                 the tshark fields of the message outside its extensions
Usage: tls_handshakes.py FOLDER. Exits with 77 when a tool is missing or a peer does not run here."""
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
FIELDS = {"tls.handshake.type", "tls.handshake.length", "tls.handshake.version", "tls.handshake.random",
          "tls.handshake.session_id", "tls.handshake.session_id_length", "tls.handshake.cipher_suites_length",
          "tls.handshake.ciphersuite", "tls.handshake.comp_methods_length", "tls.handshake.comp_method",
          "tls.handshake.session_ticket_lifetime_hint", "tls.handshake.session_ticket_age_add",
          "tls.handshake.session_ticket_nonce_length", "tls.handshake.session_ticket_length",
          "tls.handshake.certificates_length", "tls.handshake.certificate_length",
          "tls.handshake.certificate_request_context_length", "tls.handshake.cert_types_count",
          "tls.handshake.cert_type", "tls.handshake.sig_hash_alg_len", "tls.handshake.sig_hash_alg",
          "tls.handshake.dnames_len", "tls.handshake.verify_data", "tls.handshake.ocsp_response_len",
          "tls.handshake.key_update.request_update", "tls.handshake.extensions_length"}


def handshake(server, client_args, stdin_text=b""):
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
    time.sleep(1.0)
    try:
        if stdin_text:
            p.stdin.write(stdin_text)
            p.stdin.flush()
            time.sleep(0.5)
        p.stdin.close()
        p.wait(10)
    except (subprocess.TimeoutExpired, OSError):
        p.kill()
    t.join(20)
    listener.close()
    return record


def collect(node, fields):
    items = pairs(node)
    if items is not None:
        for k, v in items:
            if k.startswith("Extension: "):
                continue
            if k in FIELDS and isinstance(v, str):
                fields.append((k, v))
            else:
                collect(v, fields)
    elif isinstance(node, list):
        for v in node:
            collect(v, fields)


def report(scenario, version, pcap):
    r = run(["tshark", "-r", pcap, "-o", f"tls.keylog_file:{out}/keys.log", "-o", "tcp.check_checksum:FALSE",
             "-T", "json", "-x", "-Y", "tls.handshake"])
    if r.returncode != 0:
        sys.exit(77)
    for packet in json.loads(r.stdout or b"[]", object_pairs_hook=lambda p: p):
        found = []
        walk(packet, found)
        for hs, raw in found:
            if raw is None:
                continue
            fields = []
            collect(hs, fields)
            kind = next((v for k, v in fields if k == "tls.handshake.type"), None)
            if kind is None:
                continue
            print(f"MSG {scenario} {version} {kind} {raw}")
            for name, v in fields:
                print(f"F {name} {v}")


def ocsp_response(cert, key):
    """An OCSP response about the certificate, signed by itself (status "unknown"); None on failure."""
    open(f"{out}/index.txt", "w").close()
    if run(["openssl", "ocsp", "-issuer", cert, "-cert", cert, "-reqout", f"{out}/req.der", "-no_nonce"]).returncode:
        return None
    if run(["openssl", "ocsp", "-index", f"{out}/index.txt", "-rsigner", cert, "-rkey", key, "-CA", cert,
            "-reqin", f"{out}/req.der", "-respout", f"{out}/resp.der", "-ndays", "1"]).returncode:
        return None
    return f"{out}/resp.der"


def main():
    for tool in ("openssl", "tshark"):
        if run(["which", tool]).returncode != 0:
            sys.exit(77)
    key, cert = f"{out}/key.pem", f"{out}/cert.pem"
    ckey, ccert = f"{out}/ckey.pem", f"{out}/ccert.pem"
    for k, c, cn in ((key, cert, "localhost"), (ckey, ccert, "client")):
        if run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", k, "-out", c, "-days", "1", "-subj", f"/CN={cn}"]).returncode != 0:
            sys.exit(77)
    status = ocsp_response(cert, key)
    client_cert = ["-cert", ccert, "-key", ckey]
    scenarios = [
        ("tls12", 771, ["-verify", "1", "-CAfile", ccert] + (["-status_file", status] if status else []),
         [(["-tls1_2", "-status", "-sess_out", f"{out}/sess12.pem"] + client_cert, b"")]),
        ("tls12-noticket", 771, ["-no_ticket"], [(["-tls1_2", "-cipher", "ECDHE-ECDSA-AES128-GCM-SHA256"], b"")]),
        ("tls13", 772, ["-verify", "1", "-CAfile", ccert],
         [(["-tls1_3", "-sess_out", f"{out}/sess13.pem"] + client_cert, b"K\n")]),
        ("tls13-resume", 772, [], [(["-tls1_3", "-sess_out", f"{out}/sess13b.pem"], b""),
                                   (["-tls1_3", "-sess_in", f"{out}/sess13b.pem"], b"")]),
    ]
    for name, version, server_args, clients in scenarios:
        port = free_port()
        server = subprocess.Popen(["openssl", "s_server", "-accept", f"127.0.0.1:{port}", "-cert", cert, "-key",
                                   key] + server_args,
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
            for i, (client_args, stdin_text) in enumerate(clients):
                record = handshake(port, client_args, stdin_text)
                pcap = f"{out}/{name}-{i}.pcap"
                write_pcap(pcap, record)
                report(f"{name}-{i}", version, pcap)
        finally:
            server.kill()
            server.wait()


main()
