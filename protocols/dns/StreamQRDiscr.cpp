#include "protocols/dns/StreamQRDiscr.h"

namespace {

// The length prefix, then "ID" (two octets) and "QR" as the top bit of the next octet.
constexpr UINT kLengthBits = 16;
constexpr UINT kQRBit = kLengthBits + 16;
// The smallest whole message: the 12-octet header.
constexpr UINT kHeaderOctets = 12;
// A length shorter than this leaves "QR" out of the message.
constexpr UINT kLengthReachingQR = 3;

} // namespace

int32_t CDNSStreamQRKey::Index(const CZuBitString& bits)
{
    const UINT n = bits.GetLengthInBits();
    if (n < kQRBit + 8 || n % 8 != 0) return -1;
    const UINT length = static_cast<UINT>(bits.GetBits(0, kLengthBits, 0));
    if (length < kLengthReachingQR || kLengthBits + 8 * length > n) return -1;
    return static_cast<int32_t>(bits.GetBits(kQRBit, 1, 0) & 1);
}

CZuBitString CDNSStreamQRKey::Input(int32_t qr)
{
    BYTE message[2 + kHeaderOctets] = {0, static_cast<BYTE>(kHeaderOctets)};
    message[4] = static_cast<BYTE>(qr << 7);
    return CZuBitString(message, static_cast<int>(sizeof message));
}

std::unique_ptr<CZuTypeDiscr> ZuMakeDNSStreamQRDiscr()
{
    return std::make_unique<CDNSStreamQRDiscr>(CZuValPath("QR"), static_cast<int32_t>(kQRBit), CArrayEx<CZuValPath>(),
                                               CArrayEx<int64_t>(), nullptr, 0, CArrayEx<int64_t>());
}
