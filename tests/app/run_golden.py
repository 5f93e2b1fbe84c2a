#!/usr/bin/python3
"""The program's main job as a process without a display: a local chronyd on a free loopback port,
polled by `marlowin --run --exit` with DISPLAY and WAYLAND_DISPLAY unset. The out file (the saved
Output text: each line with its prefix, the packets' layers field by field indented by tabs), once
the run's varying values (port, times, octets) are replaced by names, equals the golden file;
standard output holds its unindented lines; the exit code is 0. tcpdump records the exchange and
tshark's reading of the answer gives the field values that the saved text shows. Runs whose out file cannot be
written or whose flowchart is missing end with their exit codes."""

import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77


def free_udp_port():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def normalise(text, port):
    text = text.replace("(= %d)" % port, "(= <port>)")
    text = re.sub(r"getTime( - sent)? \(= \d+\)", r"getTime\1 (= <ms>)", text)
    text = re.sub(r"Seconds = \d+ \(\d{4}\.\d\d\.\d\d \d\d:\d\d:\d\d\)", "Seconds = <seconds> (<date>)", text)
    text = re.sub(r"delay = \d+$", "delay = <ms>", text, flags=re.M)
    text = re.sub(r"\tPort = \d+$", "\tPort = <port>", text, flags=re.M)
    text = re.sub(r"Fraction = \d+$", "Fraction = <fraction>", text, flags=re.M)
    text = re.sub(r"Data = (\d+) octets: [0-9a-f ]+$", r"Data = \1 octets: <octets>", text, flags=re.M)
    text = re.sub(r"(Precision|Root Delay|Root Dispersion) = -?\d+$", r"\1 = <n>", text, flags=re.M)
    return text


def field(log, name):
    """The value of the first saved field line "name = value" after the received line."""
    received = log.find("Received NTP.NTP")
    m = re.search(r"^\t+%s = (.*)$" % re.escape(name), log[received:], re.M) if received >= 0 else None
    return m.group(1) if m else None


def headless_env():
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def main():
    marlowin, example, golden = sys.argv[1:4]
    chronyd = shutil.which("chronyd") or "/usr/sbin/chronyd"
    if not os.access(chronyd, os.X_OK):
        print("chronyd is not installed")
        return SKIP
    failures = []
    # The run without a display never starts the user interface: the program links no toolkit.
    libs = subprocess.run(["ldd", marlowin], capture_output=True, text=True).stdout
    if "libwx_" in libs or "libgtk" in libs:
        failures.append("the program links the user interface toolkit")
    work = tempfile.mkdtemp(prefix="zu-golden-")
    os.chmod(work, 0o1777)  # chronyd writes its drift file after dropping its privileges
    procs = []
    try:
        port = free_udp_port()
        conf = os.path.join(work, "chrony.conf")
        with open(conf, "w") as f:
            f.write("port %d\nbindaddress 127.0.0.1\nallow 127.0.0.1\nlocal stratum 8\ncmdport 0\n"
                    "pidfile %s/chronyd.pid\ndriftfile %s/chrony.drift\n" % (port, work, work))
        procs.append(subprocess.Popen(["timeout", "90", chronyd, "-d", "-x", "-f", conf],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        pcap = os.path.join(work, "ntp.pcap")
        tcpdump = shutil.which("tcpdump")
        if tcpdump:
            dumper = subprocess.Popen(["timeout", "90", tcpdump, "-i", "lo", "--immediate-mode", "-U", "-w", pcap, "udp port %d" % port],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            procs.append(dumper)
            # Capturing once it says so.
            dumper.stderr.readline()
        time.sleep(1.0)

        out = os.path.join(work, "run.log")
        run = subprocess.run(["timeout", "60", marlowin, "--run", "--exit", "--outfile=" + out, "--verbosity=full",
                              "--arguments=127.0.0.1", "--arguments=%d" % port, example],
                             env=headless_env(), capture_output=True)
        log = open(out, encoding="utf-8", errors="replace").read() if os.path.exists(out) else ""
        if run.returncode != 0:
            failures.append("exit code %d, stderr %r" % (run.returncode, run.stderr))
        # The saved text begins with a line end; its lines without indentation are the echoed lines.
        top = [line for line in log.split("\n")[1:] if not line.startswith("\t")]
        if run.stdout.decode("utf-8", "replace").splitlines() != top:
            failures.append("standard output differs from the out file's lines")
        want = open(golden, encoding="utf-8").read()
        got = normalise(log, port)
        if got != want:
            failures.append("out file differs from the golden file:\n--- got\n%s--- want\n%s" % (got, want))

        if tcpdump:
            time.sleep(0.5)
            procs[1].terminate()
            procs[1].wait()
            dump = subprocess.run(["tshark", "-r", pcap, "-d", "udp.port==%d,ntp" % port, "-T", "json",
                                   "-Y", "ntp.flags.mode == 4"],
                                  capture_output=True, text=True)
            packets = json.loads(dump.stdout or "[]")
            if len(packets) != 1:
                failures.append("tshark saw %d answers" % len(packets))
            else:
                ntp = packets[0]["_source"]["layers"]["ntp"]
                stratum = int(ntp["ntp.stratum"])
                refid = ntp["ntp.refid"]
                # tshark writes the reference id of a secondary server as four hex octets.
                if re.fullmatch(r"[0-9a-f]{2}(:[0-9a-f]{2}){3}", refid):
                    refid = ".".join(str(int(x, 16)) for x in refid.split(":"))
                m = re.search(r"answer\.Stratum = (\d+) .*Reference_Clock_Identifier_Ip = ([0-9.]+)", log)
                if not m:
                    failures.append("the log names no stratum and reference id")
                elif int(m.group(1)) != stratum or m.group(2) != refid:
                    failures.append("log %s %s, tshark %d %s" % (m.group(1), m.group(2), stratum, refid))
                # The received layer's field lines against tshark's fields.
                flags = int(ntp["ntp.flags"], 16)
                pairs = [("Version Number", "(%d)" % ((flags >> 3) & 7), True),
                         ("Mode", "(%d)" % (flags & 7), True),
                         ("Stratum", "%d " % stratum, False),
                         ("Precision", ntp["ntp.precision"], None),
                         ("Poll Interval", ntp["ntp.ppoll"], None),
                         ("Reference Clock Identifier Ip", refid, None)]
                for name, want_text, at_end in pairs:
                    got_text = field(log, name) or ""
                    ok = (got_text.endswith(want_text) if at_end else
                          got_text.startswith(want_text) if at_end is False else got_text == want_text)
                    if not ok:
                        failures.append("field %s: saved %r, tshark %r" % (name, got_text, want_text))

        # Runs that cannot start: the exit codes of the command line.
        cases = [
            ("out file in a missing folder", [os.path.join(work, "no", "dir", "run.log"), example], 2,
             "cannot write the log file"),
            ("missing flowchart", [os.path.join(work, "other.log"), os.path.join(work, "none.qdl")], 1, ""),
        ]
        for what, (outfile, flowchart), code, stderr_text in cases:
            r = subprocess.run(["timeout", "60", marlowin, "--run", "--exit", "--outfile=" + outfile, flowchart],
                               env=headless_env(), capture_output=True, text=True)
            if r.returncode != code or stderr_text not in r.stderr:
                failures.append("%s: exit code %d, stderr %r" % (what, r.returncode, r.stderr))
    finally:
        for p in procs:
            if p.poll() is None:
                p.terminate()
                p.wait()
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
