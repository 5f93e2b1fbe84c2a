#include "stack/send/FormatXRepr.h"

#include "datatypes/datatypes.h"
#include "foundation/trace/Trace.h"
#include "stack/provider/ValueCopies.h"

CString FormatXRepr(const CZuDTD* reprType, const CZuBitString& sdu)
{
    std::unique_ptr<CZuDV> v = ZuNewDV(reprType, 0);
    CZuExceptions errors;
    int32_t pos = 0;
    try {
        v->Decode(sdu, pos, &errors, 0);
    } catch (const CExceptionEx&) {
    }
    if (pos != static_cast<int32_t>(sdu.GetLengthInBits()))
        ZuTrace("WARNING: FormatXRepr(), pos(=%d) != sdu.GetLengthInBits()(=%d)", pos,
                static_cast<int32_t>(sdu.GetLengthInBits()));
    CString text;
    v->ToStr(text, 0x8540);
    return text;
}
