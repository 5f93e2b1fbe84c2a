#include "fieldtypes/http3/PrefixedStruct.h"

#include "fieldtypes/wrappers/StructKinds.h"

void CHTTPPrefixedStruct::EncodeValSpecific(const CZuDV* val, CZuBitString& out, DWORD opts) const
{
    out += m_prefix;
    CZuDTDStruct::EncodeValSpecific(val, out, opts);
}

void CHTTPPrefixedStruct::DecodeValSpecific(CZuDV* val, const CZuBitString& in, int32_t& pos, DWORD opts) const
{
    const UINT n = m_prefix.GetLengthInBits();
    CZuBitString found;
    if (pos < 0) throw CZuExceptionBitOctStr(CZuExceptionBitOctStr::insufficientBits, n, in.GetLengthInBits());
    in.ExtractBits(static_cast<UINT>(pos), found, n);
    if (!found.IsEqual(m_prefix)) {
        CString text;
        text.Format("prefix '%s' expected, but '%s' found", static_cast<const char*>(m_prefix.Format(false, false)),
                    static_cast<const char*>(found.Format(false, false)));
        throw CZuExceptionDV(val, ZuErr::genericEncoding, static_cast<const char*>(text));
    }
    pos += static_cast<int32_t>(n);
    CZuDTDStruct::DecodeValSpecific(val, in, pos, opts);
}

BOOL CHTTPPrefixedStruct::IsIEAt(const CZuBitString& in, int32_t pos) const
{
    const UINT n = m_prefix.GetLengthInBits();
    if (pos < 0 || static_cast<uint64_t>(pos) + n > in.GetLengthInBits()) return FALSE;
    CZuBitString found;
    in.ExtractBits(static_cast<UINT>(pos), found, n);
    return found.IsEqual(m_prefix) ? TRUE : FALSE;
}

std::unique_ptr<CZuDTD> CHTTPPrefixedStruct::Clone(BOOL deep) const
{
    return fieldtypes::CloneDTD(*this, deep);
}
