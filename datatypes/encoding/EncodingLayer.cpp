// Installs the encoding layer's bodies of the descriptor operations (wire and generic encoding,
// decode entry) and of the field hooks of fielded strings.
#include "datatypes/encoding/EncodingLayer.h"

#include "datatypes/encoding/GenericCoding.h"
#include "datatypes/encoding/WireCoding.h"
#include "datatypes/model/LayerHooks.h"

namespace {

// Field views read their number from the container's bits; missing bits read as undefined.
int64_t ZuFieldGetVal(const CZuDV* field)
{
    const auto* f = dynamic_cast<const CZuDVField*>(field);
    const CZuDTD* dtd = field->GetDTD();
    try {
        if (const CZuDTDInteger* i = dtd->AsInteger()) {
            const int32_t w = i->GetBitWidth();
            const int order = i->GetOrderCode() == 1 ? 1 : 0;
            uint64_t raw = f->GetStorage()->GetBits(static_cast<UINT>(f->GetBitOffset()), static_cast<UINT>(w), order);
            if (!i->IsUnsigned() && w < 64 && (raw >> (w - 1)) & 1) raw |= ~0ull << w;
            return static_cast<int64_t>(raw);
        }
        return static_cast<int64_t>(f->GetStorage()->GetBits(static_cast<UINT>(f->GetBitOffset()), 1, 0));
    } catch (const CExceptionEx& e) {
        if (e.GetCode() != 61265 && e.GetCode() != 61266) throw;
        throw CZuExceptionDV(field, ZU_ERR_UNDEFINED_VALUE);
    }
}

void ZuSyncFieldsHook(CZuDV* fielded, UINT first, UINT end, DWORD flags)
{
    ZuDecodeFields(static_cast<CZuDVFielded*>(fielded), first, end, flags);
}

} // namespace

void ZuInstallEncodingLayer()
{
    CZuDataTypeHooks& h = ZuDataTypeHooks();
    h.encodeValSpecific = ZuEncodeValSpecificBuiltin;
    h.decodeValSpecific = ZuDecodeValSpecificBuiltin;
    h.encodeValGeneric = ZuEncodeValGenericBuiltin;
    h.decodeValGeneric = ZuDecodeValGenericBuiltin;
    h.encode = ZuEncodeEntry;
    h.decode = ZuDecodeEntry;
    h.fieldGetVal = ZuFieldGetVal;
    h.syncFields = ZuSyncFieldsHook;
}
