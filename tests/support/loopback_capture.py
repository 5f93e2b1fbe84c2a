"""Helpers of the test scripts that watch loopback traffic: skipping with exit status 77, a free
port on 127.0.0.1, and a tcpdump capture of one port on "lo" that is listening when it returns."""
import shutil
import signal
import socket
import subprocess
import sys
import time


def skip(reason):
    print(reason, file=sys.stderr)
    sys.exit(77)


def free_port(kind=socket.SOCK_DGRAM):
    with socket.socket(socket.AF_INET, kind) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_capture(out, proto, port):
    """Captures PROTO ("udp" or "tcp") traffic of PORT on "lo" into OUT."""
    if not shutil.which("tcpdump"):
        skip("tcpdump is not installed")
    cmd = ["tcpdump", "-i", "lo", "-U", "--immediate-mode", "-n", "-w", out, proto, "and", "port", str(port)]
    proc = subprocess.Popen(cmd, stderr=subprocess.PIPE, text=True)
    line = proc.stderr.readline()
    if "listening" not in line:
        proc.kill()
        proc.wait()
        skip("tcpdump cannot capture here: " + line.strip())
    time.sleep(0.5)  # the filter is attached a moment after the banner
    return proc


def stop_capture(proc):
    time.sleep(0.3)
    proc.send_signal(signal.SIGINT)
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
