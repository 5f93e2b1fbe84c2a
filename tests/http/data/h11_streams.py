"""Byte streams of HTTP/1.1 conversations written by python3-h11, with h11's message boundaries.

Each scenario is a list of exchanges (request and the responses h11 writes for it). The client's
messages are concatenated into one stream (pipelined), the server's into another. Output, one
scenario per three lines:
    S <name>
    C <hex of the client stream> <end offsets of the requests> <methods>
    R <hex of the server stream> <end offsets of the responses> <1 when the last one is closed by
      the connection's end, else 0>
Offsets are comma-separated ("-" for none)."""
import sys

try:
    import h11
except ImportError:
    print("python3-h11 is missing", file=sys.stderr)
    sys.exit(77)


def req(method, target="/", headers=(), body=None, chunks=None, trailers=(), version="1.1"):
    return dict(method=method, target=target, headers=list(headers), body=body, chunks=chunks,
                trailers=list(trailers), version=version)


def resp(status, headers=(), body=None, chunks=None, trailers=(), informational=()):
    return dict(status=status, headers=list(headers), body=body, chunks=chunks, trailers=list(trailers),
                informational=list(informational))


def write_body(conn, message):
    out = b""
    if message["chunks"] is not None:
        for c in message["chunks"]:
            out += conn.send(h11.Data(data=c))
        out += conn.send(h11.EndOfMessage(headers=message["trailers"]))
    else:
        if message["body"]:
            out += conn.send(h11.Data(data=message["body"]))
        out += conn.send(h11.EndOfMessage())
    return out


def exchange(request, response):
    headers = [("Host", "example.org")] + request["headers"]
    if request["version"] != "1.1":
        # h11 writes HTTP/1.1 only; an HTTP/1.0 request (whose response the server closes) is
        # written by hand and read by h11's server.
        c = ("%s %s HTTP/%s\r\n" % (request["method"], request["target"], request["version"])).encode()
        c += b"".join(b"%s: %s\r\n" % (k.encode(), v.encode()) for k, v in headers) + b"\r\n"
    else:
        client = h11.Connection(h11.CLIENT)
        if request["chunks"] is not None:
            headers.append(("Transfer-Encoding", "chunked"))
        elif request["body"] is not None:
            headers.append(("Content-Length", str(len(request["body"]))))
        c = client.send(h11.Request(method=request["method"], target=request["target"], headers=headers))
        c += write_body(client, request)
    server = h11.Connection(h11.SERVER)
    server.receive_data(c)
    while True:
        ev = server.next_event()
        if isinstance(ev, h11.EndOfMessage):
            break
    ends = []
    s = b""
    for status in response["informational"]:
        s += server.send(h11.InformationalResponse(status_code=status, headers=[]))
        ends.append(len(s))
    headers = list(response["headers"])
    if response["chunks"] is not None:
        headers.append(("Transfer-Encoding", "chunked"))
    s += server.send(h11.Response(status_code=response["status"], headers=headers))
    if request["method"] == "HEAD" or response["status"] in (204, 304):
        s += server.send(h11.EndOfMessage())
    else:
        s += write_body(server, response)
    ends.append(len(s))
    closed = server.our_state is h11.MUST_CLOSE and not any(
        k.lower() == "content-length" for k, _ in response["headers"]) and response["chunks"] is None
    return c, s, ends, closed


SCENARIOS = {
    "pipelined gets": [
        (req("GET", "/a"), resp(200, [("Content-Length", "5")], body=b"hello")),
        (req("GET", "/b", [("Accept", "*/*")]), resp(404, [("Content-Length", "9")], body=b"not found")),
        (req("GET", "/c"), resp(200, [("Content-Length", "0")])),
    ],
    "chunked both ways": [
        (req("POST", "/up", chunks=[b"abc", b"defgh" * 50]), resp(201, chunks=[b"x" * 300, b"y"])),
        (req("PUT", "/t", chunks=[b"1"], trailers=[("X-Sum", "1")]),
         resp(200, chunks=[b"z"], trailers=[("X-Checksum", "abc"), ("X-More", "def")])),
    ],
    "head and bodiless": [
        (req("HEAD", "/h"), resp(200, [("Content-Length", "1234")])),
        (req("GET", "/nc"), resp(204)),
        (req("GET", "/nm", [("If-None-Match", '"x"')]), resp(304, [("ETag", '"x"')])),
        (req("GET", "/after"), resp(200, [("Content-Length", "3")], body=b"end")),
    ],
    "informational": [
        (req("POST", "/e", [("Expect", "100-continue")], body=b"payload"),
         resp(200, [("Content-Length", "2")], body=b"ok", informational=[100, 103])),
    ],
    "content length bodies": [
        (req("POST", "/f", body=b"a=1&b=2"), resp(200, [("Content-Length", "1000")], body=b"q" * 1000)),
        (req("DELETE", "/g", body=b""), resp(202, [("Content-Length", "4")], body=b"done")),
    ],
    "close delimited": [
        (req("GET", "/old", version="1.0"), resp(200, body=b"until the connection closes" * 3)),
    ],
}

for name, exchanges in SCENARIOS.items():
    cs, ss, cends, sends, methods = b"", b"", [], [], []
    closed = False
    for request, response in exchanges:
        c, s, ends, closed = exchange(request, response)
        cs += c
        cends.append(len(cs))
        methods.append(request["method"])
        sends += [len(ss) + e for e in ends]
        ss += s
    print("S " + name)
    print("C %s %s %s" % (cs.hex(), ",".join(map(str, cends)) or "-", ",".join(methods)))
    print("R %s %s %d" % (ss.hex(), ",".join(map(str, sends)) or "-", 1 if closed else 0))
