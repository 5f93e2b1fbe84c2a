// Creating values from descriptors (plain and field values) and the shared value objects.
#include "datatypes/model/DVKinds.h"

namespace {

CZuDTD* Mut(const CZuDTD* d)
{
    return const_cast<CZuDTD*>(d);
}

} // namespace

CZuDV* CZuDTDInteger::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return new CZuDVInteger(Mut(this)->AsInteger(), creationFlags, parent, idx);
}

CZuDV* CZuDTDInteger::NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags, CZuDV* parent,
                                 int32_t idx) const
{
    return new CZuDVIntegerField(Mut(this)->AsInteger(), creationFlags, parent, idx, storage, bitOffset);
}

CZuDV* CZuDTDReal::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return new CZuDVReal(Mut(this)->AsReal(), creationFlags, parent, idx);
}

CZuDV* CZuDTDBoolean::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return new CZuDVBoolean(Mut(this)->AsBoolean(), creationFlags, parent, idx);
}

CZuDV* CZuDTDBoolean::NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags, CZuDV* parent,
                                 int32_t idx) const
{
    return new CZuDVBooleanField(Mut(this)->AsBoolean(), creationFlags, parent, idx, storage, bitOffset);
}

CZuDV* CZuDTDObjId::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return new CZuDVObjId(Mut(this)->AsObjId(), creationFlags, parent, idx);
}

CZuDV* CZuDTDEmpty::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return new CZuDVEmpty(Mut(this)->AsEmpty(), creationFlags, parent, idx);
}

CZuDV* CZuDTDFreeVariant::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return new CZuDVFreeVariant(const_cast<CZuDTDFreeVariant*>(this), creationFlags, parent, idx);
}

CZuDV* CZuDTDAny::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return new CZuDVAny(Mut(this)->AsAny(), creationFlags, parent, idx);
}

CZuDV* CZuDTDArray::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return new CZuDVArray(Mut(this)->AsArray(), creationFlags, parent, idx);
}

CZuDV* CZuDTDArray::NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags, CZuDV* parent,
                               int32_t idx) const
{
    return new CZuDVArrayField(Mut(this)->AsArray(), creationFlags, parent, idx, storage, bitOffset);
}

CZuDV* CZuDTDStruct::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return new CZuDVStruct(Mut(this)->AsStruct(), creationFlags, parent, idx);
}

CZuDV* CZuDTDStruct::NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags, CZuDV* parent,
                                int32_t idx) const
{
    return new CZuDVStructField(Mut(this)->AsStruct(), creationFlags, parent, idx, storage, bitOffset);
}

CZuDV* CZuDTDUnion::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return new CZuDVUnion(Mut(this)->AsUnion(), creationFlags, parent, idx);
}

CZuDV* CZuDTDUnion::NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags, CZuDV* parent,
                               int32_t idx) const
{
    return new CZuDVUnionField(Mut(this)->AsUnion(), creationFlags, parent, idx, storage, bitOffset);
}

CZuDV* CZuDTDOpen::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return new CZuDVOpen(Mut(this)->AsOpen(), creationFlags, parent, idx);
}

CZuDV* CZuDTDOpen::NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags, CZuDV* parent,
                              int32_t idx) const
{
    return new CZuDVOpenField(Mut(this)->AsOpen(), creationFlags, parent, idx, storage, bitOffset);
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

CZuDV* CZuDV::Clone(DWORD creationFlags, DWORD copyFlags) const
{
    DWORD f = creationFlags;
    if ((creationFlags & ZU_DV_SAMPLE) && (copyFlags & ZU_COPY_EXACT)) f |= ZU_DV_NOSAMPLE;
    std::unique_ptr<CZuDV> v(GetDTD()->CreateDV(f, nullptr, -1));
    v->CopyFrom(this, copyFlags);
    return v.release();
}
