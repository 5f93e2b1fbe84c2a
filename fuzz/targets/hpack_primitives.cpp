// HPACK primitives on arbitrary octets. Octet 0 picks the prefix width N (1 to 8, and 0 or 9 to
// reach the width check); the rest is read as a prefix integer, a string literal, a bare Huffman
// string, and through the two field types at the positions they accept. Whatever decodes must
// encode again and decode to the same result (decode-encode-decode is stable); the primitives
// never write past their buffers.
#include "protocols/http/HPACKFieldTypes.h"
#include "protocols/http/HPACKPrimitives.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

void Integer(const uint8_t* in, size_t n, int32_t prefix)
{
    uint64_t used = 0, v = 0;
    if (hpack_decode_int(in, n, &used, prefix, &v) != HPACK_OK) return;
    Check(used >= 1 && used <= n);
    uint8_t out[16] = {0};
    uint64_t written = 0;
    Check(hpack_encode_int(v, prefix, out, sizeof out, &written) == HPACK_OK);
    uint64_t again = 0, used2 = 0;
    Check(hpack_decode_int(out, written, &used2, prefix, &again) == HPACK_OK);
    Check(again == v && used2 == written && written <= used);
}

void Literal(const uint8_t* in, size_t n, int32_t prefix)
{
    if (prefix > 7) return;
    std::vector<uint8_t> text(2 * n + 2);
    uint64_t used = 0, plen = 0, len = 0;
    uint32_t h = 0;
    if (hpack_decode_str(in, n, &used, &plen, text.data(), text.size(), &len, &h, prefix) != HPACK_OK) return;
    Check(used <= n && len <= text.size());
    const int32_t choice = h ? 1 : 0;
    std::vector<uint8_t> out(2 * len + 12, 0);
    uint64_t written = 0;
    Check(hpack_encode_str(text.data(), len, nullptr, out.data(), out.size(), &written, &choice, prefix) == HPACK_OK);
    std::vector<uint8_t> back(2 * written + 2);
    uint64_t used2 = 0, len2 = 0;
    Check(hpack_decode_str(out.data(), written, &used2, nullptr, back.data(), back.size(), &len2, nullptr, prefix) ==
          HPACK_OK);
    Check(len2 == len && used2 == written);
    for (uint64_t i = 0; i < len; ++i)
        Check(back[i] == text[i]);
}

void Huffman(const uint8_t* in, size_t n)
{
    uint64_t used = 0, len = 0;
    std::vector<uint8_t> text(2 * n + 1);
    if (hpack_huffman_decode(in, n, &used, text.data(), text.size(), &len) != HPACK_OK) return;
    std::vector<uint8_t> out(4 * len + 1);
    uint64_t written = 0;
    Check(hpack_huffman_encode(text.data(), len, nullptr, out.data(), out.size(), &written) == HPACK_OK);
    // A decodable string encodes to at most its own length (its padding was at most 7 bits).
    Check(written <= n);
}

void FieldTypes(const uint8_t* in, size_t n, int32_t prefix)
{
    CZuBitString bits;
    for (size_t i = 0; i < n; ++i)
        bits.AppendBits(in[i], 8, 0);
    if (prefix >= 1 && prefix <= 7) {
        CHPACKCharStr str(prefix);
        auto v = str.CreateDV(0, nullptr, -1);
        int32_t pos = 7 - prefix;
        try {
            str.DecodeValSpecific(v.get(), bits, pos, ZU_HPACK_KEEP_FORM);
            Check(pos % 8 == 0 && pos > 0);
            CZuBitString again;
            again.AppendBits(0, static_cast<UINT>(7 - prefix), 0);
            str.EncodeValSpecific(v.get(), again, ZU_HPACK_KEEP_FORM);
            auto w = str.CreateDV(0, nullptr, -1);
            int32_t p2 = 7 - prefix;
            str.DecodeValSpecific(w.get(), again, p2, ZU_HPACK_KEEP_FORM);
            Check(w->IsEqualTo(v.get(), 0));
        } catch (const CException&) {
        }
    }
    if (prefix >= 1 && prefix <= 8) {
        CHPACKInteger integer(prefix, FALSE, TRUE);
        auto v = integer.CreateDV(0, nullptr, -1);
        int32_t pos = 8 - prefix;
        try {
            integer.DecodeValSpecific(v.get(), bits, pos, 0);
            Check(pos % 8 == 0);
        } catch (const CException&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const int32_t prefix = data[0] % 10;
    const uint8_t* in = data + 1;
    const size_t n = size - 1;
    Integer(in, n, prefix);
    Literal(in, n, prefix);
    Huffman(in, n);
    FieldTypes(in, n, prefix);
    return 0;
}
