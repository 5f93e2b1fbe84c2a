// The query-or-response decision of DNS messages over a stream (RFC 7766: each message follows
// its two-octet length). The stream forms' decode reads "Length", then "ID" and "QR" from the
// first bit after them, and nothing decoded after "QR" writes it again: where the data holds the
// whole message its length gives (a length that covers "QR" at least), the answer is the full
// decode's answer on the smallest whole message with the same "QR" bit, worked out once for
// each of the two bits. Data that the length does not cover and a length too short to reach
// "QR" go to the full decode.
#pragma once

#include "protocols/ip/PrecomputedDiscr.h"

struct CDNSStreamQRKey
{
    static constexpr size_t kCount = 2;
    // The "QR" bit of data that holds its whole message; -1 for other data.
    static int32_t Index(const CZuBitString& bits);
    // The 12-octet header with every count zero behind its length, with that "QR" bit.
    static CZuBitString Input(int32_t qr);
};

using CDNSStreamQRDiscr = CZuPrecomputedDiscr<CZuTypeDiscrBySubval, CDNSStreamQRKey>;

// The discriminator on "QR" behind the length (bit 32).
std::unique_ptr<CZuTypeDiscr> ZuMakeDNSStreamQRDiscr();
