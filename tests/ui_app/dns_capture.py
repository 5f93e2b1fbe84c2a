#!/usr/bin/python3
"""Records dig's queries to a small python3 DNS responder on 127.0.0.1 with tcpdump on "lo" and
prints tshark's reading of the capture: the capture's path, then one line per frame with
frame.number, ip.src, ip.dst, udp.srcport and udp.dstport. Exit status 77 when a tool is missing."""
import os
import shutil
import socket
import struct
import subprocess
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import loopback_capture as lc  # noqa: E402


def answer(query):
    """The query answered with one A record 192.0.2.1 for its question."""
    ident = query[:2]
    question_end = 12
    while query[question_end] != 0:
        question_end += 1 + query[question_end]
    question = query[12:question_end + 5]
    header = ident + struct.pack(">HHHHH", 0x8180, 1, 1, 0, 0)
    record = struct.pack(">HHHIH", 0xC00C, 1, 1, 60, 4) + bytes([192, 0, 2, 1])
    return header + question + record


def serve(sock, stop):
    sock.settimeout(0.2)
    while not stop.is_set():
        try:
            data, peer = sock.recvfrom(4096)
        except socket.timeout:
            continue
        if len(data) > 12:
            sock.sendto(answer(data), peer)


def main():
    out_dir = sys.argv[1]
    for tool in ("dig", "tshark", "tcpdump"):
        if not shutil.which(tool):
            lc.skip(tool + " is not installed")
    if os.geteuid() != 0:
        lc.skip("capturing on the loopback needs root")
    port = lc.free_port()
    # One client port for every query, so the three exchanges are one conversation.
    client = lc.free_port()
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", port))
    stop = threading.Event()
    server = threading.Thread(target=serve, args=(sock, stop), daemon=True)
    server.start()
    pcap = os.path.join(out_dir, "dns.pcap")
    capture = lc.start_capture(pcap, "udp", port)
    try:
        for name in ("a.test", "b.test", "c.test"):
            subprocess.run(["dig", "-b", "127.0.0.1#%d" % client, "@127.0.0.1", "-p", str(port), name, "A", "+tries=1", "+time=3"],
                           stdout=subprocess.DEVNULL, timeout=20, check=True)
    finally:
        lc.stop_capture(capture)
        stop.set()
        server.join()
    fields = subprocess.run(["tshark", "-r", pcap, "-T", "fields", "-e", "frame.number", "-e", "ip.src",
                             "-e", "ip.dst", "-e", "udp.srcport", "-e", "udp.dstport"],
                            capture_output=True, text=True, timeout=60, check=True).stdout
    print(pcap)
    sys.stdout.write(fields)


if __name__ == "__main__":
    main()
