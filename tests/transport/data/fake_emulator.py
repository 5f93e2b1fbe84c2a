#!/usr/bin/python3
"""A stand-in for the external network emulator, for the emulator-link tests.

It listens on 127.0.0.1 (an ephemeral port, printed as "PORT <n>"), checks every greeting
(0x5A 0x51, kind 3 control or 4 traffic, instance 0, two zero octets, the data length; a
traffic greeting carries a 32-bit identifier and 32-octet filter records), answers a control
link with its control answer and then follows commands read line by line from standard input,
each answered with "DONE <n>" once its octets are written:

  error <code> <hex text>     an error event (type 21) on the control link
  ack <uid> <count>           an acknowledgement event (type 22)
  ackraw <hex>                an acknowledgement event with the given data
  traffic <uid> <hex>         a data event (type 20) on the traffic link of that identifier
  split <uid> <hex>           the same event in three TCP segments, 100 ms apart
  big <uid> <length> <hex>    a data event of that length (octet 0 the link, then a pattern),
                              followed at once by a data event with the given data
  raw <uid|control> <hex>     octets as they are
  closecontrol, closetraffic <uid>, sync, quit

Every event the client sends is printed as "EVENT <link> <type> <hex data>" (link "control"
or the traffic identifier). All multi-octet fields are little-endian.

With --h2-service the fake answers the HTTP/2 service primitives of link 36 (their fields are
big-endian) as an emulator with HTTP/2 sessions would: "HTTP2_Session_start" (code 1) with
"HTTP2_Session_ind" (code 2, the same fields and a new session id from 0x0101 on),
"HTTP2_Data" (code 4) with the same primitive, "HTTP2_Session_stop" (code 3) with
"HTTP2_Session_stop_ind" (code 5); each answer is printed as "H2ANSWER <hex data>".
"""

import argparse
import asyncio
import struct
import sys

MAGIC = b"\x5a\x51"


def event(etype, data):
    return struct.pack("<II", etype, len(data)) + data


H2_SERVICE_LINK = 36


def h2_service_answer(data, session):
    """The answer of an emulator with HTTP/2 sessions to a data event of link 36, or None."""
    if len(data) < 9 or data[0] != H2_SERVICE_LINK:
        return None
    payload = data[8 : 8 + struct.unpack("<H", data[4:6])[0]]
    code, rest = payload[0], payload[1:]
    if code == 1:
        answer = bytes([2]) + rest + struct.pack(">H", session)
    elif code == 4:
        answer = payload
    elif code == 3 and len(rest) == 4:
        answer = bytes([5]) + rest
    else:
        return None
    return data[:4] + struct.pack("<HH", len(answer), 0) + answer


class Emulator:
    def __init__(self, args):
        self.args = args
        self.control = None
        self.traffic = {}
        self.failures = 0
        self.sessions = 0

    def out(self, line):
        print(line, flush=True)

    def fail(self, why):
        self.failures += 1
        self.out("FAIL " + why)

    def control_answer(self):
        hosts = [int(h) for h in self.args.hosts.split(",") if h]
        body = struct.pack("<QQI", self.args.available, self.args.sending, len(hosts))
        body += b"".join(struct.pack("<I", h) for h in hosts[:255])
        body += b"\0" * (1040 - len(body))
        return event(17, body[: self.args.answer_length])

    async def greeting(self, reader):
        head = await reader.readexactly(7)
        if head[:2] != MAGIC:
            self.fail("greeting magic %s" % head[:2].hex())
        if head[3] != 0 or head[4:6] != b"\0\0":
            self.fail("greeting instance or reserved octets %s" % head.hex())
        kind, n = head[2], head[6]
        data = await reader.readexactly(n)
        if kind == 3:
            if n != 0:
                self.fail("control greeting with %d data octets" % n)
            return "control", None
        if kind == 4:
            if n < 4 or (n - 4) % 32 != 0 or (n - 4) // 32 > 7:
                self.fail("traffic greeting with %d data octets" % n)
            uid = struct.unpack("<I", data[:4])[0]
            return "traffic", (uid, (n - 4) // 32, data[4:])
        self.fail("greeting of kind %d" % kind)
        return None, None

    async def handle(self, reader, writer):
        try:
            kind, info = await self.greeting(reader)
        except asyncio.IncompleteReadError:
            writer.close()
            return
        if kind == "control":
            self.control = writer
            self.out("GREETING control")
            if self.args.answer_length > 0:
                writer.write(self.control_answer())
                await writer.drain()
            name = "control"
        elif kind == "traffic":
            uid, count, filters = info
            self.traffic[uid] = writer
            self.out("GREETING traffic %d filters %d %s" % (uid, count, filters.hex()))
            name = str(uid)
        else:
            writer.close()
            return
        await self.events(name, reader, writer, info)

    async def events(self, name, reader, writer, info):
        while True:
            try:
                head = await reader.readexactly(8)
            except (asyncio.IncompleteReadError, ConnectionError):
                break
            etype, length = struct.unpack("<II", head)
            if length > 16384:
                self.fail("event of %d octets from the client" % length)
                break
            data = await reader.readexactly(length)
            self.out("EVENT %s %d %s" % (name, etype, data.hex()))
            if name != "control" and etype == 20:
                if self.args.echo:
                    writer.write(event(20, data))
                if self.args.h2_service:
                    answer = h2_service_answer(data, 0x0101 + self.sessions)
                    if answer is not None:
                        self.sessions += data[8] == 1
                        self.out("H2ANSWER %s" % answer.hex())
                        writer.write(event(20, answer))
                if self.args.autoack and self.control:
                    self.control.write(event(22, struct.pack("<Ii", info[0], 1)))
        self.out("EOF %s" % name)
        if name == "control" and self.args.linger:
            return
        writer.close()

    async def command(self, words):
        op = words[0]
        if op == "error":
            text = bytes.fromhex(words[2]) if len(words) > 2 else b""
            self.control.write(event(21, bytes([int(words[1])]) + text))
        elif op == "ack":
            self.control.write(event(22, struct.pack("<Ii", int(words[1]), int(words[2]))))
        elif op == "ackraw":
            self.control.write(event(22, bytes.fromhex(words[1])))
        elif op == "traffic":
            self.traffic[int(words[1])].write(event(20, bytes.fromhex(words[2])))
        elif op == "split":
            whole = event(20, bytes.fromhex(words[2]))
            w = self.traffic[int(words[1])]
            cuts = [0, 5, 14, len(whole)]
            for a, b in zip(cuts, cuts[1:]):
                w.write(whole[a:b])
                await w.drain()
                await asyncio.sleep(0.1)
        elif op == "big":
            length = int(words[2])
            body = bytes([36]) + bytes((i * 7) & 0xFF for i in range(1, length))
            w = self.traffic[int(words[1])]
            w.write(event(20, body) + event(20, bytes.fromhex(words[3])))
        elif op == "raw":
            w = self.control if words[1] == "control" else self.traffic[int(words[1])]
            w.write(bytes.fromhex(words[2]))
        elif op == "closecontrol":
            self.control.close()
        elif op == "closetraffic":
            self.traffic[int(words[1])].close()
        elif op in ("sync", "quit"):
            pass
        else:
            self.fail("unknown command %s" % op)
        for w in [self.control] + list(self.traffic.values()):
            if w and not w.is_closing():
                try:
                    await w.drain()
                except ConnectionError:
                    pass

    async def run(self):
        server = await asyncio.start_server(self.handle, "127.0.0.1", 0)
        self.out("PORT %d" % server.sockets[0].getsockname()[1])
        loop = asyncio.get_running_loop()
        stdin = asyncio.StreamReader()
        await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(stdin), sys.stdin)
        n = 0
        while True:
            line = await stdin.readline()
            if not line:
                break
            words = line.decode().split()
            if not words:
                continue
            n += 1
            try:
                await self.command(words)
            except (KeyError, AttributeError, ValueError, IndexError) as e:
                self.fail("command %s: %r" % (line.decode().strip(), e))
            self.out("DONE %d" % n)
            if words[0] == "quit":
                break
        server.close()
        self.out("FAILURES %d" % self.failures)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--available", type=lambda s: int(s, 0), default=0)
    p.add_argument("--sending", type=lambda s: int(s, 0), default=0)
    p.add_argument("--hosts", default="")
    p.add_argument("--answer-length", type=int, default=1040)
    p.add_argument("--echo", action="store_true")
    p.add_argument("--autoack", action="store_true")
    p.add_argument("--linger", action="store_true")
    p.add_argument("--h2-service", action="store_true")
    asyncio.run(Emulator(p.parse_args()).run())


if __name__ == "__main__":
    main()
