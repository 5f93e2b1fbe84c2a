"""Rewrites the 1-RTT packets of a captured QUIC connection (Ethernet/IPv4/UDP on "lo", a classic
pcap file) with the secrets of its key log, so that the encoder stream of one peer arrives later
than the field sections that refer to its inserts.

hold_encoder_stream(pcap, keys, server_port, out, deliver) takes the first packet of the server
that carries both QPACK encoder-stream data past the stream type and the HEADERS of a request
stream, takes the encoder-stream STREAM frame out of it (the packet becomes shorter), and
(deliver true) sends that STREAM frame alone in a packet of its own, after the server's next
packet that starts another request stream; deliver false leaves it out (the capture never
brings those inserts). It answers (the frame number of the packet the STREAM frame was taken
from, the frame number of the packet that brings it or 0) in the rewritten capture, numbered
from 1.

Only what a rewrite needs is read: the connection ids' lengths from the Initial packets, the
short-header packets' protection (RFC 9001 section 5: AEAD and header protection with the
key log's traffic secrets; the cipher is the one of AES-128-GCM, AES-256-GCM and
ChaCha20-Poly1305 that opens the first packet) and the frames of RFC 9000 section 19."""
import struct

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM, ChaCha20Poly1305
from cryptography.hazmat.primitives.kdf.hkdf import HKDFExpand
from cryptography.exceptions import InvalidTag


def read_pcap(path):
    with open(path, "rb") as f:
        data = f.read()
    magic = struct.unpack("<I", data[:4])[0]
    if magic not in (0xA1B2C3D4, 0xA1B23C4D):
        raise ValueError("not a little-endian classic pcap file")
    records, at = [], 24
    while at + 16 <= len(data):
        sec, frac, incl, orig = struct.unpack("<IIII", data[at:at + 16])
        records.append([sec, frac, data[at + 16:at + 16 + incl]])
        at += 16 + incl
    return data[:24], records


def write_pcap(path, header, records):
    with open(path, "wb") as f:
        f.write(header)
        for sec, frac, frame in records:
            f.write(struct.pack("<IIII", sec, frac, len(frame), len(frame)))
            f.write(frame)


def varint(data, at):
    first = data[at]
    n = 1 << (first >> 6)
    v = first & 0x3F
    for k in range(1, n):
        v = (v << 8) | data[at + k]
    return v, at + n


def expand_label(hash_cls, secret, label, length):
    full = b"tls13 " + label
    info = struct.pack(">H", length) + bytes([len(full)]) + full + b"\x00"
    return HKDFExpand(hash_cls(), length, info).derive(secret)


class Keys:
    def __init__(self, secret, suite):
        name, hash_cls, key_len = suite
        self.name = name
        self.key = expand_label(hash_cls, secret, b"quic key", key_len)
        self.iv = expand_label(hash_cls, secret, b"quic iv", 12)
        self.hp = expand_label(hash_cls, secret, b"quic hp", key_len)

    def mask(self, sample):
        if self.name == "chacha":
            cipher = Cipher(algorithms.ChaCha20(self.hp, sample[:4] + sample[4:16]), mode=None)
            return cipher.encryptor().update(b"\x00" * 5)
        enc = Cipher(algorithms.AES(self.hp), modes.ECB()).encryptor()
        return enc.update(sample) + enc.finalize()

    def aead(self):
        return ChaCha20Poly1305(self.key) if self.name == "chacha" else AESGCM(self.key)

    def nonce(self, pn):
        return bytes(a ^ b for a, b in zip(self.iv, pn.to_bytes(12, "big")))


SUITES = [("aes128", hashes.SHA256, 16), ("aes256", hashes.SHA384, 32), ("chacha", hashes.SHA256, 32)]


def udp_payload(frame):
    """(offset of the UDP payload, source port, destination port) of an Ethernet/IPv4/UDP frame,
    or None."""
    if len(frame) < 42 or frame[12:14] != b"\x08\x00" or frame[23] != 17:
        return None
    ihl = (frame[14] & 0x0F) * 4
    udp = 14 + ihl
    sport, dport = struct.unpack(">HH", frame[udp:udp + 4])
    return udp + 8, sport, dport


def with_payload(frame, payload):
    """The frame with a new UDP payload: IPv4 total length and header checksum made again, the
    UDP length set and its checksum left out (0)."""
    ihl = (frame[14] & 0x0F) * 4
    ip = bytearray(frame[14:14 + ihl])
    struct.pack_into(">H", ip, 2, ihl + 8 + len(payload))
    struct.pack_into(">H", ip, 10, 0)
    total = sum(struct.unpack(">%dH" % (ihl // 2), bytes(ip)))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    struct.pack_into(">H", ip, 10, ~total & 0xFFFF)
    udp = bytearray(frame[14 + ihl:14 + ihl + 8])
    struct.pack_into(">H", udp, 4, 8 + len(payload))
    struct.pack_into(">H", udp, 6, 0)
    return frame[:14] + bytes(ip) + bytes(udp) + payload


def frames_of(payload):
    """The frames of a decrypted packet payload: (type, start, end, stream id, offset, data) with
    the last three for STREAM frames only (None otherwise)."""
    out, at = [], 0
    while at < len(payload):
        start = at
        t, at = varint(payload, at)
        sid = off = data = None
        if t == 0x00 or t == 0x01 or t == 0x1E:
            pass
        elif t in (0x02, 0x03):
            _, at = varint(payload, at)
            _, at = varint(payload, at)
            count, at = varint(payload, at)
            _, at = varint(payload, at)
            for _ in range(count):
                _, at = varint(payload, at)
                _, at = varint(payload, at)
            if t == 0x03:
                for _ in range(3):
                    _, at = varint(payload, at)
        elif t == 0x04:
            for _ in range(3):
                _, at = varint(payload, at)
        elif t == 0x05:
            for _ in range(2):
                _, at = varint(payload, at)
        elif t == 0x06:
            _, at = varint(payload, at)
            n, at = varint(payload, at)
            at += n
        elif t == 0x07:
            n, at = varint(payload, at)
            at += n
        elif 0x08 <= t <= 0x0F:
            sid, at = varint(payload, at)
            off = 0
            if t & 0x04:
                off, at = varint(payload, at)
            if t & 0x02:
                n, at = varint(payload, at)
            else:
                n = len(payload) - at
            data = payload[at:at + n]
            at += n
        elif t in (0x10, 0x12, 0x13, 0x14, 0x16, 0x17, 0x19):
            _, at = varint(payload, at)
        elif t in (0x11, 0x15):
            for _ in range(2):
                _, at = varint(payload, at)
        elif t == 0x18:
            for _ in range(2):
                _, at = varint(payload, at)
            n = payload[at]
            at += 1 + n + 16
        elif t in (0x1A, 0x1B):
            at += 8
        elif t in (0x1C, 0x1D):
            _, at = varint(payload, at)
            if t == 0x1C:
                _, at = varint(payload, at)
            n, at = varint(payload, at)
            at += n
        elif t in (0x30, 0x31):
            if t == 0x31:
                n, at = varint(payload, at)
            else:
                n = len(payload) - at
            at += n
        else:
            raise ValueError("frame type 0x%x is not known here" % t)
        out.append((t, start, at, sid, off, data))
    return out


def decode_pn(largest, truncated, bits):
    """RFC 9000 appendix A.3."""
    expected = largest + 1
    win = 1 << bits
    hwin = win // 2
    candidate = (expected & ~(win - 1)) | truncated
    if candidate <= expected - hwin and candidate < (1 << 62) - win:
        return candidate + win
    if candidate > expected + hwin and candidate >= win:
        return candidate - win
    return candidate


class Packet:
    """A short-header packet opened: its header (unprotected), packet number and payload."""

    def __init__(self, first, dcid, pn, pn_len, payload):
        self.first, self.dcid, self.pn, self.pn_len, self.payload = first, dcid, pn, pn_len, payload

    def seal(self, keys):
        header = bytes([self.first]) + self.dcid + (self.pn & ((1 << (8 * self.pn_len)) - 1)).to_bytes(
            self.pn_len, "big")
        sealed = keys.aead().encrypt(keys.nonce(self.pn), self.payload, header)
        pn_at = 1 + len(self.dcid)
        sample = sealed[4 - self.pn_len:4 - self.pn_len + 16]
        mask = keys.mask(sample)
        out = bytearray(header + sealed)
        out[0] ^= mask[0] & 0x1F
        for k in range(self.pn_len):
            out[pn_at + k] ^= mask[1 + k]
        return bytes(out)


def short_start(datagram):
    """Where the short-header packet of a datagram starts, after the long-header packets coalesced
    before it (RFC 9000 section 12.2); None without one."""
    at = 0
    while at < len(datagram) and datagram[at] & 0x80:
        kind = (datagram[at] >> 4) & 0x03
        dcid_len = datagram[at + 5]
        p = at + 6 + dcid_len
        p += 1 + datagram[p]
        if kind == 0:
            n, p = varint(datagram, p)
            p += n
        elif kind == 3:
            return None
        n, p = varint(datagram, p)
        at = p + n
    return at if at < len(datagram) else None


def open_short(datagram, dcid_len, keys, largest):
    """The packet of a datagram of one short-header packet, or None when it does not open."""
    if not datagram or datagram[0] & 0x80:
        return None
    pn_at = 1 + dcid_len
    sample = datagram[pn_at + 4:pn_at + 20]
    if len(sample) < 16:
        return None
    mask = keys.mask(sample)
    first = datagram[0] ^ (mask[0] & 0x1F)
    pn_len = (first & 0x03) + 1
    truncated = int.from_bytes(bytes(datagram[pn_at + k] ^ mask[1 + k] for k in range(pn_len)), "big")
    pn = decode_pn(largest, truncated, 8 * pn_len)
    header = bytes([first]) + datagram[1:pn_at] + truncated.to_bytes(pn_len, "big")
    try:
        payload = keys.aead().decrypt(keys.nonce(pn), datagram[pn_at + pn_len:], header)
    except InvalidTag:
        return None
    return Packet(first, datagram[1:pn_at], pn, pn_len, payload)


def secrets(keys_path):
    found = {}
    with open(keys_path) as f:
        for line in f:
            words = line.split()
            if len(words) == 3:
                found[words[0]] = bytes.fromhex(words[2])
    return found


def cid_lengths(records, server_port):
    """(length of the ids the server's short packets carry, the client's) from the first Initial
    packet of each side: its source connection id is what the other side sends to."""
    client_scid = server_scid = None
    for _, _, frame in records:
        udp = udp_payload(frame)
        if not udp:
            continue
        at, sport, _ = udp
        d = frame[at:]
        if not d or not d[0] & 0x80:
            continue
        dcid_len = d[5]
        scid_len = d[6 + dcid_len]
        if sport == server_port and server_scid is None:
            server_scid = scid_len
        elif sport != server_port and client_scid is None:
            client_scid = scid_len
    return client_scid, server_scid


def hold_encoder_stream(pcap, keys_path, server_port, out, deliver):
    header, records = read_pcap(pcap)
    to_client_len, _ = cid_lengths(records, server_port)
    secret = secrets(keys_path).get("SERVER_TRAFFIC_SECRET_0")
    if secret is None or to_client_len is None:
        raise ValueError("the capture or its key log lacks what the rewrite needs")
    keys = None
    largest = -1
    encoder_stream = None
    opened = {}
    starts = {}
    for index, (_, _, frame) in enumerate(records):
        udp = udp_payload(frame)
        if not udp or udp[1] != server_port:
            continue
        whole = frame[udp[0]:]
        start = short_start(whole)
        if start is None:
            continue
        starts[index] = start
        datagram = whole[start:]
        if keys is None:
            for suite in SUITES:
                trial = Keys(secret, suite)
                if open_short(datagram, to_client_len, trial, largest):
                    keys = trial
                    break
            if keys is None:
                raise ValueError("no cipher opens the server's first 1-RTT packet")
        packet = open_short(datagram, to_client_len, keys, largest)
        if packet is None:
            continue
        if packet.first & 0x04:
            raise ValueError("the server updated its keys: not rewritten")
        largest = max(largest, packet.pn)
        opened[index] = packet
        for t, _, _, sid, off, data in frames_of(packet.payload):
            # A server-initiated unidirectional stream whose first octet is 0x02.
            if sid is not None and sid % 4 == 3 and off == 0 and data[:1] == b"\x02":
                encoder_stream = sid
    # The packet that carries inserts and a request stream's HEADERS.
    source = moved = None
    for index in sorted(opened):
        frames = frames_of(opened[index].payload)
        inserts = [f for f in frames if f[3] == encoder_stream and f[4] > 0 and f[5]]
        headers = [f for f in frames if f[3] is not None and f[3] % 4 == 0 and f[4] == 0 and f[5][:1] == b"\x01"]
        if inserts and headers:
            source, moved, first_stream = index, inserts[0], headers[0][3]
            break
    if source is None:
        raise ValueError("no packet of the server carries both inserts and a HEADERS frame")
    packet = opened[source]
    _, start, end, _, _, _ = moved
    stream_frame = packet.payload[start:end]
    # The frames after it move up (PADDING in its place would take the rest of the packet).
    packet.payload = packet.payload[:start] + packet.payload[end:]
    frame = records[source][2]
    coalesced = frame[udp_payload(frame)[0]:][:starts[source]]
    records[source][2] = with_payload(frame, coalesced + packet.seal(keys))
    after = None
    if deliver:
        # After the server's next packet that starts another request stream (else its next one).
        later = [i for i in sorted(opened) if i > source]
        for i in later:
            if any(f[3] is not None and f[3] % 4 == 0 and f[3] != first_stream and f[4] == 0
                   for f in frames_of(opened[i].payload)):
                after = i
                break
        if after is None and later:
            after = later[0]
        if after is None:
            raise ValueError("no packet of the server follows the one rewritten")
        # A packet number of its own past every one the server used, written in four octets.
        alone = Packet(0x43 | (packet.first & 0x20), packet.dcid, largest + 1, 4, stream_frame + b"\x00" * 24)
        sec, frac, _ = records[after]
        records.insert(after + 1, [sec, frac + 1, with_payload(frame, alone.seal(keys))])
    write_pcap(out, header, records)
    return source + 1, (after + 2 if after is not None else 0)
