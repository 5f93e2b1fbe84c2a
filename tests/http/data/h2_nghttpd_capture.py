"""Real HTTP/2 sessions with nghttpd on loopback, captured, and what tshark and the clients say.

Usage: h2_nghttpd_capture.py MODE WORKDIR, MODE one of
    clear     nghttpd --no-tls serves a folder; nghttp -nv and curl --http2-prior-knowledge fetch a file
    upgrade   curl --http2 on http:// upgrades from HTTP/1.1 (nghttpx in front of a python3 http.server,
              since nghttpd answers no Upgrade)
    tls12, tls13   nghttpd with a self-signed certificate made here; curl --http2 -k negotiates h2 by
              ALPN over TLS 1.2 or 1.3 with SSLKEYLOGFILE=WORKDIR/keys.log; the capture is WORKDIR/cap.pcap
    h2load    as tls13, h2load -n1000 -c1 -m10 instead of curl (multiplexed streams), for the
              benchmarks: only the S line is printed, the capture and key log are left in WORKDIR
Output lines:
    B <hex>   the served file
    S <port>   the server's port
    P <frame> <source port> <destination port> <hex payload>   every TCP segment with new data (a
      retransmission's octets count once)
    F <frame> <source port> <destination port> <type> <length> <flags> <stream>   each HTTP/2 frame of
      tshark -T json (decrypted with -o tls.keylog_file: in the TLS modes)
    FH <hex name> <hex value>   each header field tshark decoded for the F line before
    V <version> <protocol>   in the TLS modes, the version the server chose and the protocol ALPN chose
    T <frame> <source port> <destination port> <method> <status>   each HTTP/1.1 message of tshark
    N <send|recv> <frame type> <length> <flags> <stream>   each frame that nghttp logged
    H <hex name> <hex value>   each header field nghttp logged for the frame before
Exit status 77 when a tool is missing or loopback cannot be captured."""
import json
import os
import shutil
import socket
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import loopback_capture as lc  # noqa: E402
import nghttp_log  # noqa: E402

LIMIT = 20
MODE, WORK = sys.argv[1], sys.argv[2]
TOOLS = {"clear": ("nghttpd", "nghttp", "curl"), "upgrade": ("nghttpx", "curl"),
         "tls12": ("nghttpd", "curl", "openssl"), "tls13": ("nghttpd", "curl", "openssl"),
         "h2load": ("nghttpd", "h2load", "openssl")}[MODE]
TLS = MODE.startswith("tls") or MODE == "h2load"
for tool in TOOLS + ("tshark", "tcpdump"):
    if not shutil.which(tool):
        lc.skip(tool + " is not installed")


def as_list(v):
    return v if isinstance(v, list) else [v]


def tshark_frames(cap, port, proto, extra):
    """F and FH lines of every HTTP/2 frame tshark decodes, in capture order."""
    out = subprocess.run(
        ["tshark", "-r", cap, "-o", "tcp.desegment_tcp_streams:TRUE", "-d", "tcp.port==%d,%s" % (port, proto),
         "-T", "json", "--no-duplicate-keys"] + extra, capture_output=True, text=True, timeout=LIMIT * 3).stdout
    for packet in json.loads(out or "[]"):
        layers = packet["_source"]["layers"]
        frame = layers["frame"]["frame.number"]
        tcp = layers.get("tcp", {})
        for h2 in as_list(layers.get("http2", [])):
            for s in as_list(h2.get("http2.stream", [])):
                if "http2.type" not in s:
                    continue  # the connection preface
                print("F %s %s %s %s %s %d %s" % (frame, tcp["tcp.srcport"], tcp["tcp.dstport"], s["http2.type"],
                                                 s["http2.length"], int(s["http2.flags"], 16), s["http2.streamid"]))
                for h in as_list(s.get("http2.header", [])):
                    print("FH %s %s" % (h["http2.header.name"].encode().hex(),
                                        h.get("http2.header.value", "").encode().hex() or "-"))
        for h1 in as_list(layers.get("http", [])):
            for key, v in h1.items():
                if isinstance(v, dict) and "http.request.method" in v:
                    print("T %s %s %s %s -" % (frame, tcp["tcp.srcport"], tcp["tcp.dstport"],
                                               v["http.request.method"]))
                if isinstance(v, dict) and "http.response.code" in v:
                    print("T %s %s %s - %s" % (frame, tcp["tcp.srcport"], tcp["tcp.dstport"],
                                               v["http.response.code"]))


def main():
    site = os.path.join(WORK, "site")
    os.makedirs(site, exist_ok=True)
    body = bytes((i * 7 + i // 251) & 255 for i in range(40000))
    with open(os.path.join(site, "file.bin"), "wb") as f:
        f.write(body)
    with open(os.path.join(site, "small.txt"), "w") as f:
        f.write("hello over h2\n")
    if MODE != "h2load":
        print("B " + body.hex())
    port = lc.free_port(socket.SOCK_STREAM)
    print("S %d" % port)
    run = lambda args, **kw: subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                            timeout=LIMIT, **kw)
    procs = []
    cap = os.path.join(WORK, "cap.pcap")
    try:
        if MODE == "upgrade":
            back = lc.free_port(socket.SOCK_STREAM)
            procs.append(subprocess.Popen(["/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1", str(back)],
                                          cwd=site, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            lc.wait_tcp_port(back)
            procs.append(subprocess.Popen(["nghttpx", "-f127.0.0.1,%d;no-tls" % port, "-b127.0.0.1,%d" % back,
                                           "--conf=/dev/null", "--single-thread",
                                           "--errorlog-file=" + os.path.join(WORK, "err.log"),
                                           "--no-ocsp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        else:
            args = ["nghttpd", "-a", "127.0.0.1", "-v", "-d", site, str(port)]
            if MODE == "clear":
                args.insert(1, "--no-tls")
            else:
                key, crt = os.path.join(WORK, "key.pem"), os.path.join(WORK, "cert.pem")
                run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", crt,
                     "-days", "1", "-subj", "/CN=localhost"], check=True)
                args += [key, crt]
            procs.append(subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        lc.wait_tcp_port(port)
        dump = lc.start_capture(cap, "tcp", port)
        procs.insert(0, dump)  # ended last should a client fail
        url = "%s://127.0.0.1:%d/file.bin" % ("https" if TLS else "http", port)
        log = ""
        if MODE == "clear":
            log = subprocess.run(["nghttp", "-nv", url], capture_output=True, text=True, timeout=LIMIT).stdout
            run(["curl", "-s", "-o", "/dev/null", "--http2-prior-knowledge", url])
        elif MODE == "upgrade":
            run(["curl", "-s", "-o", "/dev/null", "--http2", url])
        elif MODE == "h2load":
            env = dict(os.environ, SSLKEYLOGFILE=os.path.join(WORK, "keys.log"))
            run(["h2load", "-n", "1000", "-c", "1", "-m", "10", url.replace("file.bin", "small.txt")], env=env)
        else:
            env = dict(os.environ, SSLKEYLOGFILE=os.path.join(WORK, "keys.log"))
            tls = ["--tlsv1.2", "--tls-max", "1.2"] if MODE == "tls12" else ["--tlsv1.3"]
            run(["curl", "-s", "-k", "-o", "/dev/null", "--http2"] + tls + [url], env=env)
        lc.stop_capture(dump)
        if MODE == "h2load":
            return
        if not TLS:
            # Each octet once, as the receiver's TCP delivers it (a loaded machine retransmits).
            for frame, sport, dport, payload in lc.tcp_stream_segments(cap)[0]:
                print("P %d %d %d %s" % (frame, sport, dport, payload.hex()))
            # Prior knowledge is told, as nghttpd's SETTINGS may come before the client's preface.
            tshark_frames(cap, port, "http" if MODE == "upgrade" else "http2", [])
        else:
            keys = ["-o", "tls.keylog_file:" + os.path.join(WORK, "keys.log")]
            tshark_frames(cap, port, "tls", keys)
            # The ServerHello names the version (TLS 1.3 in supported_versions); the ALPN answer is in
            # the ServerHello up to TLS 1.2 and in the encrypted extensions of TLS 1.3.
            hello = subprocess.run(
                ["tshark", "-r", cap, "-d", "tcp.port==%d,tls" % port, "-Y", "tls.handshake.type==2 || "
                 "tls.handshake.type==8", "-T", "fields", "-e", "tls.handshake.version", "-e",
                 "tls.handshake.extensions.supported_version", "-e", "tls.handshake.extensions_alpn_str"] + keys,
                capture_output=True, text=True, timeout=LIMIT * 3).stdout
            version, alpn = "-", "-"
            for line in hello.splitlines():
                cols = (line.split("\t") + ["", "", ""])[:3]
                if cols[1] or cols[0]:
                    version = cols[1] or cols[0]
                if cols[2]:
                    alpn = cols[2]
            print("V %s %s" % (version, alpn))
        nghttp_log.print_frames(log)
    finally:
        lc.stop_peers(procs)


main()
