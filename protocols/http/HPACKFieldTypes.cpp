#include "protocols/http/HPACKFieldTypes.h"

#include "fieldtypes/http2/HPACKPrefixInt.h"
#include "fieldtypes/wrappers/StructKinds.h"
#include "foundation/bits/BitOctStrException.h"
#include "protocols/http/HPACKPrimitives.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The whole octets of the data from octet index first on.
uint64_t OctetsFrom(const CZuBitString& bits, uint64_t first)
{
    const uint64_t whole = bits.GetLengthInBits() / 8;
    return whole > first ? whole - first : 0;
}

// Room for a string literal's decoded octets: on the stack up to 256, else on the heap.
struct CLiteralRoom
{
    uint8_t small[256];
    std::vector<uint8_t> large;
    uint8_t* For(uint64_t capacity)
    {
        if (capacity <= sizeof small) return small;
        large.resize(capacity);
        return large.data();
    }
};

// The coding that the options choose for a string literal (null: the shorter).
const int32_t* LiteralChoice(DWORD options)
{
    static const int32_t raw = 0, huffman = 1;
    if (!(options & ZU_HPACK_CODING_CHOSEN)) return nullptr;
    return (options & ZU_HPACK_CODING_HUFFMAN) ? &huffman : &raw;
}

// Appends the octets from the bit offset of the first one on (offset 8 - count of its low bits).
void AppendFrom(CZuBitString& bits, const uint8_t* octets, uint64_t count, uint32_t firstBits)
{
    fieldtypes::AppendHPACKOctets(bits, octets, count, firstBits);
}

} // namespace

// Integer.

CHPACKInteger::CHPACKInteger(int32_t prefix, BOOL confined, BOOL isUnsigned)
    : CZuDTDInteger(confined, 64, isUnsigned, 0), m_nPrefix(prefix)
{
}

uint64_t CHPACKInteger::DecodePrefixedInt(const CZuDV* val, int32_t prefix, const CZuBitString& bits, int32_t& pos,
                                          DWORD)
{
    const uint64_t octet = static_cast<uint64_t>(pos) / 8;
    const uint64_t have = bits.GetLengthInBits();
    if (have < (octet + 1) * 8)
        throw CZuExceptionBitOctStr(CZuExceptionBitOctStr::insufficientBits, static_cast<int64_t>((octet + 1) * 8),
                                    static_cast<int64_t>(have));
    uint64_t consumed = 0, value = 0;
    const int32_t rc = hpack_decode_int(bits.GetData() + octet, OctetsFrom(bits, octet), &consumed, prefix, &value);
    if (rc != HPACK_OK) throw CZuExceptionDV(val, ZuErr::genericEncoding, "failed to decode huffman-encoded integer");
    pos += prefix + 8 * static_cast<int32_t>(consumed - 1);
    return value;
}

void CHPACKInteger::EncodePrefixedInt(const CZuDV* val, uint64_t value, int32_t prefix, CZuBitString& bits)
{
    uint8_t scratch[9] = {0};
    uint64_t written = 0;
    if (hpack_encode_int(value, prefix, scratch, sizeof scratch, &written) != HPACK_OK) {
        CString text;
        text.Format("failed to encode HPACK integer %llu with a %d-bit prefix", static_cast<unsigned long long>(value),
                    prefix);
        throw CZuExceptionDV(val, ZuErr::genericEncoding, static_cast<const char*>(text));
    }
    AppendFrom(bits, scratch, written, static_cast<uint32_t>(prefix));
}

void CHPACKInteger::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    const int32_t start = pos;
    const uint64_t v = DecodePrefixedInt(val, m_nPrefix, bits, pos, opts);
    // An integer value holds at most 2^63 - 1 (the largest unsigned 64-bit value of the value
    // model): a larger one exceeds what this decoder can take, a decoding error (RFC 7541 section
    // 5.1, RFC 9204 section 4.1.1), never a negative number.
    if (v > static_cast<uint64_t>(INT64_MAX)) {
        pos = start;
        CString text;
        text.Format("HPACK integer %llu beyond the largest value %lld", static_cast<unsigned long long>(v),
                    static_cast<long long>(INT64_MAX));
        throw CZuExceptionDV(val, ZuErr::genericEncoding, static_cast<const char*>(text));
    }
    static_cast<CZuDVInteger*>(val)->SetVal(static_cast<int64_t>(v));
}

void CHPACKInteger::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD) const
{
    EncodePrefixedInt(val, static_cast<uint64_t>(static_cast<const CZuDVInteger*>(val)->GetVal()), m_nPrefix, bits);
}

std::unique_ptr<CZuDTD> CHPACKInteger::Clone(BOOL deep) const
{
    return fieldtypes::CloneDTD(*this, deep);
}

// String literal.

CHPACKCharStr::CHPACKCharStr(int32_t prefix) : CZuDTDCharStr(8, FALSE, 0, FALSE), m_nPrefix(prefix) {}

CHPACKCharStr* CHPACKCharStr::Default()
{
    static CHPACKCharStr s_shared(7);
    return &s_shared;
}

void CHPACKCharStr::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    auto* sv = static_cast<CZuDVCharStr*>(val);
    sv->SetChars(CZuCharString());
    const int32_t n = m_nPrefix;
    if (pos < 0 || pos % 8 != 7 - n) {
        ZuTrace("WARNING: CHPACKCharStr::DecodeValSpecific(), pos=%d", pos);
        CString text;
        text.Format("HPACK string literal at bit %d of an octet, expected at bit %d", pos < 0 ? pos : pos % 8, 7 - n);
        throw CZuExceptionDV(val, ZuErr::genericEncoding, static_cast<const char*>(text));
    }
    const uint64_t have = bits.GetLengthInBits();
    if (have < static_cast<uint64_t>(pos) + 8)
        throw CZuExceptionBitOctStr(CZuExceptionBitOctStr::insufficientBits, static_cast<int64_t>(pos) + 8,
                                    static_cast<int64_t>(have));
    const int32_t start = pos - (7 - n);
    const uint64_t first = static_cast<uint64_t>(start) / 8;
    const uint8_t* in = bits.GetData() + first;
    const uint64_t left = OctetsFrom(bits, first);
    auto fail = [&](int32_t rc) {
        ZuTrace("WARNING: hpack_decode_str()=%d", rc);
        throw CZuExceptionDV(val, ZuErr::genericEncoding, "failed to decode huffman-encoded string");
    };
    // The scratch is sized from the literal's own length, checked against the octets that
    // remain: a Huffman code is at least five bits, so L octets give at most ceil(8L/5) octets.
    uint64_t prefixLen = 0, length = 0;
    int32_t rc = hpack_decode_int(in, left, &prefixLen, n, &length);
    if (rc == HPACK_OK && length > left - prefixLen) rc = HPACK_NO_ROOM;
    if (rc != HPACK_OK) {
        pos = start + 8 * static_cast<int32_t>(prefixLen);
        fail(rc);
    }
    const bool huffman = (in[0] & (0x80u >> (7 - n))) != 0;
    const uint64_t capacity = huffman ? (8 * length + 4) / 5 + 1 : length;
    CLiteralRoom room;
    uint8_t* out = room.For(capacity);
    uint64_t consumed = 0, decoded = 0;
    uint32_t h = 0;
    rc = hpack_decode_str(in, prefixLen + length, &consumed, &prefixLen, out, capacity, &decoded, &h, n);
    pos = start + 8 * static_cast<int32_t>(consumed);
    if (rc != HPACK_OK) fail(rc);
    sv->SetChars(CZuCharString(CString(reinterpret_cast<const char*>(out), static_cast<int>(decoded))));
    if (opts & ZU_HPACK_KEEP_FORM) {
        DWORD flags = (val->GetSenderFlags() << 4) | ZU_HPACK_CODING_CHOSEN;
        flags = h ? (flags | ZU_HPACK_CODING_HUFFMAN) : (flags & ~ZU_HPACK_CODING_HUFFMAN);
        val->SetOptFlags(flags);
    }
    val->SetEncPos(CZuDV::EncPos(start + 8 * static_cast<int32_t>(prefixLen), pos - 1));
}

bool CHPACKCharStr::ReadText(const CZuBitString& bits, int32_t pos, CString& out) const
{
    // The steps of DecodeValSpecific, each failure answered instead of raised.
    const int32_t n = m_nPrefix;
    if (pos < 0 || pos % 8 != 7 - n) return false;
    if (bits.GetLengthInBits() < static_cast<uint64_t>(pos) + 8) return false;
    const int32_t start = pos - (7 - n);
    const uint64_t first = static_cast<uint64_t>(start) / 8;
    const uint8_t* in = bits.GetData() + first;
    const uint64_t left = OctetsFrom(bits, first);
    uint64_t prefixLen = 0, length = 0;
    if (hpack_decode_int(in, left, &prefixLen, n, &length) != HPACK_OK || length > left - prefixLen) return false;
    const bool huffman = (in[0] & (0x80u >> (7 - n))) != 0;
    const uint64_t capacity = huffman ? (8 * length + 4) / 5 + 1 : length;
    CLiteralRoom room;
    uint8_t* text = room.For(capacity);
    uint64_t consumed = 0, decoded = 0;
    uint32_t h = 0;
    if (hpack_decode_str(in, prefixLen + length, &consumed, &prefixLen, text, capacity, &decoded, &h, n) != HPACK_OK)
        return false;
    // The characters as the value holds them: a narrow character string keeps the octets as they
    // are, so they are the text (written into out's own buffer).
    out.str().assign(reinterpret_cast<const char*>(text), static_cast<size_t>(decoded));
    return true;
}

void CHPACKCharStr::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    const DWORD options = (opts & ZU_HPACK_KEEP_FORM) ? (val->GetSenderFlags() << 4) : (opts & 0xFF0);
    EncodeChars(val, static_cast<const CZuDVCharStr*>(val)->GetChars(), options, bits);
}

void CHPACKCharStr::EncodeChars(const CZuDV* val, const CZuCharString& chars, DWORD options, CZuBitString& bits) const
{
    const uint64_t length = static_cast<uint64_t>(chars.GetLength());
    // The narrow text is coded in place; codes (the wide form) are taken octet by octet.
    std::vector<uint8_t> wide;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(chars.GetNarrowData());
    if (in == nullptr) {
        wide.resize(length);
        for (uint64_t i = 0; i < length; ++i)
            wide[i] = static_cast<uint8_t>(chars.GetAt(static_cast<int32_t>(i)));
        in = wide.data();
    }
    // Room for the length integer and the longer of the two codings (a Huffman coding that was
    // kept from a received value may be longer than the text). A code takes at most 30 bits, so
    // four octets a character bound it without a pass over the text; a long text is measured.
    uint8_t small[512];
    const uint64_t room =
        11 + (11 + 4 * length <= sizeof small ? 4 * length : std::max(length, hpack_huffman_length(in, length)));
    std::vector<uint8_t> large;
    uint8_t* scratch = small;
    if (room > sizeof small) {
        large.resize(room);
        scratch = large.data();
    }
    scratch[0] = 0;
    uint64_t written = 0;
    const int32_t rc =
        hpack_encode_str(in, length, nullptr, scratch, room, &written, LiteralChoice(options), m_nPrefix);
    if (rc != HPACK_OK) {
        ZuTrace("WARNING: hpack_encode_str()=%d", rc);
        throw CZuExceptionDV(val, ZuErr::genericEncoding, "failed to encode HPACK string literal");
    }
    AppendFrom(bits, scratch, written, static_cast<uint32_t>(m_nPrefix) + 1);
}

int64_t CHPACKCharStr::CodeOctets(int32_t prefix, const uint8_t* in, uint64_t length, DWORD options, uint8_t* to,
                                  uint64_t room)
{
    if (room < 11 + 4 * length) return -2;
    to[0] = 0;
    uint64_t written = 0;
    const int32_t rc = hpack_encode_str(in, length, nullptr, to, room, &written, LiteralChoice(options), prefix);
    if (rc != HPACK_OK) {
        ZuTrace("WARNING: hpack_encode_str()=%d", rc);
        return -1;
    }
    return static_cast<int64_t>(written);
}

std::unique_ptr<CZuDTD> CHPACKCharStr::Clone(BOOL deep) const
{
    return fieldtypes::CloneDTD(*this, deep);
}
