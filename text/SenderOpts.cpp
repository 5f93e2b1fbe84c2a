// The generic encoding of the text sender options: the element texts in key order, then the
// fields that a kind adds.
#include "datatypes/encoding/GenericItems.h"
#include "text/ScalarKinds.h"

namespace {

constexpr uint64_t kMaxSenderOptsCount = 0x10000;

} // namespace

uint64_t ZuReadSenderOptsCount(const CZuBitString& bits, int32_t& pos, int32_t version, uint64_t bitsPerItem)
{
    const uint64_t c = ZuReadGenericLenOfVersion(bits, pos, version);
    ZuCheckGenericCount(bits, pos, c, bitsPerItem);
    return c;
}

void CZuTextType::CXSenderOpts::EncodeGeneric(CZuBitString& bits) const
{
    const auto count = static_cast<uint64_t>(m_elemTexts.size());
    if (count > kMaxSenderOptsCount)
        ZuTrace("WARNING: CXSenderOpts::EncodeGeneric(), TextMbrEncodings.GetCount()=%d", static_cast<int32_t>(count));
    ZuWriteGenericLen(bits, count);
    // The map is ordered by element index, then occurrence (signed).
    for (const auto& [key, text] : m_elemTexts) {
        ZuWriteGenericSignedLen(bits, key.nElem);
        ZuWriteGenericSignedLen(bits, key.nOccurrence);
        const int32_t n = text.GetLength();
        if (n > static_cast<int32_t>(kMaxSenderOptsCount))
            ZuTrace("WARNING: CXSenderOpts::EncodeGeneric(), cs->GetSize()=%d > 0x10000", n);
        ZuWriteGenericLen(bits, static_cast<uint64_t>(n));
        for (int32_t i = 0; i < n; ++i)
            ZuWriteGenericLen(bits, static_cast<uint64_t>(static_cast<uint32_t>(text.GetAt(i))));
    }
}

void CZuTextType::CXSenderOpts::DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t version)
{
    m_elemTexts.clear();
    const bool v1 = version == 1;
    uint64_t c = v1 ? ZuReadGenericNum(bits, pos, 32) : ZuReadGenericLen(bits, pos);
    if (c > kMaxSenderOptsCount) {
        ZuTrace("WARNING: CZuTextType::CXSenderOpts::DecodeGeneric(), c=%d", static_cast<int32_t>(c));
        c = kMaxSenderOptsCount;
    }
    // An entry holds at least its key and its character count.
    ZuCheckGenericCount(bits, pos, c, v1 ? 160 : 48);
    for (uint64_t k = 0; k < c; ++k) {
        CTxtMbrEncKey key;
        key.nElem = static_cast<int32_t>(v1 ? ZuReadGenericNum(bits, pos, 64) : ZuReadGenericLen(bits, pos));
        key.nOccurrence = static_cast<int32_t>(v1 ? ZuReadGenericNum(bits, pos, 64) : ZuReadGenericLen(bits, pos));
        uint64_t n = v1 ? ZuReadGenericNum(bits, pos, 32) : ZuReadGenericLen(bits, pos);
        if (n > kMaxSenderOptsCount) {
            ZuTrace("WARNING: CZuTextType::CXSenderOpts::DecodeGeneric(), csSize=%d", static_cast<int32_t>(n));
            n = kMaxSenderOptsCount;
        }
        ZuCheckGenericCount(bits, pos, n, v1 ? 32 : 16);
        CZuCharString text;
        for (uint64_t i = 0; i < n; ++i) {
            const uint64_t code = v1 ? ZuReadGenericNum(bits, pos, 32) : ZuReadGenericLen(bits, pos);
            text.AppendChar(static_cast<int32_t>(code));
        }
        m_elemTexts[key] = std::move(text);
    }
    if (m_elemTexts.size() != c)
        ZuTrace("WARNING: CZuTextType::CXSenderOpts::DecodeGeneric(), TextMbrEncodings.GetCount()(=%d) != c(=%d), "
                "broken sender opts encoding",
                static_cast<int32_t>(m_elemTexts.size()), static_cast<int32_t>(c));
}

void CZuTextTypeInteger::CXSenderOpts::EncodeGeneric(CZuBitString& bits) const
{
    CZuTextType::CXSenderOpts::EncodeGeneric(bits);
    ZuWriteGenericBool(bits, m_nLeadingZeros != 0);
    ZuWriteGenericBool(bits, m_nNegativeZero != 0);
}

void CZuTextTypeInteger::CXSenderOpts::DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t version)
{
    CZuTextType::CXSenderOpts::DecodeGeneric(bits, pos, version);
    m_nLeadingZeros = ZuReadGenericBool(bits, pos);
    m_nNegativeZero = ZuReadGenericBool(bits, pos);
}
