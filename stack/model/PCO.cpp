#include "stack/model/PCO.h"

#include "stack/model/EventSets.h"
#include "stack/model/RegistryGeneration.h"
#include "stack/model/Transceiver.h"
#include "stack/model/Transformer.h"

#include <cstring>

// ---- registered types -------------------------------------------------------------------

CZuPCO::CRegisteredType::CRegisteredType(const CZuIdentified& ident, DWORD flags, CZuPCO* pco, CZuDTD* type)
    : CZuIdentified(ident), CZuIDispatchImplWoTI(0), m_pPCO(pco), m_pType(type)
{
    CZuIDispatchImplWoTI::m_dwFlags = flags;
}

CString CZuPCO::CRegisteredType::GetQualifiedName() const
{
    if (!m_pPCO) return GetId();
    const CZuIdentified* held = GetIdentified();
    CString text = m_pPCO->GetId();
    text += ".";
    text += held ? held->GetIdText() : GetIdText();
    return text;
}

const CZuIdentified* CZuPCO::CRegisteredType::GetIdentified() const
{
    if (!m_pPCO) return this;
    const CRegisteredType* held = m_pPCO->FindRegisteredTypeOf(m_pType);
    return held;
}

// ---- construction -------------------------------------------------------------------------

CZuPCO::CZuPCO(const char* domain, const CZuIdentified& ident, DWORD flags, const CZuEventCodeRange& eventCodes,
               const CArrayEx<CZuTypeDiscr*>& typeDiscrs, const CArrayEx<CTransformer*>& transformersDown,
               const CArrayEx<CTransceiver*>& transceivers, const CArrayEx<CEventSet*>& eventSets,
               const CArrayEx<CPrimitiveMap>& primitiveMaps, CEncocoGroupDescr* encocoGroup, int32_t registryIndex,
               const CArrayEx<CZuSegRules>& segRules, const CArrayEx<CZuSegStreamIdExtender>& segExtenders)
    : CZuIDispatchImplWoTI(0), CZuIdentified(ident), m_nSerialNo(ZuDrawSerialNo()), m_nRegistryIndex(registryIndex),
      m_strDomain(domain ? domain : ""), m_pEncocoGroup(encocoGroup), m_segRules(segRules), m_segExtenders(segExtenders)
{
    CZuIDispatchImplWoTI::m_dwFlags = flags;
    m_regTypes.GetIndexMap();

    for (CTransformer* t : transformersDown) {
        t->SetUpper(this);
        CZuPCO* lower = const_cast<CZuPCO*>(t->GetOwner());
        if (!(flags & flagNoAppendUp)) lower->m_transformersUp.Add(t);
        m_transformersDown.Add(t);
        AddAllUnique(m_pcosWithTransceivers, lower->m_pcosWithTransceivers);
        AddAllUnique(m_bottomPCOs, lower->m_bottomPCOs);
    }
    for (CTransceiver* x : transceivers) {
        x->SetOwnerPCO(this);
        m_transceivers.Add(x);
    }
    if (!m_transceivers.IsEmpty()) AddUnique(m_pcosWithTransceivers, this);
    if (flags & flagBottom) AddUnique(m_bottomPCOs, this);
    m_typeDiscrs = typeDiscrs;

    // The registered-types event set, with id and alias exchanged when asked.
    CZuIdentified setIdent(ident);
    if ((flags & flagAliasEventSet) && *ident.GetAliasText()) {
        setIdent = CZuIdentified(CString(ident.GetAliasText()), CString(ident.GetIdText()),
                                 CString(ident.GetDescriptionRaw()), ident.GetDocRef());
    }
    m_pRegTypesEventSet = std::make_unique<CEventSetRegTypes>(0, eventCodes, setIdent, this);
    m_eventSets.Add(m_pRegTypesEventSet.get());
    for (CEventSet* s : eventSets)
        m_eventSets.Add(s);
    m_primitiveMaps = primitiveMaps;
}

CZuPCO::~CZuPCO()
{
    ZuBumpRegistryGeneration();
    for (CRegisteredType* r : m_regTypes)
        delete r;
}

std::shared_ptr<CZuPCO::CTransformer> CZuPCO::GetEntryTransformer() const
{
    const DWORD mode = static_cast<DWORD>(m_nDecodingMode);
    std::lock_guard<std::mutex> g(m_entryLock);
    for (const auto& [made, t] : m_entryTransformers)
        if (made == mode) return t;
    auto t = std::make_shared<CTransformer>(nullptr, CZuValPath(), nullptr, mode, CArrayEx<CZuValPath>(),
                                            CArrayEx<CZuDC*>(), CArrayEx<CTransformer::CDirMap>(), nullptr, nullptr,
                                            nullptr, nullptr, nullptr, CZuBitString(), nullptr);
    t->SetUpper(this);
    m_entryTransformers.emplace_back(mode, t);
    return t;
}

// ---- registered types ---------------------------------------------------------------------

int32_t CZuPCO::AddRegisteredType(const CZuIdentified& ident, CZuDTD* type, DWORD lowFlags, int32_t constraintSelector)
{
    auto* rec =
        new CRegisteredType(ident, (lowFlags & 0xFFFF) | (static_cast<DWORD>(constraintSelector) << 16), this, type);
    const int32_t n = m_regTypes.GetSize();
    int32_t pos = n;
    if (CZuIDispatchImplWoTI::m_dwFlags & flagSortedTypes) {
        for (int32_t i = 0; i < n; ++i)
            if (ZuStrICmp(m_regTypes[i]->GetIdText(), rec->GetIdText()) >= 0) {
                pos = i;
                break;
            }
        for (auto& entry : m_typeIndex)
            if (entry.second >= pos) ++entry.second;
    }
    m_regTypes.SetSize(n + 1);
    for (int32_t i = n; i > pos; --i)
        m_regTypes[i] = m_regTypes[i - 1];
    m_regTypes[pos] = rec;
    auto& index = m_regTypes.GetIndexMap();
    if (pos < n) {
        // Later records moved up by one: their index entries follow (in order, so that of two
        // equal names the later record stays the one found).
        for (int32_t i = pos + 1; i <= n; ++i)
            index[CRegisteredTypes::CIndexKey(m_regTypes[i]->GetIdText())] = i;
        int32_t found = -1;
        if (!index.Lookup(CRegisteredTypes::CIndexKey(rec->GetIdText()), found)) index[rec->GetIdText()] = pos;
    } else {
        index[CRegisteredTypes::CIndexKey(rec->GetIdText())] = pos;
    }
    m_typeIndex[type] = pos;
    ZuBumpRegistryGeneration();
    return pos;
}

CZuPCO::CRegisteredType* CZuPCO::FindRegisteredType(const char* name) const
{
    const int32_t i = m_regTypes.GetIdxById(name);
    return i >= 0 ? m_regTypes[i] : nullptr;
}

int32_t CZuPCO::FindRegisteredTypeIndexByName(const char* name) const
{
    return m_regTypes.GetIdxById(name);
}

int32_t CZuPCO::FindRegisteredTypeIndex(const CZuDTD* type) const
{
    const auto it = m_typeIndex.find(type);
    return it == m_typeIndex.end() ? -1 : it->second;
}

CZuPCO::CRegisteredType* CZuPCO::FindRegisteredTypeOf(const CZuDTD* type) const
{
    const int32_t i = FindRegisteredTypeIndex(type);
    return i >= 0 && i < m_regTypes.GetSize() ? m_regTypes[i] : nullptr;
}

CZuDTD* CZuPCO::FindRegisteredTypeByMask(DWORD mask, int32_t start) const
{
    const int32_t n = m_regTypes.GetSize();
    if (n == 0) return nullptr;
    if (start < 0) start = 0;
    for (int32_t k = 0; k < n; ++k) {
        const CRegisteredType* r = m_regTypes[(start + k) % n];
        if (r->GetFlags() & mask) return r->GetType();
    }
    return nullptr;
}

// ---- visibility, reachability, type of data ---------------------------------------------------

bool CZuPCO::IsUserVisibleId(const char* id)
{
    const char* s = id ? id : "";
    if (strstr(s, " Service") && strncmp(s, "NetBIOS", 7) != 0) return false;
    if (strstr(s, "HAL")) return false;
    for (const char* name : {"VSCC", "Common", "Generic", "ASLI", "SIM-ME"})
        if (strcmp(s, name) == 0) return false;
    if (strstr(s, " Control") && !strstr(s, "CAPWAP")) return false;
    return true;
}

bool CZuPCO::IsUserVisible() const
{
    return IsUserVisibleId(GetIdText());
}

void CZuPCO::AddUnique(CArrayEx<CZuPCO*>& set, CZuPCO* pco)
{
    for (CZuPCO* p : set)
        if (p == pco) return;
    set.Add(pco);
}

void CZuPCO::AddAllUnique(CArrayEx<CZuPCO*>& set, const CArrayEx<CZuPCO*>& other)
{
    if (&set == &other) return;
    for (CZuPCO* p : other)
        AddUnique(set, p);
}

void CZuPCO::CollectReachable(const CArrayEx<CZuPCO*>* limit, CZuPCO* start, CArrayEx<CZuPCO*>& out,
                              CArrayEx<CZuPCO*>& visited)
{
    for (CZuPCO* v : visited)
        if (v == start) return;
    visited.Add(start);
    if (limit) {
        bool inside = false;
        for (CZuPCO* m : *limit) {
            if (m == start || (m->m_relations.GetSize() > start->m_nRegistryIndex &&
                               m->m_relations[start->m_nRegistryIndex] >= relBelowWeak)) {
                inside = true;
                break;
            }
        }
        if (!inside) return;
    }
    AddUnique(out, start);
    for (CTransformer* t : start->m_transformersUp) {
        if (CZuPCO* upper = const_cast<CZuPCO*>(t->GetUpper())) CollectReachable(limit, upper, out, visited);
        if (limit)
            for (const CZuPCO* p : t->GetReachablePCOsRef())
                AddUnique(out, const_cast<CZuPCO*>(p));
    }
}

CArrayEx<CZuPCO*> CZuPCO::CollectReachableAll(const CArrayEx<CZuPCO*>& pcos, const CArrayEx<CZuPCO*>* limit)
{
    CArrayEx<CZuPCO*> out;
    CArrayEx<CZuPCO*> visited;
    for (CZuPCO* p : pcos)
        for (CTransformer* t : p->m_transformersUp)
            if (CZuPCO* upper = const_cast<CZuPCO*>(t->GetUpper())) CollectReachable(limit, upper, out, visited);
    return out;
}

CZuDTD* CZuPCO::ChooseTypeOfData(const CZuBitString& data) const
{
    if (m_typeDiscrs.IsEmpty()) return m_regTypes.GetSize() > 0 ? m_regTypes[0]->GetType() : nullptr;
    int32_t index = -1;
    for (CZuTypeDiscr* d : m_typeDiscrs) {
        try {
            index = d->Get(data, nullptr);
        } catch (const CExceptionEx&) {
            return nullptr;
        }
        if (index != -1) break;
    }
    if (index < 0 || index >= m_regTypes.GetSize()) return nullptr;
    return m_regTypes[index]->GetType();
}

bool CZuPCO::ForgetRelatedPCO(const CZuPCO* pco)
{
    auto drop = [pco](CArrayEx<CZuPCO*>& set) {
        bool removed = false;
        for (int64_t i = set.GetSize() - 1; i >= 0; --i)
            if (set[i] == pco) {
                set.RemoveAt(i);
                removed = true;
            }
        return removed;
    };
    const bool fromFirst = drop(m_pcosWithTransceivers);
    drop(m_bottomPCOs);
    return fromFirst && m_pcosWithTransceivers.IsEmpty();
}

CString ZuFormatPCOList(const CArrayEx<CZuPCO*>& pcos, BOOL alwaysComma)
{
    CArrayEx<const CZuPCO*> list;
    for (CZuPCO* p : pcos)
        list.Add(p);
    return ZuFormatPCOList(list, alwaysComma);
}

CString ZuFormatPCOList(const CArrayEx<const CZuPCO*>& pcos, BOOL alwaysComma)
{
    CString text;
    bool first = true;
    const int64_t last = pcos.GetSize() - 1;
    for (int64_t i = 0; i <= last; ++i) {
        const CZuPCO* p = pcos[i];
        if (p->IsHidden()) continue;
        if (!first) text += (i == last && !alwaysComma) ? " or " : ", ";
        text += p->GetIdText();
        first = false;
    }
    return text;
}
