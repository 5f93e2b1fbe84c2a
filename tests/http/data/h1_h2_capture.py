"""Real HTTP/1.1 and h2c traffic on loopback, captured, and what tshark and nghttp say of it.

A python3 http.server backend serves a folder; nghttpx (clear-text frontend) proxies to it; curl
(GET with keep-alive, HEAD, 404, a chunked upload) and h2load --h1 (several requests on one
connection) talk HTTP/1.1 to nghttpx, nghttp -nv and h2load (100 requests, 10 streams at a time)
talk h2c (prior knowledge). tcpdump
captures the frontend port. Output lines:
    P <frame> <source port> <destination port> <hex payload>   every TCP segment with new data, cut
      to the octets its receiver had not had (a retransmission brings none)
    T <frame> <source port> <destination port> <method> <status>   each HTTP message of tshark
    F <frame> <source port> <destination port> <type> <length> <flags> <stream>   each HTTP/2 frame of
      tshark (h2load --h1 -n 100 -m 10 in h2c adds a multiplexed connection)
    N <send|recv> <frame type> <length> <flags> <stream>   each frame that nghttp logged
    H <hex name> <hex value>   each header field nghttp logged for the frame before
What is read of a capture is only judged once the capture holds the whole exchange: a run whose
capture shows a drop (tcpdump's counts, a segment that starts beyond the octets captured before
it, a connection's SYN or end missing) is run again, three runs at most.
Exit status 77 when a tool is missing, loopback cannot be captured or the captures stay
incomplete (the reason on standard error)."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import loopback_capture as lc  # noqa: E402
import nghttp_log  # noqa: E402

for tool in ("nghttpx", "curl", "h2load", "nghttp", "tshark", "tcpdump"):
    if not shutil.which(tool):
        lc.skip(tool + " is not installed")

# How long one client may take: a loaded machine (compilers and sanitized tests beside) can take
# tens of seconds for what a quiet one does at once.
LIMIT = 60
RUNS = 3


def main():
    work = tempfile.mkdtemp(prefix="h1h2cap-")
    site = os.path.join(work, "site")
    os.mkdir(site)
    with open(os.path.join(site, "small.txt"), "w") as f:
        f.write("hello from the backend\n")
    with open(os.path.join(site, "big.bin"), "wb") as f:
        f.write(bytes(range(256)) * 400)
    upload = os.path.join(work, "upload.bin")
    with open(upload, "wb") as f:
        f.write(b"u" * 5000)
    back = lc.free_port(__import__("socket").SOCK_STREAM)
    front = lc.free_port(__import__("socket").SOCK_STREAM)
    procs = []
    try:
        procs.append(subprocess.Popen(["/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1", str(back)],
                                      cwd=site, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        lc.wait_tcp_port(back)
        procs.append(subprocess.Popen(["nghttpx", "-f127.0.0.1,%d;no-tls" % front, "-b127.0.0.1,%d" % back,
                                       "--conf=/dev/null", "--single-thread",
                                       "--errorlog-file=" + os.path.join(work, "err.log"),
                                       "--no-ocsp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        lc.wait_tcp_port(front)
        base = "http://127.0.0.1:%d/" % front
        run = lambda args: subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                          timeout=LIMIT)
        for attempt in range(1, RUNS + 1):
            cap = os.path.join(work, "cap%d.pcap" % attempt)
            dump = lc.start_capture(cap, "tcp", front)
            run(["curl", "-s", "-o", "/dev/null", "-o", "/dev/null", "-o", "/dev/null", base + "small.txt",
                 base + "big.bin", base + "missing"])
            run(["curl", "-s", "-I", base + "small.txt"])
            run(["curl", "-s", "-o", "/dev/null", "-H", "Transfer-Encoding: chunked", "--data-binary", "@" + upload,
                 base + "small.txt"])
            run(["h2load", "--h1", "-n", "12", "-c", "1", "-m", "4", base + "small.txt"])
            log = subprocess.run(["nghttp", "-nv", base + "big.bin"], capture_output=True, text=True,
                                 timeout=LIMIT).stdout
            run(["h2load", "-n", "100", "-c", "1", "-m", "10", base + "small.txt"])
            counts = lc.stop_capture(dump)
            segments, gaps = lc.tcp_stream_segments(cap)
            if not lc.lost_packets(counts) and not gaps and segments:
                break
            why = "tcpdump counts %s; the capture lacks: %s" % (counts, "; ".join(gaps[:5]) or "every segment")
            if attempt == RUNS:
                lc.skip("the capture was incomplete in %d runs (%s)" % (RUNS, why))
            print("the capture is incomplete (%s): run %d of %d" % (why, attempt + 1, RUNS), file=sys.stderr)
        for frame, sport, dport, payload in segments:
            print("P %d %d %d %s" % (frame, sport, dport, payload.hex()))
        fields = subprocess.run(
            ["tshark", "-r", cap, "-o", "tcp.desegment_tcp_streams:TRUE", "-o", "http.desegment_body:TRUE",
             "-d", "tcp.port==%d,http" % front, "-Y", "http", "-T", "fields", "-E", "occurrence=a",
             "-E", "aggregator=;", "-e", "frame.number", "-e", "tcp.srcport", "-e", "tcp.dstport",
             "-e", "http.request.method", "-e", "http.response.code"],
            capture_output=True, text=True, timeout=LIMIT * 3).stdout
        for line in fields.splitlines():
            cols = (line.split("\t") + ["", "", "", "", ""])[:5]
            methods = [m for m in cols[3].split(";") if m]
            codes = [c for c in cols[4].split(";") if c]
            for m in methods:
                print("T %s %s %s %s -" % (cols[0], cols[1], cols[2], m))
            for c in codes:
                print("T %s %s %s - %s" % (cols[0], cols[1], cols[2], c))
        frames = subprocess.run(
            ["tshark", "-r", cap, "-o", "tcp.desegment_tcp_streams:TRUE", "-d", "tcp.port==%d,http" % front,
             "-Y", "http2", "-T", "fields", "-E", "occurrence=a", "-E", "aggregator=;", "-e", "frame.number",
             "-e", "tcp.srcport", "-e", "tcp.dstport", "-e", "http2.type", "-e", "http2.length", "-e",
             "http2.flags", "-e", "http2.streamid"],
            capture_output=True, text=True, timeout=LIMIT * 3).stdout
        for line in frames.splitlines():
            cols = (line.split("\t") + [""] * 7)[:7]
            for t, n, fl, sid in zip(*(c.split(";") for c in cols[3:7])):
                if t:
                    print("F %s %s %s %s %s %d %s" % (cols[0], cols[1], cols[2], t, n, int(fl, 16), sid))
        nghttp_log.print_frames(log)
    finally:
        lc.stop_peers(procs)
        shutil.rmtree(work, ignore_errors=True)


main()
