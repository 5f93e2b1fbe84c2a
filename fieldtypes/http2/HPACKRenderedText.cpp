#include "fieldtypes/http2/HPACKRenderedText.h"

#include "datatypes/encoding/ContextReads.h"
#include "datatypes/encoding/WireCoding.h"
#include "fieldtypes/http2/HTTP2Headers.h"

#include <typeinfo>

namespace fieldtypes {

namespace {

// The text flags that a text type's encoding entry passes on (its own Encode keeps these bits).
constexpr DWORD kTextFlagBits = 0x2FF0;
// The rendering of the unchanged value from which on its text is kept.
constexpr uint32_t kKeepAt = 2;

// A kept rendering. It is a wire cache whose start no bit string has, so that the general
// encoding never takes it for bits; while it is there, the general count for a wire cache stops.
class CRenderedText final : public CZuEncCacheBitStr
{
public:
    CRenderedText(DWORD opts, const CZuDTD* type, DWORD flags, DWORD sender, CZuCharString text)
        : CZuEncCacheBitStr(opts, -1), m_pType(type), m_dwFlags(flags), m_dwSender(sender), m_text(std::move(text))
    {
    }
    std::unique_ptr<CZuDV::CEncCache> Clone() const override { return std::make_unique<CRenderedText>(*this); }
    bool Fits(const CZuDV* val, DWORD flags) const
    {
        return m_pType == val->GetDTD() && m_dwFlags == flags && m_dwSender == val->GetSenderFlags();
    }
    const CZuCharString& Text() const { return m_text; }

private:
    const CZuDTD* m_pType;
    DWORD m_dwFlags;
    DWORD m_dwSender;
    CZuCharString m_text;
};

const CRenderedText* KeptText(const CZuDV::CEncCache* cache)
{
    return cache != nullptr && typeid(*cache) == typeid(CRenderedText) ? static_cast<const CRenderedText*>(cache)
                                                                       : nullptr;
}

} // namespace

bool EncodeHPACKTextValue(const CZuDV* val, CZuBitString& out, DWORD opts)
{
    opts = ZuNormalizeEncOpts(opts);
    const CHTTP2Services* services = ZuGetHTTP2Services();
    if (services == nullptr || (opts & ZU_ENC_METHOD_MASK) == ZU_ENC_GENERIC ||
        const_cast<CZuDTD*>(val->GetDTD())->AsTextType() == nullptr)
        return false;
    // Raw data of another kind replaces the whole value's encoding.
    if (const CZuDV* raw = val->GetRawData(); raw && const_cast<CZuDTD*>(raw->GetDTD())->AsTextType() == nullptr)
        return false;
    const DWORD top = opts >> 24;
    if (top == 0xFE) val->DropEncCache();
    const CZuDV::CEncCache* cache = val->GetEncCache();
    const CRenderedText* kept = KeptText(cache);
    if (cache != nullptr && kept == nullptr) return false;
    const DWORD flags = opts & kTextFlagBits;
    const UINT start = out.GetLengthInBits();
    if (!val->ClearPackedEncPos()) val->StoreEncPos(CZuDV::EncPos());
    if (kept != nullptr && kept->Fits(val, flags)) {
        if (!services->EncodeValueText(val, kept->Text(), out, flags)) return false;
    } else {
        const uint32_t reads = ZuGetEncodingContextReads();
        CZuCharString text;
        if (!services->RenderValueText(val, text, flags)) return false;
        if (!services->EncodeValueText(val, text, out, flags)) return false;
        // The text is kept from the second rendering of the unchanged value on (a value written
        // once keeps nothing); a kept text for other flags gives way at once.
        const uint32_t count = kept != nullptr ? kKeepAt : val->GetEncCount() + 1;
        if (ZuGetEncodingContextReads() != reads || top == 0xFE)
            val->DropEncCache();
        else if (count >= kKeepAt)
            val->SetEncCache(
                std::make_unique<CRenderedText>(opts, val->GetDTD(), flags, val->GetSenderFlags(), std::move(text)));
        else
            val->SetEncCount(count);
    }
    if (!val->HasEncPos()) {
        const auto first = static_cast<int32_t>(start);
        const auto last = static_cast<int32_t>(out.GetLengthInBits()) - 1;
        if (!val->StorePackedEncPos(first, last)) val->StoreEncPos(CZuDV::EncPos(first, last));
    }
    return true;
}

const CZuCharString* KeptHPACKText(const CZuDV* val, DWORD opts, bool& applies, DWORD& textFlags)
{
    opts = ZuNormalizeEncOpts(opts);
    applies = false;
    textFlags = opts & kTextFlagBits;
    if (ZuGetHTTP2Services() == nullptr || (opts & ZU_ENC_METHOD_MASK) == ZU_ENC_GENERIC ||
        const_cast<CZuDTD*>(val->GetDTD())->AsTextType() == nullptr)
        return nullptr;
    if (const CZuDV* raw = val->GetRawData(); raw && const_cast<CZuDTD*>(raw->GetDTD())->AsTextType() == nullptr)
        return nullptr;
    applies = true;
    const CZuDV::CEncCache* cache = val->GetEncCache();
    const CRenderedText* kept = KeptText(cache);
    if (kept == nullptr || (opts >> 24) == 0xFE || !kept->Fits(val, textFlags)) return nullptr;
    return &kept->Text();
}

bool HasKeptHPACKText(const CZuDV* val)
{
    return KeptText(val->GetEncCache()) != nullptr;
}

} // namespace fieldtypes
