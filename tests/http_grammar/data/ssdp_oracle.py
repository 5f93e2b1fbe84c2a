"""SSDP datagrams of python3 peers on loopback and what tshark reads in them.

A python3 device socket on a free loopback UDP port answers every M-SEARCH with a 200 OK
(CACHE-CONTROL, DATE, EXT, LOCATION, SERVER, ST, USN, BOOTID.UPNP.ORG); a python3 control point
sends it NOTIFY ssdp:alive and ssdp:byebye and M-SEARCH for ssdp:all and for a urn. tcpdump
captures the port; tshark reads the capture with the SSDP dissector on that port (its PDML
form, which gives every header line's octets), and each datagram is printed with tshark's
reading:
  DGRAM <hex of the payload> <method or -> <hex of the URI or -> <status code or -> <hex of the
  header lines, each with its CRLF, one after the other>
Run with "client" as the first argument, it reads lines "<hex of a datagram>" from standard input
instead, sends each over UDP to a python3 listener on loopback, which parses it with
email.parser.BytesHeaderParser and prints
  READ <hex of the start line> <hex of "name: value" lines joined by LF>
(or "READ ERROR <text>"). Exit status 77: a tool is missing or cannot run here.
"""
import email.parser
import email.policy
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from loopback_capture import free_port, skip, start_capture, stop_capture  # noqa: E402

DEADLINE = 5.0

NOTIFY = ("NOTIFY * HTTP/1.1\r\n"
          "HOST: 239.255.255.250:1900\r\n"
          "CACHE-CONTROL: max-age=1800\r\n"
          "LOCATION: http://127.0.0.1:49152/description.xml\r\n"
          "NT: {nt}\r\n"
          "NTS: {nts}\r\n"
          "SERVER: Linux/6.1 UPnP/1.1 oracle/1.0\r\n"
          "USN: uuid:2fac1234-31f8-11b4-a222-08002b34c003::{nt}\r\n"
          "BOOTID.UPNP.ORG: 3\r\n"
          "CONFIGID.UPNP.ORG: 1\r\n"
          "\r\n")
SEARCH = ("M-SEARCH * HTTP/1.1\r\n"
          "HOST: 239.255.255.250:1900\r\n"
          "MAN: \"ssdp:discover\"\r\n"
          "MX: {mx}\r\n"
          "ST: {st}\r\n"
          "USER-AGENT: Linux/6.1 UPnP/1.1 oracle/1.0\r\n"
          "\r\n")
ANSWER = ("HTTP/1.1 200 OK\r\n"
          "CACHE-CONTROL: max-age=1800\r\n"
          "DATE: Sat, 19 Dec 2026 09:00:00 GMT\r\n"
          "EXT:\r\n"
          "LOCATION: http://127.0.0.1:49152/description.xml\r\n"
          "SERVER: Linux/6.1 UPnP/1.1 oracle/1.0\r\n"
          "ST: {st}\r\n"
          "USN: uuid:2fac1234-31f8-11b4-a222-08002b34c003::{st}\r\n"
          "BOOTID.UPNP.ORG: 3\r\n"
          "\r\n")


def device(sock, stop):
    sock.settimeout(0.1)
    while not stop.is_set():
        try:
            data, peer = sock.recvfrom(65535)
        except socket.timeout:
            continue
        if data.startswith(b"M-SEARCH"):
            st = [ln.split(b":", 1)[1].strip() for ln in data.split(b"\r\n") if ln.upper().startswith(b"ST:")][0]
            sock.sendto(ANSWER.format(st=st.decode()).encode(), peer)


def capture_run():
    if not shutil.which("tshark"):
        skip("tshark is not installed")
    port = free_port()
    with tempfile.TemporaryDirectory() as folder:
        pcap = os.path.join(folder, "ssdp.pcap")
        cap = start_capture(pcap, "udp", port)
        dev = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        dev.bind(("127.0.0.1", port))
        stop = threading.Event()
        thread = threading.Thread(target=device, args=(dev, stop), daemon=True)
        thread.start()
        cp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        cp.bind(("127.0.0.1", 0))
        cp.settimeout(DEADLINE)
        try:
            for nt, nts in [("upnp:rootdevice", "ssdp:alive"),
                            ("urn:schemas-upnp-org:service:ContentDirectory:1", "ssdp:byebye")]:
                cp.sendto(NOTIFY.format(nt=nt, nts=nts).encode(), ("127.0.0.1", port))
            for mx, st in [(2, "ssdp:all"), (1, "urn:schemas-upnp-org:device:MediaServer:1")]:
                cp.sendto(SEARCH.format(mx=mx, st=st).encode(), ("127.0.0.1", port))
                cp.recvfrom(65535)
        finally:
            stop.set()
            thread.join()
            dev.close()
            cp.close()
            stop_capture(cap)
        fields = ["udp.payload", "http.request.method", "http.request.uri", "http.response.code",
                  "http.request.line", "http.response.line"]
        # The PDML form gives each header line as a field of the SSDP layer with its octets.
        cmd = ["tshark", "-r", pcap, "-d", "udp.port==%d,ssdp" % port, "-T", "pdml"]
        out = subprocess.run(cmd, capture_output=True, text=True, timeout=60)
        if out.returncode != 0:
            skip("tshark failed: " + out.stderr.strip())
        for packet in ET.fromstring(out.stdout).iter("packet"):
            payload = packet.find(".//field[@name='udp.payload']")
            layer = packet.find("proto[@name='ssdp']")
            if layer is None or payload is None:
                continue

            def show(name):
                f = layer.find(".//field[@name='%s']" % name)
                return f.get("show") if f is not None else "-"
            # The start line first; a line that tshark shows under two fields counts once.
            fields = list(layer.findall("field"))
            seen = {}
            for f in fields[1:]:
                if f.get("value", "") not in ("", "0d0a") and int(f.get("size", "0")) > 0:
                    seen[int(f.get("pos"))] = bytes.fromhex(f.get("value"))
            lines = b"".join(seen[pos] for pos in sorted(seen))
            uri = show("http.request.uri")
            print("DGRAM", payload.get("value"), show("http.request.method"),
                  uri.encode().hex() if uri != "-" else "-", show("http.response.code"), lines.hex() or "-")


def client_run():
    listener = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    listener.bind(("127.0.0.1", 0))
    listener.settimeout(DEADLINE)
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    parser = email.parser.BytesHeaderParser(policy=email.policy.compat32)
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        sender.sendto(bytes.fromhex(line), listener.getsockname())
        data, _ = listener.recvfrom(65535)
        start, sep, rest = data.partition(b"\r\n")
        if not sep:
            print("READ ERROR no start line")
            continue
        try:
            msg = parser.parsebytes(rest)
        except Exception as e:  # noqa: BLE001 - the reader's own complaint is the result
            print("READ ERROR", str(e).replace(" ", "_"))
            continue
        if msg.defects:
            print("READ ERROR", "_".join(type(d).__name__ for d in msg.defects))
            continue
        lines = "\n".join("%s: %s" % (k, v) for k, v in msg.items())
        print("READ", start.hex(), lines.encode().hex() or "-")
    sender.close()
    listener.close()


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "client":
        client_run()
    else:
        capture_run()
