"""The GSSDP library (python3-gi with its GObject introspection data) as a real SSDP peer, in a
network namespace of its own with multicast on its loopback (set up as ssdp_minissdpd.py does).

Inside the namespace a GSSDP client on "lo" announces one resource (a ResourceGroup) and browses
for another target (a ResourceBrowser); this script's own socket joins 239.255.255.250:1900.
It reads lines "<hex of a datagram>" from standard input and sends each to 239.255.255.250:1900.
It prints
  ANNOUNCED <hex>   a NOTIFY the library sent for its resource (not ours coming back),
  ANSWER <hex>      a datagram that came back to our socket after one of ours (its 200 OK),
  AVAILABLE <usn> <location>   what the library's browser made of our NOTIFY ssdp:alive,
  DONE              after each of our datagrams.
Exit status 77: unshare, ip or the library cannot be used here.
"""
import os
import socket
import warnings
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ssdp_minissdpd import run_in_namespace, setup_namespace, skip  # noqa: E402

OWN_ST = "urn:schemas-upnp-org:service:ContentDirectory:1"
OWN_USN = "uuid:7a1e0c52-2b0e-4a44-9d1a-5c3f0e8b9a11::" + OWN_ST
OWN_LOCATION = "http://127.0.0.1:49153/gssdp.xml"
BROWSED = "urn:schemas-upnp-org:device:MediaServer:1"


def inside():
    setup_namespace()
    try:
        import gi
        gi.require_version("GSSDP", "1.6")
        from gi.repository import GLib, GSSDP
    except (ImportError, ValueError) as e:
        skip("GSSDP 1.6 cannot be loaded: %s" % e)
    group_sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM, socket.IPPROTO_UDP)
    group_sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    group_sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
    group_sock.bind(("239.255.255.250", 1900))
    group_sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                          struct.pack("4s4s", socket.inet_aton("239.255.255.250"), socket.inet_aton("127.0.0.1")))
    group_sock.setblocking(False)
    own = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    own.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton("127.0.0.1"))
    own.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_LOOP, 1)
    own.bind(("127.0.0.1", 0))
    own.setblocking(False)
    warnings.simplefilter("ignore", DeprecationWarning)
    try:
        client = GSSDP.Client.new("lo")
    except GLib.Error as e:
        skip("no GSSDP client on lo: %s" % e.message)
    available = []
    browser = GSSDP.ResourceBrowser.new(client, BROWSED)
    browser.connect("resource-available", lambda b, usn, locations: available.append((usn, list(locations))))
    browser.set_active(True)
    group = GSSDP.ResourceGroup.new(client)
    group.set_max_age(1800)
    group.add_resource_simple(OWN_ST, OWN_USN, OWN_LOCATION)
    group.set_available(True)
    context = GLib.MainContext.default()

    sent = set()

    def pump(seconds, own_answers):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            while context.pending():
                context.iteration(False)
            for sock, label in ((group_sock, "ANNOUNCED"), (own, "ANSWER")):
                try:
                    data, _ = sock.recvfrom(65535)
                except BlockingIOError:
                    continue
                if label == "ANNOUNCED" and (not data.startswith(b"NOTIFY") or data in sent):
                    continue
                if label == "ANSWER" and not own_answers:
                    continue
                print(label, data.hex(), flush=True)
            time.sleep(0.01)

    pump(2.0, False)  # the library's first announcements
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        sent.add(bytes.fromhex(line))
        own.sendto(bytes.fromhex(line), ("239.255.255.250", 1900))
        pump(2.5, True)
        for usn, locations in available:
            print("AVAILABLE", usn, locations[0] if locations else "-", flush=True)
        available.clear()
        print("DONE", flush=True)
    group.set_available(False)


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "inside":
        inside()
        sys.exit(0)
    sys.exit(run_in_namespace(__file__, ("unshare", "ip")))
