"""What nghttp -nv logged, as lines of the live HTTP/2 checks' output:
    N <send|recv> <frame type> <length> <flags> <stream>   each frame that nghttp logged
    H <hex name> <hex value>   each header field nghttp logged for the frame before"""
import re


def print_frames(log):
    frame_line = re.compile(r"\] (send|recv) (\w+) frame <length=(\d+), flags=(0x[0-9a-f]+), stream_id=(\d+)>")
    header_line = re.compile(r"^ {10}(:?[a-z0-9-]+): (.*)$")
    # nghttp logs the fields of a received header block before the frame that ends it.
    received_line = re.compile(r"\] recv \(stream_id=\d+\) (:?[a-z0-9-]+): (.*)$")
    received = []
    for line in log.splitlines():
        m = frame_line.search(line)
        if m:
            print("N %s %s %s %d %s" % (m.group(1), m.group(2), m.group(3), int(m.group(4), 16), m.group(5)))
            if m.group(1) == "recv" and m.group(2) == "HEADERS":
                for r in received:
                    print(r)
                received = []
            continue
        h = header_line.match(line) or received_line.search(line)
        if h:
            text = "H %s %s" % (h.group(1).encode().hex(), h.group(2).encode().hex() or "-")
            if header_line.match(line):
                print(text)
            else:
                received.append(text)
