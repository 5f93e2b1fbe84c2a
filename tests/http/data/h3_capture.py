"""Real HTTP/3 traffic on loopback (ngtcp2's gtlsserver and gtlsclient over nghttp3), captured,
and what tshark says of its streams.

Three sessions: a GET, a POST of a file (-d) and a GET on three streams (-n 3). Each runs with
SSLKEYLOGFILE, time-bound, under tcpdump on "lo". tshark decrypts the capture with the key log.
Output lines, per session ("S <name>" first):
    D <source port> <stream id> <offset> <hex data> <fin>   the data of every STREAM frame, fin 1
                                                            when it ends the stream
    U <source port> <stream type>                     each unidirectional stream type tshark shows
    F <source port> <frame type> <frame length>       each HTTP/3 frame tshark shows
    G <source port> <setting id> <value>              each SETTINGS parameter tshark shows
A session whose capture is incomplete (packets dropped, a request stream's end missing) is run
again, up to three times. Exit status 77, with the reason on standard error, when a tool is
missing, loopback cannot be captured or the captures stay incomplete."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
import loopback_capture as lc  # noqa: E402

for tool in ("gtlsserver", "gtlsclient", "tshark", "tcpdump", "openssl"):
    if not shutil.which(tool):
        lc.skip(tool + " is not installed")


def leaves(obj, key):
    """Every value of KEY anywhere in a tshark JSON layer tree, in order."""
    if isinstance(obj, dict):
        for k, v in obj.items():
            if k == key:
                if isinstance(v, list):
                    yield from v
                else:
                    yield v
            else:
                yield from leaves(v, key)
    elif isinstance(obj, list):
        for v in obj:
            yield from leaves(v, key)


def walk(obj, fn):
    if isinstance(obj, dict):
        fn(obj)
        for v in obj.values():
            walk(v, fn)
    elif isinstance(obj, list):
        for v in obj:
            walk(v, fn)


def peer_headers(path):
    """The field lists a peer's debug output shows as received: (stream id, [(name, value)])."""
    lists = []
    # A stream blocked on the encoder stream logs its fields after others have started theirs:
    # the list in progress is kept per stream.
    current = {}
    with open(path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.startswith("http: stream "):
                continue
            words = line.split(" ", 3)
            if len(words) < 4:
                continue
            stream, rest = int(words[2], 16), words[3]
            if rest.endswith("headers started") or rest.endswith("trailers started"):
                current[stream] = (stream, [])
                lists.append(current[stream])
            elif rest in ("headers ended", "trailers ended"):
                current.pop(stream, None)
            elif stream in current and rest.startswith("[") and rest.endswith("]"):
                field = rest[1:-1]
                cut = field.find(": ", 1)
                if cut > 0:
                    current[stream][1].append((field[:cut], field[cut + 2:]))
    return lists


def fin_of(frame):
    """1 when a STREAM frame's dict (its flags are in its type tree) ends its stream, else 0."""
    return 1 if next(leaves(frame.get("quic.frame_type_tree", {}), "quic.stream.fin"), "0") == "1" else 0


def stream_ends(packets):
    """(source port, stream id) -> whether the capture holds the stream's end (a FIN)."""
    ends = {}
    for pkt in packets:
        layers = pkt["_source"]["layers"]
        sport = layers["udp"]["udp.srcport"]

        def frame(d):
            if "quic.stream.stream_id" in d:
                key = (sport, int(d["quic.stream.stream_id"]))
                ends[key] = ends.get(key, False) or fin_of(d) == 1
        walk(layers.get("quic", {}), frame)
    return ends


def unfinished_requests(packets):
    """The request streams (bidirectional) whose end in either direction the capture lacks: the
    client exits only once all its streams are closed, so every one of them ended both ways."""
    ends = stream_ends(packets)
    ports = sorted({port for port, _ in ends})
    ids = sorted({sid for _, sid in ends if sid & 2 == 0})
    return [sid for sid in ids if len(ports) != 2 or not all(ends.get((port, sid)) for port in ports)]


def run_captured(tmp, name, client_args, server_args, debug, port=None):
    """One run of the peers under a capture: (port, pcap, keys, tcpdump's counts); port: the
    server's port (a free one when not given)."""
    port = port or lc.free_port()
    pcap = os.path.join(tmp, name + ".pcap")
    keys = os.path.join(tmp, name + ".keys")
    if os.path.exists(keys):
        os.remove(keys)
    cap = lc.start_capture(pcap, "udp", port)
    quiet = [] if debug else ["-q"]
    server_log = open(os.path.join(tmp, name + ".server.log"), "w") if debug else subprocess.DEVNULL
    client_log = open(os.path.join(tmp, name + ".client.log"), "w") if debug else subprocess.DEVNULL
    server = subprocess.Popen(["timeout", "30", "gtlsserver"] + quiet + ["--max-gso-dgrams=1"] + list(server_args) +
                              ["-d", os.path.join(tmp, "htdocs"), "127.0.0.1", str(port),
                               os.path.join(tmp, "key.pem"), os.path.join(tmp, "cert.pem")],
                              stdout=subprocess.DEVNULL, stderr=server_log)
    time.sleep(0.5)
    env = dict(os.environ, SSLKEYLOGFILE=keys)
    rc = subprocess.call(["timeout", "20", "gtlsclient"] + quiet + ["--exit-on-all-streams-close"] + client_args +
                         ["127.0.0.1", str(port), "https://127.0.0.1:%d/file" % port],
                         env=env, stdout=subprocess.DEVNULL, stderr=client_log)
    time.sleep(0.3)
    server.terminate()
    server.wait()
    counts = lc.stop_capture(cap)
    if debug:
        server_log.close()
        client_log.close()
    if rc != 0:
        lc.skip("gtlsclient failed in " + name)
    return port, pcap, keys, counts


def session(tmp, name, client_args, server_args=(), debug=False, keep=None, port=None):
    """Runs one session and prints its lines; with debug the peers also print what they received
    (P <receiver> <stream id> <name hex> <value hex>, one line per field, E ending each list) and
    Q <server port> comes first. keep: a folder that receives the capture and its key log
    (NAME.pcap, NAME.keys); port: the server's port (a free one when not given).

    What is read of a capture is only judged once the capture holds the whole exchange: on a
    loaded machine tcpdump can drop packets or be stopped before it has written the last ones, so
    a run whose capture shows a drop, or lacks the end of a request stream, is run again (three
    runs at most, then the script skips and says why)."""
    runs = 3
    for attempt in range(1, runs + 1):
        port, pcap, keys, counts = run_captured(tmp, name, client_args, server_args, debug, port)
        out = subprocess.run(["timeout", "60", "tshark", "-n", "-r", pcap, "-o", "tls.keylog_file:" + keys, "-d",
                              "udp.port==%d,quic" % port, "-T", "json", "--no-duplicate-keys"],
                             capture_output=True, text=True).stdout
        packets = json.loads(out or "[]")
        unfinished = unfinished_requests(packets)
        if not lc.lost_packets(counts) and not unfinished and packets:
            break
        why = "tcpdump counts %s, request streams without their end %s" % (counts, unfinished)
        if attempt == runs:
            lc.skip("the capture of the %s session was incomplete in %d runs (%s)" % (name, runs, why))
        print("the capture of the %s session is incomplete (%s): run %d of %d" % (name, why, attempt + 1, runs),
              file=sys.stderr)
    if keep:
        shutil.copy(pcap, os.path.join(keep, name + ".pcap"))
        shutil.copy(keys, os.path.join(keep, name + ".keys"))
    print("S", name)
    if debug:
        print("Q", port)
        for who in ("server", "client"):
            for stream, fields in peer_headers(os.path.join(tmp, name + "." + who + ".log")):
                for n, v in fields:
                    print("P", who, stream, n.encode().hex() or "-", v.encode().hex() or "-")
                print("E", who, stream)
    for pkt in packets:
        layers = pkt["_source"]["layers"]
        sport = layers["udp"]["udp.srcport"]

        def frame(d):
            if "quic.stream.stream_id" in d and "quic.stream_data" in d:
                off = d.get("quic.stream.offset", "0")
                data = d["quic.stream_data"].replace(":", "")
                print("D", sport, d["quic.stream.stream_id"], off, data or "-", fin_of(d))
        walk(layers.get("quic", {}), frame)
        h3 = layers.get("http3")
        if h3 is None:
            continue
        for part in (h3 if isinstance(h3, list) else [h3]):
            def h3node(d):
                # A field that occurs more than once in a node is a list.
                listed = lambda v: v if isinstance(v, list) else [v]
                for t in listed(d.get("http3.stream_type", [])):
                    print("U", sport, int(t, 0))
                lengths = listed(d.get("http3.frame_length", []))
                for k, t in enumerate(listed(d.get("http3.frame_type", []))):
                    print("F", sport, int(t, 0), lengths[k] if k < len(lengths) else "?")
                values = listed(d.get("http3.settings.value", []))
                for k, t in enumerate(listed(d.get("http3.settings.id", []))):
                    print("G", sport, int(t, 0), values[k] if k < len(values) else "-")
            walk(part, h3node)


def prepare(tmp):
    """The certificate, the served file and the POST body."""
    if subprocess.call(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                        "-keyout", os.path.join(tmp, "key.pem"), "-out", os.path.join(tmp, "cert.pem"), "-days", "1",
                        "-subj", "/CN=localhost"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) != 0:
        lc.skip("openssl could not make a certificate")
    os.mkdir(os.path.join(tmp, "htdocs"))
    with open(os.path.join(tmp, "htdocs", "file"), "wb") as f:
        f.write(b"h3" * 3000)
    with open(os.path.join(tmp, "post"), "wb") as f:
        f.write(b"p" * 2000)


if __name__ == "__main__":
    with tempfile.TemporaryDirectory() as tmp:
        prepare(tmp)
        session(tmp, "get", [])
        session(tmp, "post", ["-d", os.path.join(tmp, "post")])
        session(tmp, "streams", ["-n", "3"])
