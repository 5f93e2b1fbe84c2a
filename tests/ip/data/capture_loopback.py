"""Captures one UDP datagram sent to the loopback address into each of these files of the folder
given as the only argument: lo4.pcap and lo6.pcap on the "lo" interface (Ethernet link type), and
any4.pcap on the "any" device as Linux cooked capture (version 1). Exits with 77 when tcpdump
cannot capture here."""
import socket
import subprocess
import sys
import time

out = sys.argv[1]


def capture(name, interface, extra, family, address, port):
    cmd = ["tcpdump", "-i", interface, "-c", "1", "-U", "-w", f"{out}/{name}.pcap"] + extra + \
          ["udp", "and", "dst", "port", str(port)]
    proc = subprocess.Popen(cmd, stderr=subprocess.PIPE, text=True)
    lines = [proc.stderr.readline() for _ in range(1 + len(extra) // 2)]
    if not any("listening" in line for line in lines):
        proc.kill()
        proc.wait()
        sys.exit(77)
    deadline = time.time() + 10
    with socket.socket(family, socket.SOCK_DGRAM) as s:
        while proc.poll() is None and time.time() < deadline:
            s.sendto(b"marlowin link test", (address, port))
            time.sleep(0.1)
    if proc.poll() is None:
        proc.kill()
        proc.wait()
        sys.exit(77)


capture("lo4", "lo", [], socket.AF_INET, "127.0.0.1", 47811)
capture("lo6", "lo", [], socket.AF_INET6, "::1", 47812)
capture("any4", "any", ["-y", "LINUX_SLL"], socket.AF_INET, "127.0.0.1", 47813)
