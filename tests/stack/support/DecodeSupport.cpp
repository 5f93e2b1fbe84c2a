#include "tests/stack/support/DecodeSupport.h"

#include "datatypes/model/DVStrings.h"
#include "datatypes/model/ValueCasts.h"

namespace stacktest {

void CRestStruct::Decode(CZuDV* val, const CZuBitString& bits, int32_t& pos, CZuExceptions* errors, DWORD opts) const
{
    CZuDTDStruct::Decode(val, bits, pos, errors, opts);
    if (GetMbrCount() == 0) return;
    const int32_t last = GetMbrCount() - 1;
    const CMbr& m = GetMbr(last);
    if (!m.pDTD->AsOctetStr() || m.GetAttrs().nSizeHolder >= 0) return;
    auto* s = ZuAsStructuredDV(val);
    auto* rest = s ? ZuAsOctetStrDV(s->GetSubVal(last)) : nullptr;
    if (!rest) return;
    const int32_t left = static_cast<int32_t>(bits.GetLengthInBits()) - pos;
    if (left < 8) return;
    rest->SetSize(left / 8);
    try {
        ZuDecodeSpecific(rest, bits, pos, opts & 0xF);
        CZuDV::EncPos ep = val->GetEncPos();
        if (ep.valuePos.first >= 0) {
            ep.valuePos.last = pos - 1;
            val->SetEncPos(ep);
        }
    } catch (CExceptionEx& e) {
        if (!errors) throw;
        errors->AddCopy(e);
    }
}

void CFaultyStruct::Decode(CZuDV* val, const CZuBitString& bits, int32_t& pos, CZuExceptions* errors, DWORD opts) const
{
    CRestStruct::Decode(val, bits, pos, errors, opts);
    if (nFaultOctet < 0 || !errors) return;
    CZuExceptionDV e(nullptr, ZuErr::text, "bad field");
    e.SetDescription(ZuFormat("octet %d: bad field", nFaultOctet));
    e.SetOctetPos(nFaultOctet);
    errors->AddCopy(e);
}

int32_t CByteDiscr::Get(const CZuBitString& bits, CString*)
{
    ++calls;
    if (throwCode) {
        CZuExceptionDV e;
        e.SetCodedMessage(throwCode, "discriminator failed");
        throw e;
    }
    if (fixed != -2) return fixed;
    if (bits.GetLengthInBits() < 8) return -1;
    auto it = map.find(bits.GetOctetAt(0));
    return it == map.end() ? -1 : it->second;
}

std::unique_ptr<CZuDV> DecodeEntire(const CZuDTD* type, const CZuBitString& bits)
{
    std::unique_ptr<CZuDV> v(type->CreateDV(3, nullptr, -1));
    CZuExceptions errors;
    int32_t pos = 0;
    type->Decode(v.get(), bits, pos, &errors, 0);
    return v;
}

} // namespace stacktest
