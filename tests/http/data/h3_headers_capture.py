"""Real HTTP/3 traffic on loopback for the field-section checks: ngtcp2's gtlsclient and
gtlsserver (over nghttp3) in a GET, a POST, a GET on several streams and a GET whose response
carries trailers (--send-trailers), each captured with its key log and decrypted by tshark, as
h3_capture.py prints them, with what each peer's debug output lists as received header fields
(P and E lines). Exit status 77 when a tool is missing or loopback cannot be captured.

With "--keep FOLDER" (the benchmarks) one session of a hundred streams runs instead, and its capture
and key log stay in FOLDER as bench.pcap and bench.keys."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import h3_capture  # noqa: E402

with tempfile.TemporaryDirectory() as tmp:
    h3_capture.prepare(tmp)
    if len(sys.argv) == 3 and sys.argv[1] == "--keep":
        h3_capture.session(tmp, "bench", ["-n", "100"], debug=True, keep=sys.argv[2])
        sys.exit(0)
    h3_capture.session(tmp, "get", [], debug=True)
    h3_capture.session(tmp, "post", ["-d", os.path.join(tmp, "post")], debug=True)
    h3_capture.session(tmp, "streams", ["-n", "5"], debug=True)
    h3_capture.session(tmp, "trailers", [], ["--send-trailers"], debug=True)
