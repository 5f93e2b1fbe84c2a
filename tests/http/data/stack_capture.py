"""Real HTTP/2 and HTTP/3 traffic on loopback for the decoding of whole captures through the stack,
and what tshark shows of every frame.

Usage: stack_capture.py MODE WORKDIR, MODE one of
    h2c   nghttpd --no-tls serves a folder; nghttp -n fetches four files three times each on one
          connection (twelve streams, each with a header of its own), and h2load fetches one file
          twelve times, four streams at a time, on a second connection
    h3    ngtcp2's gtlsserver and gtlsclient (over nghttp3) with SSLKEYLOGFILE: a GET on twenty
          streams; the key log is WORKDIR/h3.keys
    h3-loss   as h3, the client dropping a fifth of what it receives and the server losing a
          tenth of what it sends (both sides send data again, some of it framed anew)
    h3-crypto-loss   as h3-loss, run again (up to eight times) until the capture holds CRYPTO data
          sent again: data of the handshake that a peer sent after a loss, in the same or a new
          framing
    h3-blocked   as h3 on six streams, the capture then rewritten (quic_rewrite.py, with the key
          log's secrets): the server's first STREAM frame of QPACK encoder-stream inserts leaves the packet that
          also carries the first response's HEADERS and comes alone in a packet of its own after the
          server's packet that starts the next response, so the field sections of both wait for it
    h3-blocked-end   as h3-blocked, the STREAM frame of inserts left out: the sections that refer to
          them stay blocked to the end of the capture
    h1-pipeline   python3's http.server (HTTP/1.1, keep-alive) serves a folder; a client sends GET,
          HEAD, GET and HEAD of files on one connection in one segment, then once more each request
          in a segment of its own before the answers to the earlier ones are read
The capture is WORKDIR/MODE.pcap (Ethernet frames of "lo"). Output lines:
    Q <port>   the server's port
    C <frame> <protocols>   tshark's frame.protocols of every frame (decrypted with the key log)
    H <frame> <stream>   each HTTP/2 HEADERS frame tshark decoded, in frame order
    FH <hex name> <hex value>   each header field of the H line before ("-" for an empty value)
    K <frame> <type> <length>   each HTTP/3 frame tshark shows, in frame order
    T <frame> <types>   the TLS handshake messages tshark decodes from the frame's CRYPTO data, their
          types comma-separated in order (frames with QUIC packets only; "-" for none)
    Y <frame>   the frame carries CRYPTO data that its sender had sent before in the same packet
          number space (all of its octets were in earlier frames)
    M <frame> <method|-> <status|-> <content length|-> <body octets>   each HTTP/1.1 message
          tshark shows, in frame order
    R <method> <status> <content length|-> <hex body|->   each answer in the order python3's
          http.client reads them, with the method of the request it answers
    B <hex>   the file the HTTP/3 server serves
    D <source port> <stream id> <offset> <hex data>   the data of every STREAM frame tshark shows (as
          h3_capture.py prints them)
    P <receiver> <stream> <hex name> <hex value>, E <receiver> <stream>   the HTTP/3 field lists
          each peer's debug output shows as received (as h3_capture.py prints them)
    X <frame> <frame>   h3-blocked and h3-blocked-end: the frame the inserts were taken from and
          the frame that brings them (0: none)
Exit status 77 when a tool is missing or loopback cannot be captured."""
import http.client
import io
import json
import os
import shutil
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "../../support"))
sys.path.insert(0, HERE)
import loopback_capture as lc  # noqa: E402

LIMIT = 20
MODE, WORK = sys.argv[1], sys.argv[2]
TOOLS = {"h2c": ("nghttpd", "nghttp", "h2load"), "h3": ("gtlsserver", "gtlsclient", "openssl"),
         "h3-loss": ("gtlsserver", "gtlsclient", "openssl"), "h3-crypto-loss": ("gtlsserver", "gtlsclient", "openssl"),
         "h3-blocked": ("gtlsserver", "gtlsclient", "openssl"),
         "h3-blocked-end": ("gtlsserver", "gtlsclient", "openssl"), "h1-pipeline": ()}[MODE]
for tool in TOOLS + ("tshark", "tcpdump"):
    if not shutil.which(tool):
        lc.skip(tool + " is not installed")


def as_list(v):
    return v if isinstance(v, list) else [v]


def tshark(cap, extra):
    out = subprocess.run(["tshark", "-n", "-r", cap, "-o", "tcp.desegment_tcp_streams:TRUE", "-T", "json",
                          "--no-duplicate-keys"] + extra, capture_output=True, text=True, timeout=LIMIT * 6).stdout
    return json.loads(out or "[]")


def leaves(obj, key):
    """Every value of KEY anywhere in a tshark JSON layer tree, in order."""
    if isinstance(obj, dict):
        for k, v in obj.items():
            if k == key:
                yield from as_list(v)
            else:
                yield from leaves(v, key)
    elif isinstance(obj, list):
        for v in obj:
            yield from leaves(v, key)


def crypto_sent_again(packets):
    """The frame numbers of the frames whose CRYPTO data their sender had sent already: every
    octet of a CRYPTO frame was in an earlier one of the same sender and packet number space
    (Initial, Handshake, or the application data of 0-RTT and 1-RTT)."""
    seen = {}
    again = []
    for packet in packets:
        layers = packet["_source"]["layers"]
        frame = layers["frame"]["frame.number"]
        sport = layers.get("udp", {}).get("udp.srcport")
        for quic in as_list(layers.get("quic", [])):
            if not isinstance(quic, dict):
                continue
            long_type = quic.get("quic.long.packet_type") if quic.get("quic.header_form") == "1" else None
            space = {"0": "initial", "2": "handshake"}.get(long_type, "application")
            for f in as_list(quic.get("quic.frame", [])):
                if not isinstance(f, dict) or "quic.crypto.offset" not in f:
                    continue
                off, length = int(f["quic.crypto.offset"]), int(f["quic.crypto.length"])
                had = seen.setdefault((sport, space), set())
                octets = set(range(off, off + length))
                if octets and octets <= had and frame not in again:
                    again.append(frame)
                had |= octets
    return again


def print_frames(packets):
    for frame in crypto_sent_again(packets):
        print("Y %s" % frame)
    for packet in packets:
        layers = packet["_source"]["layers"]
        frame = layers["frame"]["frame.number"]
        print("C %s %s" % (frame, layers["frame"]["frame.protocols"]))
        if "quic" in layers:
            types = [str(int(t, 0)) for t in leaves(layers["quic"], "tls.handshake.type")]
            print("T %s %s" % (frame, ",".join(types) or "-"))
        for h2 in as_list(layers.get("http2", [])):
            for s in as_list(h2.get("http2.stream", [])):
                if s.get("http2.type") != "1":
                    continue
                print("H %s %s" % (frame, s["http2.streamid"]))
                for h in as_list(s.get("http2.header", [])):
                    print("FH %s %s" % (h["http2.header.name"].encode().hex(),
                                        h.get("http2.header.value", "").encode().hex() or "-"))
        for h1 in as_list(layers.get("http", [])):
            if not isinstance(h1, dict):
                continue
            request = next((v for v in h1.values() if isinstance(v, dict) and "http.request.method" in v), None)
            status = next((v for v in h1.values() if isinstance(v, dict) and "http.response.code" in v), None)
            print("M %s %s %s %s %d" % (frame, request["http.request.method"] if request else "-",
                                        status["http.response.code"] if status else "-",
                                        h1.get("http.content_length_header", "-"),
                                        len(h1.get("http.file_data", "").replace(":", "")) // 2
                                        if ":" in h1.get("http.file_data", "") else len(h1.get("http.file_data", ""))))
        for h3 in as_list(layers.get("http3", [])):
            if not isinstance(h3, dict):
                continue  # a layer with no fields
            # A field that occurs more than once in a layer is a list.
            lengths = as_list(h3.get("http3.frame_length", []))
            for k, t in enumerate(as_list(h3.get("http3.frame_type", []))):
                print("K %s %d %s" % (frame, int(t, 0), lengths[k] if k < len(lengths) else "?"))


def h2c():
    site = os.path.join(WORK, "site")
    os.makedirs(site, exist_ok=True)
    for i in range(1, 5):
        with open(os.path.join(site, "f%d.txt" % i), "w") as f:
            f.write("file %d\n" % i * (i * 40))
    port = lc.free_port(socket.SOCK_STREAM)
    print("Q %d" % port)
    cap = os.path.join(WORK, "h2c.pcap")
    procs = [subprocess.Popen(["nghttpd", "--no-tls", "-a", "127.0.0.1", "-d", site, str(port)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
    try:
        lc.wait_tcp_port(port)
        dump = lc.start_capture(cap, "tcp", port)
        procs.insert(0, dump)
        urls = ["http://127.0.0.1:%d/f%d.txt" % (port, i) for i in range(1, 5)]
        subprocess.run(["nghttp", "-n", "-m", "3", "-H", "x-marlowin-test: a value to index"] + urls,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=LIMIT)
        subprocess.run(["h2load", "-n", "12", "-c", "1", "-m", "4", urls[1]],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=LIMIT)
        lc.stop_capture(dump)
    finally:
        lc.stop_peers(procs)
    print_frames(tshark(cap, ["-d", "tcp.port==%d,http2" % port]))


def h3(loss, crypto_again=False, hold=None):
    import h3_capture  # noqa: E402
    h3_capture.prepare(WORK)
    # A body that no shift of its octets repeats, so that misplaced data shows.
    body = bytes((i * 7 + i // 251) & 255 for i in range(6000))
    with open(os.path.join(WORK, "htdocs", "file"), "wb") as f:
        f.write(body)
    print("B " + body.hex())
    # The rewritten captures need fewer streams: every response after the first refers to the
    # inserts they hold back.
    client, server = ["-n", "20" if hold is None else "6"], []
    if loss:
        client += ["-r", "0.2"]
        server += ["-t", "0.1"]
    # The session's own lines come first (its Q line names the port; the P and E lines are read,
    # its S, D, U, F and G lines are not). Which packets the peers lose is chance: a run that
    # must hold CRYPTO data sent again is made again until one does.
    keys = os.path.join(WORK, MODE + ".keys")
    runs = 8 if crypto_again else 1
    for attempt in range(1, runs + 1):
        port = lc.free_port()
        lines = io.StringIO()
        stdout, sys.stdout = sys.stdout, lines
        try:
            h3_capture.session(WORK, MODE, client, server, debug=True, port=port)
        finally:
            sys.stdout = stdout
        pcap = os.path.join(WORK, MODE + ".pcap")
        if hold is not None:
            import quic_rewrite  # noqa: E402
            try:
                import cryptography  # noqa: F401
            except ImportError:
                lc.skip("python3-cryptography is not installed")
            held = pcap + ".held"
            taken, brought = quic_rewrite.hold_encoder_stream(pcap, keys, port, held, hold)
            os.replace(held, pcap)
            lines.write("X %d %d\n" % (taken, brought))
        packets = tshark(pcap, ["-o", "tls.keylog_file:" + keys, "-d", "udp.port==%s,quic" % port])
        if not crypto_again or crypto_sent_again(packets):
            break
        if attempt == runs:
            lc.skip("no CRYPTO data was sent again in %d runs" % runs)
    print(lines.getvalue(), end="")
    print_frames(packets)


def h1_pipeline():
    site = os.path.join(WORK, "site")
    os.makedirs(site, exist_ok=True)
    for name, text in (("a.txt", "hello world\n"), ("b.txt", "a second file, a little longer\n")):
        with open(os.path.join(site, name), "w") as f:
            f.write(text)
    port = lc.free_port(socket.SOCK_STREAM)
    print("Q %d" % port)
    cap = os.path.join(WORK, "h1-pipeline.pcap")
    server = ("import http.server, functools, sys\n"
              "class H(http.server.SimpleHTTPRequestHandler):\n"
              "    protocol_version = 'HTTP/1.1'\n"
              "    def log_message(self, *a): pass\n"
              "http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])),"
              " functools.partial(H, directory=sys.argv[2])).serve_forever()\n")
    procs = [subprocess.Popen(["/usr/bin/python3", "-c", server, str(port), site],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
    try:
        lc.wait_tcp_port(port)
        dump = lc.start_capture(cap, "tcp", port)
        procs.insert(0, dump)
        req = lambda method, name, last=False: ("%s /%s HTTP/1.1\r\nHost: 127.0.0.1\r\n%s\r\n" % (
            method, name, "Connection: close\r\n" if last else "")).encode()
        sent = []
        with socket.create_connection(("127.0.0.1", port), timeout=LIMIT) as c:
            first = [("GET", "a.txt"), ("HEAD", "a.txt"), ("GET", "b.txt"), ("HEAD", "b.txt")]
            c.sendall(b"".join(req(m, n) for m, n in first))
            sent += [m for m, n in first]
            time.sleep(0.3)
            for method, name in (("HEAD", "b.txt"), ("GET", "a.txt"), ("HEAD", "a.txt")):
                c.sendall(req(method, name))
                sent.append(method)
                time.sleep(0.05)
            c.sendall(req("GET", "b.txt", True))
            sent.append("GET")
            # The answers as python3's http.client reads them, one after another from one reader.
            class Reader(io.BufferedReader):
                def close(self):
                    pass  # each answer's reader would close the one reader of the connection
            reader = Reader(socket.SocketIO(c, "rb"))

            class Sock:
                def makefile(self, *a, **k):
                    return reader
            for method in sent:
                r = http.client.HTTPResponse(Sock(), method=method)
                r.begin()
                body = r.read()
                print("R %s %d %s %s" % (method, r.status, r.getheader("Content-Length", "-"), body.hex() or "-"))
        lc.stop_capture(dump)
    finally:
        lc.stop_peers(procs)
    print_frames(tshark(cap, ["-d", "tcp.port==%d,http" % port]))


if MODE == "h2c":
    h2c()
elif MODE == "h1-pipeline":
    h1_pipeline()
elif MODE in ("h3-blocked", "h3-blocked-end"):
    h3(False, hold=MODE == "h3-blocked")
else:
    h3(MODE != "h3", MODE == "h3-crypto-loss")
