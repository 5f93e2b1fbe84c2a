// Creating values from descriptors (plain and field values) and the shared value objects.
#include "datatypes/model/DVKinds.h"

namespace {

CZuDTD* Mut(const CZuDTD* d)
{
    return const_cast<CZuDTD*>(d);
}

} // namespace

std::unique_ptr<CZuDV> CZuDTDInteger::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    // The class itself is the integer kind (no other class answers AsInteger).
    return std::make_unique<CZuDVInteger>(const_cast<CZuDTDInteger*>(this), creationFlags, parent, idx);
}

std::unique_ptr<CZuDV> CZuDTDInteger::NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags,
                                                 CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CZuDVIntegerField>(Mut(this)->AsInteger(), creationFlags, parent, idx, storage, bitOffset);
}

std::unique_ptr<CZuDV> CZuDTDReal::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CZuDVReal>(Mut(this)->AsReal(), creationFlags, parent, idx);
}

std::unique_ptr<CZuDV> CZuDTDBoolean::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CZuDVBoolean>(Mut(this)->AsBoolean(), creationFlags, parent, idx);
}

std::unique_ptr<CZuDV> CZuDTDBoolean::NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags,
                                                 CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CZuDVBooleanField>(Mut(this)->AsBoolean(), creationFlags, parent, idx, storage, bitOffset);
}

std::unique_ptr<CZuDV> CZuDTDObjId::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CZuDVObjId>(Mut(this)->AsObjId(), creationFlags, parent, idx);
}

std::unique_ptr<CZuDV> CZuDTDEmpty::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CZuDVEmpty>(Mut(this)->AsEmpty(), creationFlags, parent, idx);
}

std::unique_ptr<CZuDV> CZuDTDFreeVariant::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CZuDVFreeVariant>(const_cast<CZuDTDFreeVariant*>(this), creationFlags, parent, idx);
}

std::unique_ptr<CZuDV> CZuDTDAny::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CZuDVAny>(Mut(this)->AsAny(), creationFlags, parent, idx);
}

std::unique_ptr<CZuDV> CZuDTDArray::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CZuDVArray>(Mut(this)->AsArray(), creationFlags, parent, idx);
}

std::unique_ptr<CZuDV> CZuDTDArray::NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags,
                                               CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CZuDVArrayField>(Mut(this)->AsArray(), creationFlags, parent, idx, storage, bitOffset);
}

std::unique_ptr<CZuDV> CZuDTDStruct::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CZuDVStruct>(const_cast<CZuDTDStruct*>(this), creationFlags, parent, idx);
}

std::unique_ptr<CZuDV> CZuDTDStruct::NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags,
                                                CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CZuDVStructField>(Mut(this)->AsStruct(), creationFlags, parent, idx, storage, bitOffset);
}

std::unique_ptr<CZuDV> CZuDTDUnion::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CZuDVUnion>(Mut(this)->AsUnion(), creationFlags, parent, idx);
}

std::unique_ptr<CZuDV> CZuDTDUnion::NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags,
                                               CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CZuDVUnionField>(Mut(this)->AsUnion(), creationFlags, parent, idx, storage, bitOffset);
}

std::unique_ptr<CZuDV> CZuDTDOpen::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CZuDVOpen>(Mut(this)->AsOpen(), creationFlags, parent, idx);
}

std::unique_ptr<CZuDV> CZuDTDOpen::NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags,
                                              CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CZuDVOpenField>(Mut(this)->AsOpen(), creationFlags, parent, idx, storage, bitOffset);
}

// Shared Boolean values of the default boolean descriptor.
CZuDVBoolean* CZuDVBoolean::SharedFalse()
{
    static CZuDVBoolean s_false(FALSE);
    return &s_false;
}

CZuDVBoolean* CZuDVBoolean::SharedTrue()
{
    static CZuDVBoolean s_true(TRUE);
    return &s_true;
}

std::unique_ptr<CZuDV> CZuDV::Clone(DWORD creationFlags, DWORD copyFlags) const
{
    DWORD f = creationFlags;
    if ((creationFlags & ZU_DV_SAMPLE) && (copyFlags & ZU_COPY_EXACT)) f |= ZU_DV_NOSAMPLE;
    std::unique_ptr<CZuDV> v = GetDTD()->CreateDV(f, nullptr, -1);
    v->CopyFrom(this, copyFlags);
    return v;
}
