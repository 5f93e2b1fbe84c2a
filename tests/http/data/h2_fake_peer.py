"""An HTTP/2 server made with python3-h2 on loopback that sends what the usual tools rarely do,
and a raw client that records the server's byte stream.

The client (h2 as well) sends one GET per body; the server answers on interleaved streams with
gzip (python3 gzip) and br (the brotli tool) bodies, multipart bodies with 10-, 30- and 70-character
boundaries, a 20 KB header that h2 splits over CONTINUATION frames, a PRIORITY frame, a dynamic
table size update to 0, and padded DATA. Output lines:
    S <hex of every octet the server sent, preface-less server stream>
    B <stream> <hex of the body's source>          what the body must decode to
    M <stream> <part count>                        parts of a multipart body
    H <stream> <hex name> <hex value>              each response header the client decoded
    T <type> <stream>                              each frame as tshark decodes the stream (when
                                                   tshark is there; written to a pcap first)
    TH <stream> <hex name> <hex value>             each header field tshark shows for the stream
Exit status 77 when python3-h2 or the brotli tool is missing."""
import gzip
import json
import struct
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading

try:
    import h2.config
    import h2.connection
    import h2.events
    import h2.settings
except ImportError:
    print("python3-h2 is not installed", file=sys.stderr)
    sys.exit(77)
if not shutil.which("brotli"):
    print("the brotli tool is not installed", file=sys.stderr)
    sys.exit(77)

LIMIT = 20
TEXT = b"".join(b"line %d of the source file\n" % i for i in range(300))


def brotli_of(data):
    with tempfile.TemporaryDirectory() as d:
        src = os.path.join(d, "body")
        with open(src, "wb") as f:
            f.write(data)
        subprocess.run(["brotli", "-f", "-o", src + ".br", src], check=True, timeout=LIMIT)
        with open(src + ".br", "rb") as f:
            return f.read()


def multipart(boundary, parts):
    out = b""
    for p in parts:
        out += b"--" + boundary + b"\r\n\r\n" + p + b"\r\n"
    return out + b"--" + boundary + b"--\r\n"


def bodies():
    """(path, headers, wire body, source, part count) per request."""
    out = [
        ("/gzip", [("content-type", "text/plain"), ("content-encoding", "gzip")], gzip.compress(TEXT), TEXT, 0),
        ("/br", [("content-type", "text/plain"), ("content-encoding", "br")], brotli_of(TEXT), TEXT, 0),
    ]
    for n in (10, 30, 70):
        boundary = (b"b0123456789" * 7)[:n]
        parts = [b"part %d of %d" % (i, n) for i in range(3)]
        wire = multipart(boundary, parts)
        ct = "multipart/mixed; boundary=" + boundary.decode()
        out.append(("/multipart%d" % n, [("content-type", ct)], wire, b"".join(parts), len(parts)))
    return out


BODIES = bodies()


def serve(listener, sent):
    conn_sock, _ = listener.accept()
    conn_sock.settimeout(LIMIT)
    config = h2.config.H2Configuration(client_side=False, header_encoding="utf-8")
    conn = h2.connection.H2Connection(config=config)
    conn.initiate_connection()
    conn_sock.sendall(conn.data_to_send())
    sent.append(b"")
    requests = []
    while len(requests) < len(BODIES):
        data = conn_sock.recv(65535)
        if not data:
            return
        for ev in conn.receive_data(data):
            if isinstance(ev, h2.events.RequestReceived):
                requests.append(ev.stream_id)
        out = conn.data_to_send()
        if out:
            sent[0] += out
            conn_sock.sendall(out)

    def flush():
        out = conn.data_to_send()
        sent[0] += out
        conn_sock.sendall(out)

    # A size update to 0 at the start of the next block, then back to the default.
    conn.encoder.header_table_size = 0
    # Headers of all streams first (one with a 20 KB field: HEADERS and CONTINUATION), a
    # PRIORITY frame, then the bodies in reverse order with padding on every other one.
    for i, (sid, (path, headers, wire, src, parts)) in enumerate(zip(requests, BODIES)):
        hdrs = [(":status", "200")] + headers
        if i == 0:
            hdrs.append(("x-large", "x" * 20000))
        if i == 1:
            conn.encoder.header_table_size = 4096
        conn.send_headers(sid, hdrs)
        flush()
    # h2 keeps servers from prioritising: the PRIORITY frame (weight 200) is written by hand.
    prio = bytes([0, 0, 5, 2, 0]) + requests[0].to_bytes(4, "big") + bytes([0, 0, 0, 0, 199])
    sent[0] += prio
    conn_sock.sendall(prio)
    for i, (sid, (path, headers, wire, src, parts)) in reversed(list(enumerate(zip(requests, BODIES)))):
        conn.send_data(sid, wire, end_stream=True, pad_length=7 if i % 2 == 0 else None)
        flush()
    conn.close_connection()
    flush()
    # Read what the client still sends until it closes, so that the close resets nothing.
    conn_sock.shutdown(socket.SHUT_WR)
    try:
        while conn_sock.recv(65535):
            pass
    except OSError:
        pass
    conn_sock.close()


def checksum(b):
    if len(b) % 2:
        b += b"\0"
    t = sum(struct.unpack("!%dH" % (len(b) // 2), b))
    t = (t >> 16) + (t & 0xFFFF)
    t += t >> 16
    return (~t) & 0xFFFF


def write_pcap(path, stream):
    """The server's stream as Ethernet/IPv4/TCP segments from port 8080 to 50000."""
    out = struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1)
    seq, at, n = 1000, 0, 0
    lo = bytes([127, 0, 0, 1])
    while at < len(stream):
        chunk = stream[at:at + 1400]
        at += len(chunk)
        tcp = struct.pack("!HHIIBBHHH", 8080, 50000, seq, 1, 0x50, 0x18, 65535, 0, 0)
        seq += len(chunk)
        ip = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 40 + len(chunk), n, 0, 64, 6, 0, lo, lo)
        ip = ip[:10] + struct.pack("!H", checksum(ip)) + ip[12:]
        pseudo = lo + lo + struct.pack("!BBH", 0, 6, 20 + len(chunk))
        tcp = tcp[:16] + struct.pack("!H", checksum(pseudo + tcp + chunk)) + tcp[18:]
        frame = b"\0" * 12 + b"\x08\x00" + ip + tcp + chunk
        out += struct.pack("<IIII", n, 0, len(frame), len(frame)) + frame
        n += 1
    with open(path, "wb") as f:
        f.write(out)


def frames_of(layer):
    if isinstance(layer, dict):
        if "http2.type" in layer:
            yield layer
            return
        for v in layer.values():
            yield from frames_of(v)
    elif isinstance(layer, list):
        for v in layer:
            yield from frames_of(v)


def headers_of(node, out):
    if isinstance(node, dict):
        if "http2.header.name" in node:
            out.append((node["http2.header.name"], node.get("http2.header.value", "")))
        for v in node.values():
            headers_of(v, out)
    elif isinstance(node, list):
        for v in node:
            headers_of(v, out)


def tshark_view(stream):
    if not shutil.which("tshark"):
        return
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "peer.pcap")
        write_pcap(path, stream)
        res = subprocess.run(["tshark", "-r", path, "-d", "tcp.port==8080,http2", "-T", "json",
                              "--no-duplicate-keys"], capture_output=True, timeout=LIMIT, check=True)
    for packet in json.loads(res.stdout):
        for frame in frames_of(packet["_source"]["layers"].get("http2", {})):
            print("T", frame["http2.type"], frame["http2.streamid"])
            fields = []
            headers_of(frame, fields)
            for name, value in fields:
                print("TH", frame["http2.streamid"], name.encode().hex(), value.encode().hex())


def main():
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    listener.settimeout(LIMIT)
    port = listener.getsockname()[1]
    sent = []
    server = threading.Thread(target=serve, args=(listener, sent), daemon=True)
    server.start()

    client_sock = socket.create_connection(("127.0.0.1", port), timeout=LIMIT)
    config = h2.config.H2Configuration(client_side=True, header_encoding="utf-8")
    conn = h2.connection.H2Connection(config=config)
    conn.initiate_connection()
    for path, *_ in BODIES:
        sid = conn.get_next_available_stream_id()
        conn.send_headers(sid, [(":method", "GET"), (":path", path), (":scheme", "http"),
                                (":authority", "127.0.0.1")], end_stream=True)
    client_sock.sendall(conn.data_to_send())
    received = {}
    ended = False
    while not ended:
        try:
            data = client_sock.recv(65535)
        except ConnectionResetError:
            break
        if not data:
            break
        for ev in conn.receive_data(data):
            if isinstance(ev, h2.events.ResponseReceived):
                received[ev.stream_id] = ev.headers
            elif isinstance(ev, h2.events.DataReceived):
                conn.acknowledge_received_data(ev.flow_controlled_length, ev.stream_id)
            elif isinstance(ev, h2.events.ConnectionTerminated):
                ended = True
        out = conn.data_to_send()
        if out:
            client_sock.sendall(out)
    client_sock.close()
    server.join(LIMIT)
    print("S", sent[0].hex())
    for i, (path, headers, wire, src, parts) in enumerate(BODIES):
        sid = 1 + 2 * i
        print("B", sid, src.hex())
        if parts:
            print("M", sid, parts)
        for name, value in received.get(sid, []):
            print("H", sid, name.encode().hex(), value.encode().hex())
    tshark_view(sent[0])


main()
