#include "protocols/http/HTTP2DataWithContentLen.h"

#include "datatypes/model/ValueCasts.h"
#include "fieldtypes/http2/HTTP2Headers.h"

namespace {

// The HPACK static index of "content-length" and the representation bits of a literal field
// without indexing that may be indexed further.
constexpr int64_t kContentLengthIndex = 28;
constexpr int64_t kLiteralHeader = 0;
constexpr int64_t kNoIndexing = 0;
constexpr int64_t kCanBeIndexed = 0;
// The encoding-kind nibble of the coding options.
constexpr DWORD kEncodingKindBits = 0xF;

// The member of a structure value, created when absent (names as script identifiers).
CZuDVStructured* MakeStruct(CZuDVStructured* sv, const char* name)
{
    if (sv == nullptr) return nullptr;
    const int32_t idx = sv->GetMemberedDTD()->GetMbrIdxByName(name);
    if (idx < 0) return nullptr;
    return ZuAsStructuredDV(sv->GetOrCreateSubVal(idx, ZU_DV_MBR_DEFAULTS));
}

// Sets an integer member; with ifUnset only when it holds no number yet.
void SetInt(CZuDVStructured* sv, const char* name, int64_t number, bool ifUnset)
{
    const int32_t idx = sv->GetMemberedDTD()->GetMbrIdxByName(name);
    if (idx < 0) return;
    auto* iv = ZuAsIntegerDV(sv->GetOrCreateSubVal(idx, ZU_DV_MBR_DEFAULTS));
    if (iv == nullptr || (ifUnset && !iv->IsUndefined())) return;
    iv->SetVal(number);
    sv->OnSubValChanged(idx);
}

} // namespace

bool CHTTP2DataWithContentLen::UpdateContentLength(CZuDV* val, DWORD opts)
{
    auto* sv = ZuAsStructuredDV(val);
    if (sv == nullptr) return false;
    const int32_t bodyIdx = sv->GetMemberedDTD()->GetMbrIdxByName("Message-Body");
    const CZuDV* body = bodyIdx >= 0 && bodyIdx < sv->GetSubValCount() ? sv->GetSubValAt(bodyIdx) : nullptr;
    if (body == nullptr) return false;
    CZuDVStructured* field = MakeStruct(MakeStruct(sv, "Headers"), "content-length");
    if (field == nullptr) return false;
    // The literal representation. A field made here also needs its index and indexing bits,
    // which a field that came with the value keeps.
    SetInt(field, "Presentation", kLiteralHeader, false);
    SetInt(field, "Indexing", kNoIndexing, true);
    if (field->GetMemberedDTD()->GetMbrIdxByName("Further indexing permission") >= 0 &&
        field->IsCondMet(field->GetMemberedDTD()->GetMbrIdxByName("Further indexing permission")))
        SetInt(field, "Further indexing permission", kCanBeIndexed, true);
    SetInt(field, "Index", kContentLengthIndex, true);
    // The body in its wire form, measured in whole octets.
    CZuBitString measured;
    body->GetDTD()->EncodeValSpecific(body, measured, opts & ~kEncodingKindBits);
    CString count;
    count.Format("%u", measured.GetLengthInBytes());
    const int32_t valueIdx = field->GetMemberedDTD()->GetMbrIdxByName("Value");
    if (valueIdx < 0) return false;
    CZuDV* value = field->GetOrCreateSubVal(valueIdx, ZU_DV_MBR_DEFAULTS);
    const CHTTP2Services* services = ZuGetHTTP2Services();
    if (services == nullptr || !services->DecodeText(value, count, 0)) {
        if (auto* chars = ZuAsCharStrDV(value)) chars->SetChars(CZuCharString(count));
    }
    field->OnSubValChanged(valueIdx);
    return true;
}

void CHTTP2DataWithContentLen::EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD opts) const
{
    // Encoding changes the value: it keeps the field it was sent with.
    UpdateContentLength(const_cast<CZuDV*>(val), opts);
    CZuDTDStruct::EncodeValSpecific(val, out, opts);
}
