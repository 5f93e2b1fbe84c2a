#include "fieldtypes/unions/GovernedUnions.h"

#include "datatypes/encoding/DecodeDepth.h"
#include "datatypes/encoding/PlainIntegerClasses.h"
#include "datatypes/values/Equality.h"
#include "fieldtypes/tlv/TLVContainer.h"
#include "fieldtypes/wrappers/StructKinds.h"
#include "foundation/text/StringHelpers.h"
#include "stack/provider/ValueCopies.h"

namespace {

// The code of a plain integer type (of the plain integer class or one that decodes as it does,
// most significant bit first, at most 56 bits) that lies inside the data, read straight from the
// octets as its decoding would read it; false for any other type or place, which a decoded peek
// value answers.
bool PeekPlainCode(const CZuDTD* codeDTD, const CZuBitString& bits, int64_t at, int64_t& code)
{
    if (!codeDTD || codeDTD->Kind() != ZuDTDKind::integer) return false;
    const std::type_info& cls = typeid(*codeDTD);
    if (cls != typeid(CZuDTDInteger) && !ZuIsPlainIntegerClass(cls)) return false;
    const CZuDTDInteger* type = const_cast<CZuDTD*>(codeDTD)->AsInteger();
    const int32_t w = type ? type->GetBitWidth() : 0;
    if (w <= 0 || w > 56 || type->GetOrderCode() == 1 || at < 0 ||
        static_cast<uint64_t>(at) + static_cast<uint64_t>(w) > bits.GetLengthInBits() ||
        CZuDecodeDepthGuard::Depth() >= kZuMaxDecodeDepth)
        return false;
    code = CTLVIEContainer::PeekInt(type, bits, at);
    return true;
}

} // namespace

CUnionGovernedByCode::CUnionGovernedByCode(CZuDTD* codeDTD, int32_t codeBitOffset, const char* msgPrefix)
    : m_nCodeBitOffset(codeBitOffset), m_msgPrefix(msgPrefix ? msgPrefix : ""), m_pCodeDTD(codeDTD)
{
}

void CUnionGovernedByCode::AddAlt(const CZuIdentified& ident, CZuDTD* dtd, int64_t code)
{
    m_codes[code] = GetMbrCount();
    CZuDTDUnion::AddAlt(ident, dtd);
}

void CUnionGovernedByCode::AddDefaultAlt(const CZuIdentified& ident, CZuDTD* dtd)
{
    m_nDefaultAlt = GetMbrCount();
    CZuDTDUnion::AddAlt(ident, dtd);
}

std::unique_ptr<CZuDTD> CUnionGovernedByCode::Clone(BOOL deep) const
{
    return fieldtypes::CloneDTD(*this, deep);
}

std::unique_ptr<CZuDV> CUnionGovernedByCode::Peek(CZuDV* val, const CZuBitString& bits, int32_t pos, DWORD opts) const
{
    std::unique_ptr<CZuDV> peek = fieldtypes::NewValue(m_pCodeDTD, fieldtypes::MbrCreationFlags(val), nullptr, -1);
    int32_t at = pos + m_nCodeBitOffset;
    peek->DecodeSpecific(bits, at, opts);
    return peek;
}

void CUnionGovernedByCode::DecodeAlt(CZuDV* val, int32_t idx, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    static_cast<CZuDVUnion*>(val)->SelectAlt(idx, fieldtypes::MbrCreationFlags(val));
    CZuDTDUnion::DecodeValSpecific(val, bits, pos, opts);
}

void CUnionGovernedByCode::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    int64_t code = 0;
    if (!PeekPlainCode(m_pCodeDTD, bits, static_cast<int64_t>(pos) + m_nCodeBitOffset, code)) {
        const std::unique_ptr<CZuDV> peek = Peek(val, bits, pos, opts);
        code = static_cast<CZuDVInteger*>(peek.get())->GetVal();
    }
    int32_t idx = m_nDefaultAlt;
    if (auto it = m_codes.find(code); it != m_codes.end()) idx = it->second;
    if (idx < 0) {
        const CString text = m_msgPrefix + ZuI64ToStr(code);
        throw CZuExceptionDV(val, ZuErr::unrecognizedParameters, text.GetString());
    }
    DecodeAlt(val, idx, bits, pos, opts);
}

CUnionGovernedByStr::CUnionGovernedByStr(CZuDTD* strDTD, int32_t codeBitOffset, const char* msgPrefix)
    : CUnionGovernedByCode(strDTD, codeBitOffset, msgPrefix)
{
}

CUnionGovernedByStr::CUnionGovernedByStr(const CUnionGovernedByStr& src) : CZuDTD(src), CUnionGovernedByCode(src)
{
    for (const auto& [hash, key] : src.m_strs)
        m_strs.emplace(hash, CKey{ZuCloneDV(key.val.get(), 0), key.alt});
}

void CUnionGovernedByStr::AddAlt(const CZuIdentified& ident, CZuDTD* dtd, const CZuDV* key)
{
    std::unique_ptr<CZuDV> copy = ZuCloneDV(key, 0);
    const uint64_t hash = copy->GetHash();
    auto range = m_strs.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
        if (ZuIsEqual(it->second.val.get(), copy.get(), 0)) {
            m_strs.erase(it);
            break;
        }
    m_strs.emplace(hash, CKey{std::move(copy), GetMbrCount()});
    CZuDTDUnion::AddAlt(ident, dtd);
}

std::unique_ptr<CZuDTD> CUnionGovernedByStr::Clone(BOOL deep) const
{
    return fieldtypes::CloneDTD(*this, deep);
}

int32_t CUnionGovernedByStr::ChooseAlt(CZuDV* val, const CZuDV* key) const
{
    int32_t idx = m_nDefaultAlt;
    auto range = m_strs.equal_range(key->GetHash());
    for (auto it = range.first; it != range.second; ++it)
        if (ZuIsEqual(it->second.val.get(), key, 0)) {
            idx = it->second.alt;
            break;
        }
    if (idx < 0) {
        const CString text = m_msgPrefix + key->GetText();
        throw CZuExceptionDV(val, ZuErr::unrecognizedParameters, text.GetString());
    }
    return idx;
}

void CUnionGovernedByStr::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    const std::unique_ptr<CZuDV> peek = Peek(val, bits, pos, opts);
    DecodeAlt(val, ChooseAlt(val, peek.get()), bits, pos, opts);
}
