// Membered values: structures, unions, open types and their member places.
#include "datatypes/model/DVKinds.h"
#include "datatypes/model/DVRelease.h"
#include "datatypes/model/DVStrings.h"

#include <typeinfo>

namespace {

bool ZuWantsSample(DWORD creationFlags)
{
    return (creationFlags & ZU_DV_SAMPLE) && !(creationFlags & ZU_DV_NOSAMPLE);
}

} // namespace

CZuDVMembered::CPresenceIndicator* CZuDVMembered::CPresenceIndicator::Get()
{
    static CPresenceIndicator s_indicator;
    return &s_indicator;
}

CString CZuDVMembered::GetPseudoSubValName(int32_t idx) const
{
    if (idx < 0) return CZuDV::GetPseudoSubValName(idx);
    const CZuDTDMembered* dtd = GetMemberedDTD();
    if (idx < dtd->GetMbrCount()) return dtd->GetMbr(idx).GetId();
    if (idx == dtd->GetMbrCount() && dtd->IsExtensible()) return dtd->GetExtPlaceName(1);
    return CString();
}

CString CZuDVMembered::GetSubValName(int32_t idx, BOOL scriptForm) const
{
    if (HoldsRawData()) return CZuDV::GetSubValName(idx, scriptForm);
    const CZuDTDMembered* dtd = GetMemberedDTD();
    if (idx >= 0 && idx < dtd->GetMbrCount()) return dtd->GetMbr(idx).GetId();
    if (idx == dtd->GetMbrCount() && dtd->IsExtensible()) return dtd->GetExtPlaceName(scriptForm ? 0 : 1);
    return CString();
}

int32_t CZuDVMembered::GetSubValIdxByName(const char* name) const
{
    if (HoldsRawData()) return CZuDV::GetSubValIdxByName(name);
    return GetMemberedDTD()->GetMbrIdxByName(name);
}

BOOL CZuDVMembered::IsSubValOptional(int32_t idx) const
{
    const CZuDTDMembered* dtd = GetMemberedDTD();
    return idx >= 0 && idx < dtd->GetMbrCount() && dtd->GetMbr(idx).nKind == ZU_MBR_OPTIONAL;
}

BOOL CZuDVMembered::IsSubValControlling(int32_t idx) const
{
    const CZuDTDMembered* dtd = GetMemberedDTD();
    if (idx < 0 || idx >= dtd->GetMbrCount()) return FALSE;
    for (int32_t l : dtd->GetMbr(idx).GetAttrs().linked)
        if (l >= 0 && l < dtd->GetMbrCount() && dtd->GetMbr(l).nKind == ZU_MBR_CONDITIONAL &&
            dtd->GetMbr(l).GetAttrs().nCtrlMbr == idx)
            return TRUE;
    return FALSE;
}

BOOL CZuDVMembered::IsSubValConditional(int32_t idx) const
{
    const CZuDTDMembered* dtd = GetMemberedDTD();
    return idx >= 0 && idx < dtd->GetMbrCount() && dtd->GetMbr(idx).nKind == ZU_MBR_CONDITIONAL;
}

CZuDV* CZuDVMembered::GetSubValDefault(int32_t idx) const
{
    const CZuDTDMembered* dtd = GetMemberedDTD();
    return idx >= 0 && idx < dtd->GetMbrCount() ? dtd->GetMbr(idx).GetAttrs().pDefault : nullptr;
}

CZuDTD* CZuDVMembered::GetSubValDTD(int32_t idx) const
{
    if (HoldsRawData()) return CZuDV::GetSubValDTD(idx);
    const CZuDTDMembered* dtd = GetMemberedDTD();
    return idx >= 0 && idx < dtd->GetMbrCount() ? dtd->GetMbr(idx).pDTD : nullptr;
}

DWORD CZuDVMembered::IsSubValAttr8Set(int32_t idx) const
{
    const CZuDTDMembered* dtd = GetMemberedDTD();
    if (HoldsRawData() || idx < 0 || idx >= dtd->GetMbrCount()) return 0;
    return dtd->GetMbr(idx).GetAttrs().dwAttrs & ZU_MBR_ATTR8;
}

// Structured values.

// The members go in place order, each the way ZuDeleteOwnedDV deletes it; the place array then
// frees its block without another walk over the emptied slots.
CZuDVStructured::~CZuDVStructured()
{
    // Nothing to release without member places (most strings have no fields).
    if (m_mbrVals.IsEmpty()) return;
    CZuPooledBlockChain plain = ZuPlainDVChain();
    for (std::unique_ptr<CZuDV>& slot : m_mbrVals)
        ZuDeleteOwnedDV(slot, plain);
    plain.GiveBack();
    m_mbrVals.FreeEmptied();
}

// Under sample flags: mandatory members, optional members marked for samples, and (random) half
// of the other optional members; conditional members are left to their conditions.
void CZuDVStructured::CreateSampleMbrs(DWORD creationFlags)
{
    if (!ZuWantsSample(creationFlags) || ZuFillSampleByLayer(this, creationFlags)) return;
    for (int32_t i = 0; i < m_pDTD->GetMbrCount(); ++i) {
        const CZuDTDMembered::CMbr& m = m_pDTD->GetMbr(i);
        bool create = false;
        if (m.nKind == ZU_MBR_MANDATORY)
            create = true;
        else if (m.nKind == ZU_MBR_OPTIONAL)
            create =
                (m.GetAttrs().dwAttrs & ZU_MBR_SAMPLE_OPTIONAL) || ((creationFlags & ZU_DV_RANDOM) && (ZuRand() & 1));
        if (create) GetOrCreateSubVal(i, creationFlags & ZU_DV_CHILD_FLAGS);
    }
}

int32_t CZuDVStructured::GetSubValCount() const
{
    return HoldsRawData() ? 1 : m_mbrVals.GetSize();
}

CZuDV* CZuDVStructured::GetSubValAt(int32_t idx) const
{
    if (HoldsRawData()) return CZuDV::GetSubValAt(idx);
    MakeDeferredMbrs();
    return idx >= 0 && idx < m_mbrVals.GetSize() ? m_mbrVals[idx].get() : nullptr;
}

CZuDV* CZuDVStructured::GetSubVal(int32_t idx) const
{
    if (idx < 0 || idx >= m_mbrVals.GetSize()) ZuThrowDispError(DISP_E_MEMBERNOTFOUND);
    MakeDeferredMbrs();
    return m_mbrVals[idx].get();
}

namespace {

// What CZuDVStructured::NewMbrDV makes for member idx of sv, read from the member table of sv's
// descriptor (mbrs, count records; idx below count). The value answered has sv as its parent at
// idx (the classes made here directly take them in their constructors).
[[gnu::always_inline]] inline CZuDV* ZuMakeMbrDV(CZuDVStructured* sv, const CZuDTDMembered::CMbr* mbrs, int32_t count,
                                                 int32_t idx, DWORD creationFlags)
{
    const CZuDTDMembered::CMbr& m = mbrs[idx];
    // A member that holds the size of a linked member is a size value (members without
    // attributes link none).
    if (m.pAttrs)
        for (int32_t l : m.pAttrs->linked) {
            if (l < 0 || l >= count || mbrs[l].GetAttrs().nSizeHolder != idx) continue;
            if (CZuDTDInteger* i = m.pDTD->AsInteger()) return new CZuDVSize(i, sv->GetFlags() & 0x80E6, sv, idx);
        }
    const CZuDTD* dtd = m.pDTD;
    // A plain integer descriptor (the class itself, told by identity: a derived one may make
    // other values) is answered here with what its CreateDV makes, without the virtual call of
    // CreateDV; its kind cast gives the complete object.
    if (dtd->Kind() == ZuDTDKind::integer && &typeid(*dtd) == &typeid(CZuDTDInteger))
        return new CZuDVInteger(const_cast<CZuDTD*>(dtd)->AsInteger(), creationFlags & ZU_DV_CHILD_FLAGS, sv, idx);
    // So is a plain octet-string descriptor (the payloads and addresses of most headers).
    if (dtd->Kind() == ZuDTDKind::octetStr && &typeid(*dtd) == &typeid(CZuDTDOctetStr))
        return new CZuDVOctetStr(const_cast<CZuDTD*>(dtd)->AsOctetStr(), creationFlags & ZU_DV_CHILD_FLAGS, sv, idx);
    CZuDV* v = dtd->CreateDV(creationFlags & ZU_DV_CHILD_FLAGS, sv, idx).release();
    v->SetParent(sv, idx);
    return v;
}

} // namespace

// Inline here: MakeSubVal makes the members of the plain structure classes through it directly.
[[gnu::always_inline]] inline CZuDV* CZuDVStructured::NewMbrDV(int32_t idx, DWORD creationFlags)
{
    const CZuDTDMembered::CMbr& m = m_pDTD->GetMbr(idx);
    return ZuMakeMbrDV(this, &m - idx, m_pDTD->GetMbrCount(), idx, creationFlags);
}

std::unique_ptr<CZuDV> CZuDVStructured::CreateMbrDV(int32_t idx, DWORD creationFlags)
{
    return std::unique_ptr<CZuDV>(NewMbrDV(idx, creationFlags));
}

CZuDV* CZuDVStructured::MakeSubVal(int32_t idx, DWORD creationFlags)
{
    if (idx < 0 || idx >= m_mbrVals.GetSize()) ZuThrowDispError(DISP_E_MEMBERNOTFOUND);
    MakeDeferredMbrs();
    if (CZuDV* had = m_mbrVals.GetData()[idx].get()) return had;
    // The plain structure classes keep this layer's member creation: it is made here directly
    // (a class of another layer may override it, so the class is told by identity).
    const std::type_info& cls = typeid(*this);
    std::unique_ptr<CZuDV> made(&cls == &typeid(CZuDVStruct) || &cls == &typeid(CZuDVStructured)
                                    ? NewMbrDV(idx, creationFlags)
                                    : CreateMbrDV(idx, creationFlags).release());
    CZuDV* v = made.get();
    m_mbrVals.GetData()[idx] = std::move(made);
    v->SetParent(this, idx);
    const bool sample = ZuWantsSample(creationFlags);
    if (sample || (creationFlags & ZU_DV_MBR_DEFAULTS)) {
        if (CZuDV* def = m_pDTD->GetMbr(idx).GetAttrs().pDefault)
            v->Assign(def);
        else if (sample)
            OnSubValChanged(idx);
    }
    return v;
}

void CZuDVStructured::CreateMandatoryMbrs(const CZuDTDStructured* dtd, int32_t first, int32_t end)
{
    // The class is asked once for the run (see MakeSubVal);
    // members that get a default take MakeSubVal itself. The member tables (of dtd, which gives
    // the kinds, and of the value's descriptor, which gives what is made) are bound once for the
    // run when it lies within them; else each record is asked of its table, which refuses an
    // index outside it.
    MakeDeferredMbrs();
    int plain = -1;
    const int32_t own = m_pDTD->GetMbrCount();
    if (first < 0 || first >= end || end > dtd->GetMbrCount() || end > own) {
        for (int32_t i = first; i < end; ++i) {
            if (dtd->GetMbr(i).nKind != ZU_MBR_MANDATORY || m_mbrVals.GetData()[i]) continue;
            if (plain < 0) {
                const std::type_info& cls = typeid(*this);
                plain = &cls == &typeid(CZuDVStruct) || &cls == &typeid(CZuDVStructured);
            }
            const DWORD flags = GetFlags() & ZU_DV_CHILD_FLAGS & ~ZU_DV_SAMPLE;
            if (!plain || (flags & ZU_DV_MBR_DEFAULTS)) {
                MakeSubVal(i, flags);
                continue;
            }
            CZuDV* v = NewMbrDV(i, flags);
            m_mbrVals.GetData()[i].reset(v);
            v->SetParent(this, i);
        }
        return;
    }
    const CZuDTDMembered::CMbr* kinds = &dtd->GetMbr(0);
    const CZuDTDMembered::CMbr* made = &m_pDTD->GetMbr(0);
    // The places are made with the value and never resized: their array is asked once.
    std::unique_ptr<CZuDV>* places = m_mbrVals.GetData();
    // The run starts at a member to be made (see ZuCreateMandatoryMbrs): the class and the
    // creation flags are read before it. The members of a plain class without member defaults
    // are made directly; making them changes none of the value's creation flags (nor its class),
    // so those are read once for the run. Members made through MakeSubVal get them read again
    // each.
    const std::type_info& cls = typeid(*this);
    const DWORD directFlags = GetFlags() & ZU_DV_CHILD_FLAGS & ~ZU_DV_SAMPLE;
    if ((&cls == &typeid(CZuDVStruct) || &cls == &typeid(CZuDVStructured)) && !(directFlags & ZU_DV_MBR_DEFAULTS)) {
        for (int32_t i = first; i < end; ++i)
            if (kinds[i].nKind == ZU_MBR_MANDATORY && !places[i])
                places[i].reset(ZuMakeMbrDV(this, made, own, i, directFlags));
        return;
    }
    for (int32_t i = first; i < end; ++i)
        if (kinds[i].nKind == ZU_MBR_MANDATORY && !places[i])
            MakeSubVal(i, GetFlags() & ZU_DV_CHILD_FLAGS & ~ZU_DV_SAMPLE);
}

void CZuDVStructured::MakeMandatoryMbrsWith(DWORD creationFlags)
{
    const int32_t own = m_pDTD->GetMbrCount();
    if (own == 0 || own > m_mbrVals.GetSize()) return;
    MakeDeferredMbrs();
    const CZuDTDMembered::CMbr* made = &m_pDTD->GetMbr(0);
    std::unique_ptr<CZuDV>* places = m_mbrVals.GetData();
    for (int32_t i = 0; i < own; ++i)
        if (made[i].nKind == ZU_MBR_MANDATORY && !places[i])
            places[i].reset(ZuMakeMbrDV(this, made, own, i, creationFlags));
}

void CZuDVStructured::DeferMbrs(std::unique_ptr<CZuDeferredMbrs> deferred)
{
    if (!deferred || m_pDeferred) AfxThrowInvalidArgException();
    for (const std::unique_ptr<CZuDV>& slot : m_mbrVals)
        if (slot) AfxThrowInvalidArgException();
    m_pDeferred = std::move(deferred);
}

void CZuDVStructured::MakeDeferredMbrsNow() const
{
    // Taken off first: the places the members are made into are read and filled through the
    // ordinary accessors, which then find no deferral.
    auto* self = const_cast<CZuDVStructured*>(this);
    const std::unique_ptr<CZuDeferredMbrs> deferred = std::move(self->m_pDeferred);
    deferred->MakeMbrs(*self);
}

CZuDV* CZuDVStructured::CreateSubValByName(const char* name, DWORD creationFlags)
{
    const int32_t i = m_pDTD->GetMbrIdxByName(name);
    if (i < 0) ZuThrowDispError(DISP_E_MEMBERNOTFOUND);
    return GetOrCreateSubVal(i, creationFlags);
}

void CZuDVStructured::DeleteSubVal(int32_t idx)
{
    if (idx < 0 || idx >= m_mbrVals.GetSize()) ZuThrowDispError(DISP_E_MEMBERNOTFOUND);
    MakeDeferredMbrs();
    m_mbrVals[idx].reset();
}

// The condition holds for the controlling member's current value; a member without a condition
// or controlling value counts as present when the controlling member is.
BOOL CZuDVStructured::IsCondMet(int32_t idx) const
{
    const CZuMbrAttrs& a = m_pDTD->GetMbr(idx).GetAttrs();
    if (a.nCtrlMbr < 0) return FALSE;
    MakeDeferredMbrs();
    const CZuDV* ctrl = m_mbrVals[a.nCtrlMbr].get();
    if (!ctrl) return FALSE;
    return a.pCond ? a.pCond->Check(ctrl, 0) : TRUE;
}

// Structure.

CZuDVStruct::~CZuDVStruct() = default;

void CZuDVStruct::SetExtVal(std::unique_ptr<CZuDV> val)
{
    if (val) val->SetParent(this, m_pDTD->GetMbrCount());
    m_pExtVal = std::move(val);
}

void CZuDVStruct::DeleteExtVal()
{
    m_pExtVal.reset();
}

int32_t CZuDVStruct::GetSubValCount() const
{
    if (HoldsRawData()) return 1;
    return GetMbrPlaceCount() + (m_pDTD->IsExtensible() ? 1 : 0);
}

CZuDV* CZuDVStruct::GetSubValAt(int32_t idx) const
{
    if (!HoldsRawData() && idx == GetMbrPlaceCount() && m_pDTD->IsExtensible()) return m_pExtVal.get();
    return CZuDVStructured::GetSubValAt(idx);
}

CZuDV* CZuDVStruct::GetSubVal(int32_t idx) const
{
    // A member's place first (the common case, one compare).
    const int32_t n = GetMbrPlaceCount();
    if (static_cast<uint32_t>(idx) < static_cast<uint32_t>(n)) return GetMbrPlace(idx);
    if (idx == n && m_pDTD->IsExtensible()) return m_pExtVal.get();
    return CZuDVStructured::GetSubVal(idx);
}

// Union.

CZuDVUnion::CZuDVUnion(CZuDTDUnion* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
    : CZuDVMembered(creationFlags, parent, idx), m_pDTD(dtd), m_pUnionDTD(dtd)
{
    SetKind(ZuDVKind::unionKind);
    SetTypeDTD(m_pDTD);
    // Every union value has an alternative at once (an open type chooses later).
    if (dtd->AsOpen() || dtd->GetMbrCount() == 0) return;
    const int32_t alt = (creationFlags & ZU_DV_RANDOM) ? ZuRand() % dtd->GetMbrCount() : 0;
    SelectAlt(alt, creationFlags & ZU_DV_CHILD_FLAGS);
    ZuFillSampleByLayer(this, creationFlags); // the table sample
}

CZuDVUnion::~CZuDVUnion() = default;

void CZuDVUnion::SetChosen(int32_t idx, std::unique_ptr<CZuDV> val)
{
    m_pChosenVal = std::move(val);
    m_nChosen = idx;
    if (m_pChosenVal && m_pChosenVal->GetParent() != this)
        m_pChosenVal->SetParent(this, idx >= 0 ? idx : m_pDTD->GetMbrCount());
}

CZuDV* CZuDVUnion::SelectAlt(int32_t idx, DWORD creationFlags)
{
    if (idx < 0 || idx >= m_pDTD->GetMbrCount()) ZuThrowDispError(DISP_E_MEMBERNOTFOUND);
    m_pChosenVal.reset();
    return MakeAlt(this, idx, creationFlags);
}

int32_t CZuDVUnion::GetSubValCount() const
{
    if (HoldsRawData()) return 1;
    return m_pDTD->GetMbrCount() + (m_pDTD->IsExtensible() ? 1 : 0);
}

CZuDV* CZuDVUnion::GetSubValAt(int32_t idx) const
{
    if (HoldsRawData()) return CZuDV::GetSubValAt(idx);
    if (idx == m_nChosen) return m_pChosenVal.get();
    if (m_nChosen == -1 && idx == m_pDTD->GetMbrCount()) return m_pChosenVal.get();
    return nullptr;
}

CZuDVOpen::CZuDVOpen(CZuDTDOpen* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
    : CZuDVUnion(dtd, creationFlags, parent, idx), m_pOpenDTD(dtd)
{
    SetKind(ZuDVKind::open);
    (void)creationFlags;
}
