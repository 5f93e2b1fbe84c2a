"""A fake DNS Push peer (DNS Stateful Operations, RFC 8490 and RFC 8765) for the DNS tests, since no
Debian server speaks it.

  dso_peer.py session DIR tcp|tls HEX...   An asyncio server on 127.0.0.1 that answers DSO messages:
                                           a Keepalive request with a Keepalive response (its own
                                           timeouts), a SUBSCRIBE request with a header-only
                                           SUBSCRIBE response, then a PUSH of an A record for the
                                           subscribed name and a Retry Delay; an UNSUBSCRIBE ends
                                           the session. A client in this script sends the messages
                                           given (each with its two-octet length) one by one over TCP
                                           or TLS (a certificate made here, key log kept) and reads
                                           the answers; tcpdump captures the exchange.

Output, one line each: "PEER <id> <type>:<length>,..." for every message the peer read (its TLVs
in order), "STREAM <c2s|s2c> HEX" for the clear octets of each direction, and per DSO message that
tshark reads (through the key log over TLS) "DSOFRAME <c2s|s2c> <id> <type>:<length>,... <keepalive
inactivity>,<interval> <retry delay>" from dns.dso.* ("-" for none).

Exit status 77: a tool is missing or cannot run here (the test skips)."""
import asyncio
import json
import os
import shutil
import socket
import ssl
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from loopback_capture import skip, start_capture, stop_capture  # noqa: E402

DEADLINE = 20.0
DSO_OPCODE = 6


def dso(msg_id, response, tlvs, rcode=0):
    flags = (0x8000 if response else 0) | (DSO_OPCODE << 11) | rcode
    body = struct.pack("!HHHHHH", msg_id, flags, 0, 0, 0, 0)
    for t, data in tlvs:
        body += struct.pack("!HH", t, len(data)) + data
    return struct.pack("!H", len(body)) + body


def parse(body):
    """(id, response, [(type, data)]) of one DSO message without its length."""
    msg_id, flags = struct.unpack("!HH", body[:4])
    if (flags >> 11) & 15 != DSO_OPCODE or body[4:12] != bytes(8):
        raise ValueError("not a DSO message")
    tlvs, off = [], 12
    while off < len(body):
        t, n = struct.unpack("!HH", body[off:off + 4])
        if off + 4 + n > len(body):
            raise ValueError("TLV past the message")
        tlvs.append((t, body[off + 4:off + 4 + n]))
        off += 4 + n
    return msg_id, bool(flags & 0x8000), tlvs


class Peer:
    def __init__(self):
        self.read = []

    async def serve(self, reader, writer):
        try:
            while True:
                head = await asyncio.wait_for(reader.readexactly(2), DEADLINE)
                body = await asyncio.wait_for(reader.readexactly(struct.unpack("!H", head)[0]), DEADLINE)
                msg_id, _, tlvs = parse(body)
                self.read.append("PEER %d %s" % (msg_id, ",".join("%d:%d" % (t, len(d)) for t, d in tlvs)))
                primary = tlvs[0][0] if tlvs else None
                if primary == 1:
                    writer.write(dso(msg_id, True, [(1, struct.pack("!II", 30000, 20000))]))
                elif primary == 64:
                    name_end = tlvs[0][1]
                    question = name_end[:len(name_end) - 4]
                    writer.write(dso(msg_id, True, []))
                    record = question + struct.pack("!HHIH", 1, 1, 60, 4) + bytes([192, 0, 2, 9])
                    writer.write(dso(0, False, [(65, record), (3, bytes(5))]))
                    writer.write(dso(0, False, [(2, struct.pack("!I", 5000))]))
                elif primary == 66:
                    await writer.drain()
                    break
                await writer.drain()
        except (asyncio.IncompleteReadError, asyncio.TimeoutError, ValueError):
            pass
        finally:
            writer.close()


def make_certificate(folder):
    if not shutil.which("openssl"):
        skip("openssl is not installed")
    key, cert = os.path.join(folder, "dso.key"), os.path.join(folder, "dso.crt")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                    "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=dso.test"], capture_output=True,
                   check=True, timeout=DEADLINE)
    return key, cert


async def session(folder, mode, messages):
    peer = Peer()
    server_ctx = client_ctx = None
    keylog = os.path.join(folder, "dso-keys.txt")
    if mode == "tls":
        key, cert = make_certificate(folder)
        server_ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        server_ctx.load_cert_chain(cert, key)
        client_ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
        client_ctx.load_verify_locations(cert)
        client_ctx.keylog_filename = keylog
    server = await asyncio.start_server(peer.serve, "127.0.0.1", 0, ssl=server_ctx)
    port = server.sockets[0].getsockname()[1]
    pcap = os.path.join(folder, "dso-%s.pcap" % mode)
    cap = start_capture(pcap, "tcp", port)
    received = b""
    try:
        reader, writer = await asyncio.open_connection("127.0.0.1", port, ssl=client_ctx,
                                                       server_hostname="dso.test" if client_ctx else None)
        sock = writer.get_extra_info("socket")
        if sock is not None:
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        for m in messages:
            try:
                writer.write(m)
                await writer.drain()
            except ConnectionError:
                break  # the peer ended the session on a message it could not read
            await asyncio.sleep(0.1)
        try:
            while True:
                chunk = await asyncio.wait_for(reader.read(65536), 2.0)
                if not chunk:
                    break
                received += chunk
        except asyncio.TimeoutError:
            pass
        writer.close()
    finally:
        server.close()
        await server.wait_closed()
        await asyncio.sleep(0.2)
        stop_capture(cap)
    return peer, port, pcap, received, keylog


def shark(pcap, port, mode, keylog):
    if not shutil.which("tshark"):
        skip("tshark is not installed")
    args = ["tshark", "-r", pcap, "-o", "tcp.desegment_tcp_streams:TRUE"]
    if mode == "tls":
        args += ["-o", "tls.keylog_file:" + keylog, "-d", "tcp.port==%d,tls" % port, "-d", "tls.port==%d,dns" % port]
    else:
        args += ["-d", "tcp.port==%d,dns" % port]
    args += ["-T", "json", "-Y", "dns", "-e", "tcp.dstport", "-e", "dns.id", "-e", "dns.dso.tlv.type", "-e",
             "dns.dso.tlv.length", "-e", "dns.dso.tlv.keepalive.inactivity", "-e", "dns.dso.tlv.keepalive.interval",
             "-e", "dns.dso.tlv.retrydelay.retrydelay"]
    out = subprocess.run(args, capture_output=True, text=True, timeout=60).stdout
    for frame in json.loads(out or "[]"):
        layers = frame["_source"]["layers"]
        direction = "c2s" if int(layers["tcp.dstport"][0]) == port else "s2c"
        ids = [str(int(i, 0)) for i in layers.get("dns.id", [])]
        tlvs = ["%d:%d" % (int(t, 0), int(n, 0)) for t, n in zip(layers.get("dns.dso.tlv.type", []),
                                                                layers.get("dns.dso.tlv.length", []))]
        keep = ",".join(layers.get("dns.dso.tlv.keepalive.inactivity", []) + layers.get("dns.dso.tlv.keepalive.interval", []))
        retry = ",".join(layers.get("dns.dso.tlv.retrydelay.retrydelay", []))
        print("DSOFRAME %s %s %s %s %s" % (direction, ",".join(ids), ",".join(tlvs) or "-", keep or "-", retry or "-"))


def main():
    if len(sys.argv) < 5 or sys.argv[1] != "session" or sys.argv[3] not in ("tcp", "tls"):
        skip("usage: dso_peer.py session DIR tcp|tls HEX...")
    folder, mode = sys.argv[2], sys.argv[3]
    messages = [bytes.fromhex(h) for h in sys.argv[4:]]
    peer, port, pcap, received, keylog = asyncio.run(session(folder, mode, messages))
    for line in peer.read:
        print(line)
    print("STREAM c2s " + b"".join(messages).hex())
    print("STREAM s2c " + received.hex())
    shark(pcap, port, mode, keylog)


if __name__ == "__main__":
    main()
