#!/usr/bin/python3
# Runs openssl s_server and s_client on loopback with a key log, captures the connection with
# tcpdump, and prints what the record decoder needs: the key-log lines, then one line per TCP
# segment with data: "C" (client to server) or "S" and the payload in hex.
# Usage: tls_live.py WORKDIR PORT tls1_2|tls1_3 CIPHER REQUEST_TEXT
import os
import socket
import subprocess
import sys
import time


def wait_listening(port):
    # The server is ready once it accepts; a loaded machine can take seconds to start it.
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)


def wait_settled(pcap):
    # tcpdump writes each packet at once (-U); its file stops growing once it has read them all.
    deadline, last, still = time.monotonic() + 10, -1, 0
    while time.monotonic() < deadline and still < 4:
        size = os.path.getsize(pcap) if os.path.exists(pcap) else 0
        still = still + 1 if size == last else 0
        last = size
        time.sleep(0.2)


def main():
    work, port, version, cipher, request = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
    key, cert = os.path.join(work, "key.pem"), os.path.join(work, "cert.pem")
    keylog, pcap = os.path.join(work, "keys.log"), os.path.join(work, "tls.pcap")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "1", "-subj", "/CN=localhost"], check=True, capture_output=True, timeout=60)
    dump = subprocess.Popen(["timeout", "60", "tcpdump", "-i", "lo", "-U", "-w", pcap, "tcp", "port", port],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    dump.stderr.readline()  # "listening on lo, ..."
    time.sleep(0.2)
    server_args = ["timeout", "30", "openssl", "s_server", "-accept", "127.0.0.1:" + port, "-key", key, "-cert", cert,
                   "-www", "-" + version, "-no_ticket"]
    if version == "tls1_3":
        server_args += ["-ciphersuites", cipher]
    else:
        server_args += ["-cipher", cipher]
    server = subprocess.Popen(server_args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_listening(int(port))
    client_args = ["timeout", "20", "openssl", "s_client", "-connect", "127.0.0.1:" + port, "-keylogfile", keylog,
                   "-" + version, "-ign_eof", "-quiet"]
    subprocess.run(client_args, input=request.encode().decode("unicode_escape").encode(), capture_output=True,
                   timeout=30)
    server.terminate()
    server.wait(timeout=10)
    wait_settled(pcap)
    dump.terminate()
    dump.communicate(timeout=10)
    with open(keylog) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                print("K", line.strip())
    out = subprocess.run(["timeout", "60", "tshark", "-n", "-r", pcap, "-T", "fields", "-e", "tcp.stream",
                          "-e", "tcp.srcport", "-e", "tcp.seq", "-e", "tcp.payload", "-Y", "tcp.len > 0"],
                         capture_output=True, timeout=90, text=True)
    # Only the client's connection counts: the readiness probes carry no client data (the server
    # may answer one with an alert). A loaded machine can send a segment again (a tail-loss probe
    # before a delayed ACK): each side's stream takes every octet once, in sequence order.
    segments = []
    for line in out.stdout.splitlines():
        parts = line.split("\t")
        if len(parts) == 4 and parts[3]:
            side = "S" if parts[1] == port else "C"
            segments.append((parts[0], side, int(parts[2]), bytes.fromhex(parts[3].replace(":", ""))))
    client_streams = [stream for stream, side, _, _ in segments if side == "C"]
    if not client_streams:
        sys.exit(1)
    next_seq = {}
    for stream, side, seq, payload in segments:
        if stream != client_streams[0]:
            continue
        start = next_seq.get(side, seq)
        if seq + len(payload) <= start:
            continue
        payload = payload[max(0, start - seq):]
        next_seq[side] = max(start, seq) + len(payload)
        print(side, payload.hex())

main()
