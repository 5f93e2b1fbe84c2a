// Compressed octets as peers send them: octet 0 picks the format (0 zlib, 1 gzip, 2 Brotli, 3 zlib
// fed in blocks of octet 1 plus one octets); the rest is the stream. Decompression must stay within
// the one output limit and fail cleanly; what decompressed is compressed again and must
// decompress to the same octets.
#include "fieldtypes/compression/Compression.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Round trips are checked for outputs up to this size, which keeps each run short.
constexpr UINT kRoundTripLimit = 1u << 20;

void Check(bool ok)
{
    if (!ok) std::abort();
}

void RoundTrip(int format, const CZuOctetString& plain)
{
    if (plain.GetLengthInBits() / 8 > kRoundTripLimit) return;
    const CZuBitString bits(reinterpret_cast<const char*>(plain.GetData()),
                            static_cast<int>(plain.GetLengthInBits() / 8));
    CZuOctetString packed, again;
    if (format == 2) {
        Check(BrotliCompress(bits, packed, 16));
        Check(BrotliDecompress(CZuBitString(reinterpret_cast<const char*>(packed.GetData()),
                                            static_cast<int>(packed.GetLengthInBits() / 8)),
                               again, nullptr));
    } else {
        const BOOL gzip = format == 1;
        Check(ZlibCompress(gzip, bits, packed, nullptr, nullptr, 0, 3, 0));
        Check(ZlibDecompress(gzip,
                             CZuBitString(reinterpret_cast<const char*>(packed.GetData()),
                                          static_cast<int>(packed.GetLengthInBits() / 8)),
                             again, nullptr, nullptr));
    }
    Check(again.GetLengthInBits() / 8 == plain.GetLengthInBits() / 8);
    for (UINT i = 0; i < plain.GetLengthInBits() / 8; ++i)
        Check(again.GetData()[i] == plain.GetData()[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 65536) return 0;
    const int format = data[0] % 4;
    const char* stream = reinterpret_cast<const char*>(data + 2);
    const int n = static_cast<int>(size - 2);
    CZuOctetString out;
    if (format == 3) {
        // At most about a thousand blocks: each block costs a step of output storage.
        const int block = std::max(data[1] + 1, n / 1024 + 1);
        z_stream strm{};
        if (!ZlibDecompress_Begin(strm, FALSE, nullptr)) return 0;
        bool ok = true;
        for (int at = 0; ok && at < n; at += block)
            ok = ZlibDecompress_Block(strm, CZuBitString(stream + at, n - at < block ? n - at : block), out);
        (void)ZlibDecompress_End(strm, nullptr, nullptr, nullptr);
        Check(out.GetLengthInBits() / 8 <= ZU_MAX_DECOMPRESSED_OCTETS);
        return 0;
    }
    const CZuBitString in(stream, n);
    BOOL ok;
    if (format == 2) {
        BYTE window = 0;
        (void)fieldtypes::BrotliStreamWindowBits(data + 2, static_cast<size_t>(n));
        ok = BrotliDecompress(in, out, &window);
    } else {
        BYTE xfl = 0, os = 0;
        ok = ZlibDecompress(format == 1, in, out, &xfl, &os);
    }
    Check(out.GetLengthInBits() / 8 <= ZU_MAX_DECOMPRESSED_OCTETS);
    if (ok) RoundTrip(format, out);
    return 0;
}
