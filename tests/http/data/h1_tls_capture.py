"""HTTP/1.1 over TLS on loopback: nghttpx with a TLS frontend (a self-signed certificate made
here) in front of python3 http.server, and curl --http1.1 -k, which negotiates http/1.1 by ALPN,
with its secrets in a key log, fetching one file. tcpdump captures the frontend port.

Usage: h1_tls_capture.py WORKDIR. Writes WORKDIR/cap.pcap and WORKDIR/keys.log and prints
    S <frontend port>
    V <ALPN protocol the server chose>
    T <source port> <destination port> <method or -> <hex of the URI or -> <status or ->
        each HTTP/1.1 message that tshark decrypts and reads, in capture order
Exit status 77: a tool is missing or cannot run here.
"""
import os
import shutil
import socket
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import loopback_capture as lc  # noqa: E402

LIMIT = 20
WORK = sys.argv[1]

for tool in ("nghttpx", "curl", "openssl", "tshark", "tcpdump"):
    if not shutil.which(tool) and not os.access("/usr/sbin/" + tool, os.X_OK):
        lc.skip(tool + " is not installed")


def main():
    site = os.path.join(WORK, "site")
    os.makedirs(site, exist_ok=True)
    with open(os.path.join(site, "page.txt"), "w") as f:
        f.write("hello over TLS\n")
    run = lambda args, **kw: subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                            timeout=LIMIT, **kw)
    key, crt = os.path.join(WORK, "key.pem"), os.path.join(WORK, "cert.pem")
    run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", crt, "-days", "1",
         "-subj", "/CN=localhost"], check=True)
    port = lc.free_port(socket.SOCK_STREAM)
    back = lc.free_port(socket.SOCK_STREAM)
    print("S %d" % port)
    procs = []
    cap = os.path.join(WORK, "cap.pcap")
    keys = os.path.join(WORK, "keys.log")
    nghttpx = shutil.which("nghttpx") or "/usr/sbin/nghttpx"
    try:
        procs.append(subprocess.Popen(["/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1", str(back)],
                                      cwd=site, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        lc.wait_tcp_port(back)
        procs.append(subprocess.Popen([nghttpx, "-f127.0.0.1,%d" % port, "-b127.0.0.1,%d" % back, key, crt,
                                       "--conf=/dev/null", "--single-thread", "--no-ocsp",
                                       "--errorlog-file=" + os.path.join(WORK, "err.log")],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        lc.wait_tcp_port(port)
        dump = lc.start_capture(cap, "tcp", port)
        procs.insert(0, dump)
        env = dict(os.environ, SSLKEYLOGFILE=keys)
        url = "https://127.0.0.1:%d/page.txt" % port
        run(["curl", "-s", "-k", "-o", "/dev/null", "--http1.1", "-H", "X-Test: 1", url + "?a=1&b"], env=env)
        lc.stop_capture(dump)
        opts = ["-o", "tls.keylog_file:" + keys, "-d", "tcp.port==%d,tls" % port]
        hello = subprocess.run(["tshark", "-r", cap, "-Y", "tls.handshake.type==2", "-T", "fields", "-e",
                                "tls.handshake.extensions_alpn_str"] + opts,
                               capture_output=True, text=True, timeout=LIMIT * 3).stdout.split()
        print("V %s" % (hello[0] if hello else "-"))
        out = subprocess.run(["tshark", "-r", cap, "-Y", "http", "-T", "fields", "-E", "occurrence=f", "-e",
                              "tcp.srcport", "-e", "tcp.dstport", "-e", "http.request.method", "-e",
                              "http.request.uri", "-e", "http.response.code"] + opts,
                             capture_output=True, text=True, timeout=LIMIT * 3).stdout
        for line in out.splitlines():
            cols = (line.split("\t") + ["", "", "", "", ""])[:5]
            print("T %s %s %s %s %s" % (cols[0], cols[1], cols[2] or "-",
                                        cols[3].encode().hex() if cols[3] else "-", cols[4] or "-"))
    finally:
        lc.stop_peers(procs)


main()
