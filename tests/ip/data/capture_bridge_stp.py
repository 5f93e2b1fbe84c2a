"""Captures one spanning-tree BPDU that a Linux bridge sends, in a private network namespace made
for it (a bridge with STP on and one port, a veth pair whose far end tcpdump listens on), into
stp_bridge.pcap of the folder given as the only argument; the namespace is removed afterwards.
Exits with 77 when namespaces, bridges or tcpdump are not available here."""
import os
import shutil
import subprocess
import sys

out = sys.argv[1]
ns = "zu-stp-%d" % os.getpid()
if not shutil.which("ip") or not shutil.which("tcpdump"):
    sys.exit(77)


def run(*cmd, check=True):
    return subprocess.run(["ip", "netns", "exec", ns] + list(cmd), capture_output=True, timeout=20, check=check)


if subprocess.run(["ip", "netns", "add", ns], capture_output=True, timeout=10).returncode != 0:
    sys.exit(77)
try:
    try:
        run("ip", "link", "add", "br0", "type", "bridge", "stp_state", "1", "hello_time", "100")
        run("ip", "link", "add", "veth0", "type", "veth", "peer", "name", "veth1")
        run("ip", "link", "set", "veth0", "master", "br0")
        for link in ("br0", "veth0", "veth1"):
            run("ip", "link", "set", link, "up")
    except subprocess.CalledProcessError:
        sys.exit(77)
    res = run("timeout", "10", "tcpdump", "-i", "veth1", "-c", "1", "-U", "-w", f"{out}/stp_bridge.pcap", "stp",
              check=False)
    if res.returncode != 0 or not os.path.exists(f"{out}/stp_bridge.pcap"):
        sys.exit(77)
finally:
    subprocess.run(["ip", "netns", "del", ns], capture_output=True, timeout=10)
