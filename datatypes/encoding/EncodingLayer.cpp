// The encoding layer's members of descriptors and values: wire and generic encoding, the decode
// entry, the write-back of complex fields and the re-reading of fielded strings.
#include "datatypes/encoding/EncodingLayer.h"

#include "datatypes/encoding/GenericCoding.h"
#include "datatypes/encoding/WireCoding.h"

namespace {

// A complex field that changed writes its new encoding back into its container's bits.
void ZuComplexFieldMarkChanged(CZuDV* field, CZuDVField* f)
{
    field->AddFlags(ZU_DV_CHANGED);
    field->DropEncCache();
    CZuDV* container = field->GetParent();
    if (!container || container->IsSuspended()) return;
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

} // namespace

void CZuDTD::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    ZuEncodeValSpecificBuiltin(this, val, bits, opts);
}
void CZuDTD::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    ZuDecodeValSpecificBuiltin(this, val, bits, pos, opts);
}
void CZuDTD::EncodeValGeneric(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    ZuEncodeValGenericBuiltin(this, val, bits, opts);
}
void CZuDTD::DecodeValGeneric(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts, int32_t version) const
{
    ZuDecodeValGenericBuiltin(this, val, bits, pos, opts, version);
}
void CZuDTD::Encode(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    ZuEncodeEntry(this, val, bits, opts);
}
void CZuDTD::Decode(CZuDV* val, const CZuBitString& bits, int32_t& pos, CZuExceptions* errors, DWORD opts) const
{
    ZuDecodeEntry(this, val, bits, pos, errors, opts);
}

void CZuDVFielded::SyncFields(UINT first, UINT end, DWORD flags)
{
    ZuDecodeFields(this, first, end, flags);
}

void CZuDVArrayField::MarkChanged(BOOL)
{
    ZuComplexFieldMarkChanged(this, this);
}
void CZuDVStructField::MarkChanged(BOOL)
{
    ZuComplexFieldMarkChanged(this, this);
}
void CZuDVUnionField::MarkChanged(BOOL)
{
    ZuComplexFieldMarkChanged(this, this);
}
void CZuDVOpenField::MarkChanged(BOOL)
{
    ZuComplexFieldMarkChanged(this, this);
}
void CZuDVCharStrField::MarkChanged(BOOL)
{
    ZuComplexFieldMarkChanged(this, this);
}
