#!/usr/bin/python3
# Builds QUIC version 1 Initial packets protected per RFC 9001 section 5 with python3-cryptography
# and writes them as UDP datagrams into a pcap file for tshark.
# Usage: quic_initial.py PCAP DCID_HEX PN [PN ...]  -> one line per packet: packet hex, pn, payload hex
import struct
import sys

from cryptography.hazmat.primitives import hashes, hmac
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM

SALT_V1 = bytes.fromhex("38762cf7f55934b34d179ae6a4c80cadccbb7f0a")


def hmac256(key, data):
    h = hmac.HMAC(key, hashes.SHA256())
    h.update(data)
    return h.finalize()


def expand_label(secret, label, length):
    full = b"tls13 " + label
    info = struct.pack(">HB", length, len(full)) + full + b"\x00"
    out, t, i = b"", b"", 1
    while len(out) < length:
        t = hmac256(secret, t + info + bytes([i]))
        out += t
        i += 1
    return out[:length]


def protect(dcid, pn, payload):
    secret = expand_label(hmac256(SALT_V1, dcid), b"client in", 32)
    key = expand_label(secret, b"quic key", 16)
    iv = expand_label(secret, b"quic iv", 12)
    hp = expand_label(secret, b"quic hp", 16)
    header = bytes([0xC3]) + struct.pack(">I", 1) + bytes([len(dcid)]) + dcid + b"\x00\x00"
    header += struct.pack(">H", 0x4000 | (4 + len(payload) + 16))
    pn_off = len(header)
    header += struct.pack(">I", pn)
    nonce = bytes(a ^ b for a, b in zip(iv, b"\x00" * 4 + struct.pack(">Q", pn)))
    pkt = bytearray(header + AESGCM(key).encrypt(nonce, payload, header))
    enc = Cipher(algorithms.AES(hp), modes.ECB()).encryptor()
    mask = enc.update(bytes(pkt[pn_off + 4:pn_off + 20])) + enc.finalize()
    pkt[0] ^= mask[0] & 0x0F
    for i in range(4):
        pkt[pn_off + i] ^= mask[1 + i]
    return bytes(pkt)


def udp_frame(payload):
    udp = struct.pack(">HHHH", 50000, 443, 8 + len(payload), 0) + payload
    ip = struct.pack(">BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), 0, 0x4000, 64, 17, 0,
                     bytes([127, 0, 0, 1]), bytes([127, 0, 0, 2]))
    return b"\x00" * 12 + b"\x08\x00" + ip + udp


def main():
    path, dcid, pns = sys.argv[1], bytes.fromhex(sys.argv[2]), [int(x) for x in sys.argv[3:]]
    with open(path, "wb") as f:
        f.write(struct.pack("<IHHiIII", 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
        for pn in pns:
            crypto = b"\x01\x00\x00\x10" + bytes(range(16))  # a handshake-message-shaped blob
            payload = b"\x06\x00" + struct.pack(">H", 0x4000 | len(crypto)) + crypto
            payload += b"\x00" * (1162 - len(payload))
            pkt = protect(dcid, pn, payload)
            frame = udp_frame(pkt)
            f.write(struct.pack("<IIII", 0, 0, len(frame), len(frame)) + frame)
            print(pkt.hex(), pn, payload.hex())


main()
