#include "stack/registry/DataTypeRegistry.h"

#include "stack/model/RegistryGeneration.h"
#include "stack/model/Transceiver.h"
#include "stack/provider/ProviderState.h"

#include <unordered_set>

namespace {

ZuRegistrationProgressFn g_pProgress = nullptr;

} // namespace

void ZuSetRegistrationProgressHook(ZuRegistrationProgressFn fn)
{
    g_pProgress = fn;
}

// ---- encoding-context groups ------------------------------------------------------------------

CZuPCO::CEncocoGroupDescr::CEncocoGroupDescr(const CZuIdentified& ident, DWORD flags, const CArrayEx<CElem>& elems,
                                             CUpdateFn update, CRejectFn reject)
    : CZuIdentified(ident), m_dwFlags(flags), m_elems(elems), m_pGroupType(std::make_unique<CZuDTDStruct>()),
      m_pUpdate(update), m_pReject(reject)
{
    for (const CElem& e : m_elems)
        m_pGroupType->AddMbr(e.ident, const_cast<CZuDTD*>(e.pType), FALSE, nullptr);
}

// ---- registry ----------------------------------------------------------------------------------

CZuDataTypeRegistry::CZuDataTypeRegistry(int32_t forProvider, int32_t /*reserved*/)
    : CZuIDispatchImplWoTI(0), m_pSendSide(std::make_unique<CZuDTDStruct>()),
      m_pReceiveSide(std::make_unique<CZuDTDStruct>())
{
    if (forProvider) m_typeMap.reserve(4000);
    m_pcos.GetIndexMap();
    m_encocoGroups.GetIndexMap();
    m_namedValues.GetIndexMap();
    ZuBumpRegistryGeneration();
}

CZuDataTypeRegistry::~CZuDataTypeRegistry()
{
    ZuBumpRegistryGeneration();
    ForgetEventCodeRanges();
    for (CZuPCO* p : m_pcos)
        delete p;
    for (CZuPCO* p : m_removed)
        delete p;
}

CZuPCO* CZuDataTypeRegistry::AddPCO(const char* domain, const CZuIdentified& ident, DWORD flags,
                                    const CZuEventCodeRange& eventCodes, const CArrayEx<CZuTypeDiscr*>& typeDiscrs,
                                    const CArrayEx<CZuPCO::CTransformer*>& transformersDown,
                                    const CArrayEx<CZuPCO::CTransceiver*>& transceivers,
                                    const CArrayEx<CZuPCO::CEventSet*>& eventSets,
                                    const CArrayEx<CZuPCO::CPrimitiveMap>& primitiveMaps,
                                    CZuPCO::CEncocoGroupDescr* encocoGroup, const CArrayEx<CZuSegRules>& segRules,
                                    const CArrayEx<CZuSegStreamIdExtender>& segExtenders)
{
    const int32_t index = m_pcos.GetSize();
    auto* pco = new CZuPCO(domain, ident, flags, eventCodes, typeDiscrs, transformersDown, transceivers, eventSets,
                           primitiveMaps, encocoGroup, index, segRules, segExtenders);
    m_pcos.SetSize(index + 1);
    m_pcos[index] = pco;
    m_pcos.GetIndexMap()[CPCOs::CIndexKey(pco->GetIdText())] = index;
    ZuBumpRegistryGeneration();
    CZuPCO::AddAllUnique(m_pcosWithTransceivers, pco->GetPCOsWithTransceivers());
    if (encocoGroup && m_encocoGroups.GetIdxById(encocoGroup->GetIdText()) < 0) {
        const int32_t g = m_encocoGroups.GetSize();
        m_encocoGroups.SetSize(g + 1);
        m_encocoGroups[g] = encocoGroup;
        m_encocoGroups.GetIndexMap()[CEncocoGroups::CIndexKey(encocoGroup->GetIdText())] = g;
        const DWORD gf = encocoGroup->GetFlags();
        if (gf & CZuPCO::CEncocoGroupDescr::flagSendSide)
            m_pSendSide->AddMbr(*encocoGroup, encocoGroup->GetGroupType(), TRUE, nullptr);
        if (gf & CZuPCO::CEncocoGroupDescr::flagReceiveSide)
            m_pReceiveSide->AddMbr(*encocoGroup, encocoGroup->GetGroupType(), TRUE, nullptr);
    }
    return pco;
}

void CZuDataTypeRegistry::FinishType(CZuDTD* type)
{
    if (!type) return;
    std::unordered_set<const CZuDTD*> seen;
    std::vector<CZuDTD*> stack;
    auto finishOne = [&](CZuDTD* t, auto& self) -> void {
        if (!t || t->IsDefFinished() || !seen.insert(t).second) return;
        t->FinishDef(1);
        std::vector<CZuDTD*> subs;
        t->CollectSubDTDs(subs);
        for (CZuDTD* s : subs)
            self(s, self);
    };
    if (type->AsDefaultPlaceHolder() == nullptr) {
        if (CZuDTD* ph = type->GetDefaultPlaceHolder(); ph && ph != type) finishOne(ph, finishOne);
    }
    finishOne(type, finishOne);
}

void CZuDataTypeRegistry::RegisterType(const CZuIdentified& ident, CZuDTD* type, DWORD lowFlags, CZuPCO* pco,
                                       int32_t constraintSelector)
{
    if (g_pProgress) g_pProgress(pco->GetIdText());
    const int32_t index = pco->AddRegisteredType(ident, type, lowFlags, constraintSelector);
    if (pco->GetFlags() & CZuPCO::flagSortedTypes) {
        for (int32_t i = index + 1; i < pco->GetRegisteredTypeCount(); ++i) {
            const CZuDTD* t = pco->GetRegisteredType(i)->GetType();
            auto it = m_typeMap.find(t);
            if (it != m_typeMap.end() && it->second.pPCO == pco && pco->FindRegisteredTypeIndex(t) == i)
                it->second.nIndex = i;
        }
    }
    EnterType(type, pco, index);
    FinishType(type);
}

void CZuDataTypeRegistry::AttachTransformer(CZuPCO* upper, CZuPCO::CTransformer* transformer)
{
    CZuPCO* lower = const_cast<CZuPCO*>(transformer->GetOwner());
    transformer->SetUpper(upper);
    lower->GetTransformersUp().Add(transformer);
    upper->GetTransformersDown().Add(transformer);
    if (upper->GetDecodingMode() == 0) upper->SetDecodingMode(transformer->GetMode());
    CArrayEx<CZuPCO*> above, visited;
    CZuPCO::CollectReachable(nullptr, upper, above, visited);
    for (CZuPCO* p : above) {
        CZuPCO::AddAllUnique(p->GetPCOsWithTransceivers(), lower->GetPCOsWithTransceivers());
        CZuPCO::AddAllUnique(p->GetBottomPCOs(), lower->GetBottomPCOs());
    }
}

void CZuDataTypeRegistry::AddNamedValue(const CZuIdentified& ident, CZuDV* val, DWORD flags)
{
    if (val && (val->GetFlags() & ZU_DV_READONLY) && !(flags & CNamedValue::flagVariable)) val->Validate(0);
    const int32_t n = m_namedValues.GetSize();
    m_namedValues.SetSize(n + 1);
    CNamedValue& rec = m_namedValues[n];
    rec.ident = ident;
    rec.pVal = val;
    rec.pScriptObject = nullptr;
    rec.dwFlags = flags;
    m_namedValues.GetIndexMap()[CNamedValues::CIndexKey(rec.ident.GetIdText())] = n;
    if (val) FinishType(val->GetDTD());
}

void CZuDataTypeRegistry::HidePCO(CZuPCO* pco)
{
    pco->AddFlags(CZuPCO::flagHidden);
}

void CZuDataTypeRegistry::RemovePCO(CZuPCO* pco)
{
    // 1. Unlink the transformers on both sides.
    auto drop = [](CArrayEx<CZuPCO::CTransformer*>& list, const CZuPCO::CTransformer* t) {
        for (int64_t i = list.GetSize() - 1; i >= 0; --i)
            if (list[i] == t) list.RemoveAt(i);
    };
    for (CZuPCO::CTransformer* t : pco->GetTransformersDown())
        drop(const_cast<CZuPCO*>(t->GetOwner())->GetTransformersUp(), t);
    for (CZuPCO::CTransformer* t : pco->GetTransformersUp())
        if (t->GetUpper()) drop(const_cast<CZuPCO*>(t->GetUpper())->GetTransformersDown(), t);
    pco->GetTransformersDown().RemoveAll();
    pco->GetTransformersUp().RemoveAll();
    // 2. The PCO is found by identity (two PCOs may share an id); later ones move down.
    int32_t index = -1;
    for (int32_t i = 0; i < m_pcos.GetSize(); ++i)
        if (m_pcos[i] == pco) index = i;
    if (index < 0) return;
    const int32_t n = m_pcos.GetSize();
    for (int32_t i = index + 1; i < n; ++i) {
        m_pcos[i]->SetRegistryIndex(i - 1);
        m_pcos[i - 1] = m_pcos[i];
    }
    m_pcos.SetSize(n - 1);
    auto& index2 = m_pcos.GetIndexMap();
    index2.RemoveAll();
    for (int32_t i = 0; i < m_pcos.GetSize(); ++i)
        index2[CPCOs::CIndexKey(m_pcos[i]->GetIdText())] = i;
    // 3. The others forget it.
    for (CZuPCO* other : m_pcos)
        if (other->ForgetRelatedPCO(pco))
            for (int32_t k = 0; k < other->GetRegisteredTypeCount(); ++k) {
                CZuPCO::CRegisteredType* r = other->GetRegisteredType(k);
                r->SetFlags(r->GetFlags() & ~0x30u);
            }
    // 4. Out of the lists.
    pco->SetRegistryIndex(-1);
    for (int64_t i = m_pcosWithTransceivers.GetSize() - 1; i >= 0; --i)
        if (m_pcosWithTransceivers[i] == pco) m_pcosWithTransceivers.RemoveAt(i);
    // 5. Its types leave the type map.
    for (int32_t k = 0; k < pco->GetRegisteredTypeCount(); ++k) {
        auto it = m_typeMap.find(pco->GetRegisteredType(k)->GetType());
        if (it != m_typeMap.end() && it->second.pPCO == pco) m_typeMap.erase(it);
    }
    m_removed.push_back(pco);
    ZuBumpRegistryGeneration();
}

CZuPCO* CZuDataTypeRegistry::FindPCO(const char* id) const
{
    const int32_t i = m_pcos.GetIdxById(id);
    return i >= 0 ? m_pcos[i] : nullptr;
}

int32_t CZuDataTypeRegistry::FindPCOIndex(const char* id) const
{
    return m_pcos.GetIdxById(id);
}

bool CZuDataTypeRegistry::LookupType(const CZuDTD* type, CPCOAndRegTypeInd& out) const
{
    const auto it = m_typeMap.find(type);
    if (it == m_typeMap.end()) return false;
    out = it->second;
    return true;
}

CZuPCO::CRegisteredType* CZuDataTypeRegistry::FindRegisteredType(const CZuDTD* type) const
{
    CPCOAndRegTypeInd where;
    if (!LookupType(type, where) || where.nIndex < 0 || where.nIndex >= where.pPCO->GetRegisteredTypeCount())
        return nullptr;
    return where.pPCO->GetRegisteredType(where.nIndex);
}

int32_t CZuDataTypeRegistry::GetDecodeMode(const CZuDTD* type) const
{
    CPCOAndRegTypeInd where;
    return LookupType(type, where) ? where.pPCO->GetDecodingMode() : 0;
}

const CZuDataTypeRegistry::CNamedValue* CZuDataTypeRegistry::FindNamedValue(const char* name) const
{
    const int32_t i = m_namedValues.GetIdxById(name);
    return i >= 0 ? &m_namedValues[i] : nullptr;
}

int32_t CZuDataTypeRegistry::FindNamedValueIndex(const char* name) const
{
    return m_namedValues.GetIdxById(name);
}
