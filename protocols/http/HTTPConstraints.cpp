#include "protocols/http/HTTPConstraints.h"

#include "datatypes/datatypes.h"
#include "stack/provider/DecodingContext.h"
#include "stack/stack.h"
#include "transport/net/ValueAccess.h"

#include <cstring>
#include <vector>

namespace {

constexpr size_t kMaxFirstLine = 2000;
constexpr char kVersionPrefix[] = "HTTP/1.";
constexpr size_t kVersionPrefixLength = sizeof(kVersionPrefix) - 1;

} // namespace

CIsHTTP1_SDU* CIsHTTP1_SDU::Default()
{
    static CIsHTTP1_SDU instance;
    return &instance;
}

bool CIsHTTP1_SDU::IsHTTP1(const uint8_t* data, size_t size)
{
    size_t n = 0;
    while (n < size && data[n] != '\r' && data[n] != '\n' && data[n] != 0)
        ++n;
    while (n > 0 && data[n - 1] == ' ')
        --n;
    if (n == 0 || n > kMaxFirstLine || n < 9) return false;
    // Request line: " HTTP/1.0" or " HTTP/1.1" at its end.
    if (data[n - 9] == ' ' && std::memcmp(data + n - 8, kVersionPrefix, kVersionPrefixLength) == 0)
        return data[n - 1] == '0' || data[n - 1] == '1';
    // Status line: "HTTP/1.0 " or "HTTP/1.1 " at its start.
    return std::memcmp(data, kVersionPrefix, kVersionPrefixLength) == 0 && (data[7] == '0' || data[7] == '1') &&
           data[8] == ' ';
}

BOOL CIsHTTP1_SDU::Check(const CZuDV* val, DWORD) const
{
    if (val == nullptr) return FALSE;
    const CZuBitString* bits = CZuDVRef(val, 1).AsBitString();
    if (bits == nullptr) return FALSE;
    // The first line is short: only its octets (up to the limit and a little more) are read.
    const size_t size = std::min<size_t>(bits->GetLengthInBytes(), kMaxFirstLine + 2 + 1);
    if (size == 0) return FALSE;
    if (bits->GetBitOffset() % 8 == 0 && bits->GetData())
        return IsHTTP1(bits->GetData(), std::min<size_t>(size, bits->GetLengthInBits() / 8)) ? TRUE : FALSE;
    std::vector<uint8_t> octets(bits->GetLengthInBits() / 8 < size ? bits->GetLengthInBits() / 8 : size);
    for (size_t i = 0; i < octets.size(); ++i)
        octets[i] = static_cast<uint8_t>(bits->GetBits(static_cast<UINT>(i * 8), 8, 0));
    return IsHTTP1(octets.data(), octets.size()) ? TRUE : FALSE;
}

void CIsHTTP1_SDU::Describe(CZuFormattedList& out) const
{
    out.Add(CZuFormatted("contains 'HTTP/1' string"));
}

CQuicStreamFIN* CQuicStreamFIN::Default()
{
    static CQuicStreamFIN instance;
    return &instance;
}

BOOL CQuicStreamFIN::Check(const CZuDV*, DWORD) const
{
    const CZuDTD* stream =
        CZuDataTypeRef(static_cast<CZuDataTypeRegistry*>(nullptr)).Child("QUIC Frame").Child("STREAM").GetType();
    if (stream == nullptr) return FALSE;
    for (CZuPDUNode* n = GetCurrentPDUNode(); n != nullptr; n = n->GetParent()) {
        const CZuDV* v = n->GetValue();
        if (v == nullptr || v->GetDTD() != stream) continue;
        const CZuDV* fin = ZuMbr(v, "FIN");
        const CZuDVInteger* number = fin ? ZuAsIntegerDV(fin) : nullptr;
        return number && !number->IsUndefined() && number->GetVal() == 1 ? TRUE : FALSE;
    }
    return FALSE;
}

void CQuicStreamFIN::Describe(CZuFormattedList& out) const
{
    out.Add(CZuFormatted("QUIC stream is closed in this frame"));
}
