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

// A complex field that changed writes its new encoding back into its container's bits.
void ZuComplexFieldMarkChanged(CZuDV* field, BOOL)
{
    field->AddFlags(ZU_DV_CHANGED);
    field->DropEncCache();
    auto* f = dynamic_cast<CZuDVField*>(field);
    CZuDV* container = field->GetParent();
    if (!f || !container || container->IsSuspended()) return;
    try {
        CZuBitString copy(*f->GetStorage());
        {
            CZuChangeGuard g(field, FALSE);
            CZuBitString view(&copy, f->GetBitOffset());
            ZuEncodeInto(field, view, (field->GetFlags() & ZU_DV_SENDER_OPTS) ? ZU_ENC_WITH_SENDER_OPTS : 0);
            const CZuDTDMembered::CMbr* m = field->GetMbrRecord();
            const DWORD attrs = m ? m->GetAttrs().dwAttrs : 0;
            if (field->GetIdxInParent() == 0 && (attrs & ZU_MBR_FIELD_WRITEBACK) &&
                !((attrs & ZU_MBR_FIELD_WRITEBACK_EMPTY) && view.GetLengthInBits() == 0))
                copy.SetBitLength(static_cast<UINT>(f->GetBitOffset()) + view.GetLengthInBits());
        }
        {
            CZuChangeGuard g(container, FALSE);
            f->GetStorage()->CZuBitString::operator=(copy);
        }
        container->MarkChanged(1);
    } catch (const CExceptionEx& e) {
        ZuTrace("WARNING: ComplexField::WriteBack(), %s", static_cast<const char*>(e.GetDescription()));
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
    h.complexFieldMarkChanged = ZuComplexFieldMarkChanged;
}
