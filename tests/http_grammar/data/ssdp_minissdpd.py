"""minissdpd as a real SSDP peer, in a network namespace of its own with multicast on its loopback.

The script runs itself again under "unshare -n", brings up the namespace's loopback with
multicast and a route for 239.0.0.0/8, starts minissdpd on it (foreground, its own socket and pid
file in a temporary folder) and registers one service through minissdpd's socket:
  ST urn:schemas-upnp-org:service:ContentDirectory:1, USN uuid:...::<ST>, a server and a location.
It then reads lines "<hex of an M-SEARCH datagram>" from standard input, sends each to
239.255.255.250:1900 and prints every answer that arrives within a second as
  ANSWER <hex of the datagram>
and "DONE" after each request. Exit status 77: unshare, ip or minissdpd cannot run here.
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

ST = "urn:schemas-upnp-org:service:ContentDirectory:1"
USN = "uuid:2fac1234-31f8-11b4-a222-08002b34c003::" + ST
SERVER = "Linux/6.1 UPnP/1.1 minissdpd-peer/1.0"
LOCATION = "http://127.0.0.1:49152/description.xml"


def skip(reason):
    print("SKIP", reason)
    sys.exit(77)


def code_length(n):
    """minissdpd's length prefix: 7 bits per octet, the high bit on all octets but the last."""
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def register(sock_path):
    req = b"\x04"
    for s in (ST, USN, SERVER, LOCATION):
        req += code_length(len(s)) + s.encode()
    for _ in range(50):
        try:
            c = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            c.connect(sock_path)
            c.sendall(req)
            c.close()
            time.sleep(0.5)  # the daemon reads the registration in its next round
            return
        except OSError:
            time.sleep(0.1)
    skip("minissdpd's socket did not open")


def setup_namespace():
    """The namespace's loopback up, with multicast and a route for 239.0.0.0/8."""
    for cmd in (["ip", "link", "set", "lo", "up"], ["ip", "link", "set", "lo", "multicast", "on"],
                ["ip", "route", "add", "239.0.0.0/8", "dev", "lo"]):
        if subprocess.call(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) != 0:
            skip("cannot set up the namespace: " + " ".join(cmd))


def run_in_namespace(script, tools):
    """Runs the script again with the argument "inside" under "unshare -n"; its exit status."""
    for tool in tools:
        if not shutil.which(tool) and not os.access("/usr/sbin/" + tool, os.X_OK):
            skip(tool + " is not installed")
    env = dict(os.environ, PATH=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")
    return subprocess.call(["unshare", "-n", sys.executable, os.path.abspath(script), "inside"], env=env)


def inside():
    setup_namespace()
    with tempfile.TemporaryDirectory() as folder:
        sock_path = os.path.join(folder, "minissdpd.sock")
        daemon = subprocess.Popen(["timeout", "30", "minissdpd", "-d", "-i", "lo", "-s", sock_path, "-p",
                                   os.path.join(folder, "pid")], stdout=subprocess.DEVNULL, stderr=sys.stderr if os.environ.get("SSDP_DEBUG") else subprocess.DEVNULL)
        try:
            register(sock_path)
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton("127.0.0.1"))
            s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_LOOP, 1)
            s.bind(("127.0.0.1", 0))
            for line in sys.stdin:
                line = line.strip()
                if not line:
                    continue
                s.sendto(bytes.fromhex(line), ("239.255.255.250", 1900))
                deadline = time.monotonic() + 2.5
                while True:
                    left = deadline - time.monotonic()
                    if left <= 0:
                        break
                    s.settimeout(left)
                    try:
                        data, _ = s.recvfrom(65535)
                    except socket.timeout:
                        break
                    print("ANSWER", data.hex())
                print("DONE", flush=True)
        finally:
            daemon.terminate()
            daemon.wait(timeout=5)


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "inside":
        inside()
        sys.exit(0)
    sys.exit(run_in_namespace(__file__, ("unshare", "ip", "minissdpd")))
