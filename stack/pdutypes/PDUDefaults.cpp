#include "stack/pdutypes/PDUDefaults.h"

#include "datatypes/datatypes.h"
#include "datatypes/encoding/DecodeDepth.h"
#include "stack/model/Transformer.h"
#include "stack/provider/ProviderState.h"
#include "stack/provider/ValueCopies.h"
#include "stack/registry/DataTypeRegistry.h"
#include "stack/send/SendPDUTree.h"

#include <mutex>
#include <set>

namespace {

std::unique_ptr<CZuPDUDefaults> g_pDefaults;
std::mutex g_defaultsLock;

bool HasTypeWithMask(const CZuPCO* pco, DWORD mask)
{
    for (const CZuPCO::CRegisteredType* rt : pco->GetRegisteredTypes())
        if (rt->GetFlags() & mask) return true;
    return false;
}

const CZuPCO* PCOOf(const CZuDV* v)
{
    CZuDataTypeRegistry* reg = ZuGetCurrentRegistry();
    CZuDataTypeRegistry::CPCOAndRegTypeInd where;
    if (!reg || !v || !reg->LookupType(v->GetDTD(), where)) return nullptr;
    return where.pPCO;
}

void AddUnique(CArrayEx<CZuDTD*>& list, CZuDTD* t)
{
    for (CZuDTD* x : list)
        if (x == t) return;
    list.Add(t);
}

// Whether a lower value can carry the upper values (a scratch node per upper value).
bool CanCarry(CZuDV* lower, const CArrayEx<const CZuDV*>& uppers)
{
    CArrayEx<CZuPDUNode*> nodes;
    std::vector<std::unique_ptr<CZuPDUNode>> owned;
    for (const CZuDV* u : uppers) {
        owned.push_back(std::make_unique<CZuPDUNode>(const_cast<CZuDV*>(u)));
        nodes.Add(owned.back().get());
    }
    return ZuPrepareSDUs(nodes, lower, TRUE);
}

std::unique_ptr<CZuDV> Fresh(const CZuPDUDefaults* defaults, const CZuDTD* type, DWORD flags)
{
    if (defaults) return std::unique_ptr<CZuDV>(defaults->GetFreshValue(type, flags));
    return ZuNewDV(type, flags);
}

} // namespace

void CZuPDUDefaults::BuildDefaults()
{
    CZuDataTypeRegistry* reg = ZuGetCurrentRegistry();
    if (!reg) return;
    struct CRow
    {
        const char* pco;
        const char* type;
    };
    static const CRow kRows[] = {{"ISUP ITU", "IAM"}, {"SIP", "INVITE"}, {"HTTP", "GET"},
                                 {"IPv4", "Frame"},   {"DNS", "Query"},  {"NTP", "NTP Regular Message"}};
    CZuPCO* pco = nullptr;
    const char* typeName = nullptr;
    for (size_t i = 0; i < std::size(kRows); ++i) {
        CZuPCO* p = reg->FindPCO(kRows[i].pco);
        if (i == 0 && !reg->FindPCO("MTP-HAL ITU")) continue;
        if (i + 1 < std::size(kRows) && (!p || (i >= 2 && p->IsHidden()))) continue;
        pco = p;
        typeName = kRows[i].type;
        break;
    }
    m_lowerByUpper[nullptr] = pco;
    if (!pco) return;
    CZuPCO::CRegisteredType* rt = pco->FindRegisteredType(typeName);
    CZuDTD* type = rt ? rt->GetType() : nullptr;
    m_topType[pco] = type;
    if (!type) return;
    std::unique_ptr<CZuDV> fresh = ZuNewDV(type, 16);
    const CArrayEx<CZuDTD*> carriers = ZuGetCarrierTypes(fresh.get(), TRUE);
    CZuDataTypeRegistry::CPCOAndRegTypeInd where;
    if (!carriers.IsEmpty() && reg->LookupType(carriers[0], where)) m_upperByLower[where.pPCO] = pco;
    SetValue(type, fresh.get());
}

CZuPCO* CZuPDUDefaults::BuiltInDefaultPCO() const
{
    CZuPDUDefaults built;
    built.BuildDefaults();
    auto it = built.m_lowerByUpper.find(nullptr);
    return it == built.m_lowerByUpper.end() ? nullptr : it->second;
}

void CZuPDUDefaults::SetPCOPair(const CZuPCO* upper, const CZuPCO* lower)
{
    m_lowerByUpper[upper] = const_cast<CZuPCO*>(lower);
    if (lower) m_upperByLower[lower] = const_cast<CZuPCO*>(upper);
}

void CZuPDUDefaults::SetType(const CZuPCO* pco, const CZuDTD* type, BOOL carrier)
{
    (carrier ? m_carrierType : m_topType)[pco] = const_cast<CZuDTD*>(type);
}

void CZuPDUDefaults::SetValue(const CZuDTD* type, const CZuDV* val)
{
    if (!type || !val) return;
    try {
        if (CZuDVRef(val, 1).Validate(0)) return;
    } catch (const CException&) {
        return;
    }
    m_lastValue[type] = ZuCloneDV(val, 16);
    // The leaf fields of the value become the remembered field values of the type, by path.
    std::map<CString, CField>& fields = m_fields[type];
    CZuValPath path;
    RememberFields(val, path, fields, 0);
}

void CZuPDUDefaults::RememberFields(const CZuDV* val, CZuValPath& path, std::map<CString, CField>& fields, int depth)
{
    if (!val || depth > kZuMaxDecodeDepth) return;
    // Arrays are not walked: their elements are no fields of the type.
    if (val->GetDTD()->AsArray()) return;
    const bool primitive = val->IsPrimitive();
    if (primitive && !path.IsEmpty()) {
        // A primitive value is a field; a fielded string is remembered whole (its size and the
        // bits no field covers), then field by field.
        try {
            fields[path.ToStr()] = CField{path, val->GetText()};
        } catch (const CException&) {
        }
    }
    const int32_t last = val->GetLastSubValIdx();
    for (int32_t i = val->GetChosenAltIdx(); i <= last && i >= 0; ++i) {
        if (val->IsAbsentExtension(i)) continue;
        const CZuDV* sub = val->GetSubValAt(i);
        if (!sub) continue;
        path.Add(val->GetSubValName(i, FALSE));
        RememberFields(sub, path, fields, depth + 1);
        path.RemoveAt(path.GetSize() - 1);
    }
}

CZuPCO* CZuPDUDefaults::GetLastLowerPCO(const CZuPCO* upper, DWORD mask) const
{
    auto it = m_lowerByUpper.find(upper);
    CZuPCO* p = it == m_lowerByUpper.end() ? nullptr : it->second;
    if (!upper && p && mask && !HasTypeWithMask(p, mask)) return BuiltInDefaultPCO();
    return p;
}

CZuPCO* CZuPDUDefaults::GetLastUpperPCO(const CZuPCO* lower, DWORD mask) const
{
    auto it = m_upperByLower.find(lower);
    CZuPCO* p = it == m_upperByLower.end() ? nullptr : it->second;
    if (!lower && p && mask && !HasTypeWithMask(p, mask)) return BuiltInDefaultPCO();
    return p;
}

CZuDTD* CZuPDUDefaults::GetLastType(const CZuPCO* pco, BOOL carrier, DWORD mask) const
{
    const auto& map = carrier ? m_carrierType : m_topType;
    auto it = map.find(pco);
    if (!pco || it == map.end() || !it->second) return nullptr;
    int32_t start = pco->FindRegisteredTypeIndex(it->second);
    return pco->FindRegisteredTypeByMask(mask, start < 0 ? 0 : start);
}

CZuDV* CZuPDUDefaults::GetLastValue(const CZuDTD* type) const
{
    auto it = m_lastValue.find(type);
    return it == m_lastValue.end() ? nullptr : ZuCloneDV(it->second.get(), 16).release();
}

CZuDV* CZuPDUDefaults::GetFreshValue(const CZuDTD* type, DWORD creationFlags) const
{
    std::unique_ptr<CZuDV> v = ZuNewDV(type, creationFlags);
    auto it = m_fields.find(type);
    if (it != m_fields.end())
        // In path order, so a structure's members come after the members before them and a
        // fielded string's fields after the string.
        for (const auto& f : it->second) {
            try {
                if (CZuDV* m = CZuDVRef(v.get(), 0).FindByPath(f.second.path, ZU_FIND_FIRST | ZU_FIND_NO_EXTRA_NAMES))
                    m->SetValueFromText(f.second.text, nullptr, TRUE);
            } catch (const CException&) {
            }
        }
    return v.release();
}

const CArrayEx<CZuPCO*>* CZuPDUDefaults::GetPCOList(const CZuPCO* pco) const
{
    auto it = m_pcoLists.find(pco);
    return it == m_pcoLists.end() ? nullptr : &it->second;
}

CZuPDUDefaults* ZuGetPDUDefaults()
{
    std::lock_guard<std::mutex> lock(g_defaultsLock);
    if (!g_pDefaults) {
        g_pDefaults = std::make_unique<CZuPDUDefaults>();
        g_pDefaults->BuildDefaults();
    }
    return g_pDefaults.get();
}

void ZuResetPDUDefaults()
{
    std::lock_guard<std::mutex> lock(g_defaultsLock);
    g_pDefaults.reset();
}

CArrayEx<CZuDTD*> ZuGetCarrierTypes(const CZuDV* upper, BOOL firstOnly, const CArrayEx<CZuPDUNode*>* uppers,
                                    const CZuPDUDefaults* defaults)
{
    CArrayEx<CZuDTD*> result;
    const CZuPCO* pco = PCOOf(upper);
    if (!pco) return result;
    CArrayEx<const CZuDV*> carried;
    if (uppers) {
        for (const CZuPDUNode* n : *uppers)
            if (n && n->GetValue()) carried.Add(n->GetValue());
    } else {
        carried.Add(upper);
    }
    for (int pass = 0; pass < 2; ++pass)
        for (const CZuPCO::CTransformer* t : pco->GetTransformersDown()) {
            const CZuPCO* lower = t->GetOwner();
            if (lower->GetTransceivers().IsEmpty() != (pass == 1)) continue;
            for (const CZuPCO::CRegisteredType* rt : lower->GetRegisteredTypes()) {
                if (!(rt->GetFlags() & CZuPCO::CRegisteredType::flagSendable) || !rt->GetType()) continue;
                std::unique_ptr<CZuDV> fresh = Fresh(defaults, rt->GetType(), 16);
                if (!CanCarry(fresh.get(), carried)) continue;
                AddUnique(result, rt->GetType());
                if (firstOnly) return result;
            }
        }
    return result;
}

CArrayEx<CZuDTD*> ZuGetUpperTypes(CZuPDUNode* node, BOOL forSending, BOOL firstOnly, const CZuPDUDefaults* defaults)
{
    CArrayEx<CZuDTD*> result;
    const DWORD need = forSending ? CZuPCO::CRegisteredType::flagSendable : 0xFFFFFFFF;
    if (!node || !node->GetValue()) {
        CZuDataTypeRegistry* reg = ZuGetCurrentRegistry();
        if (!reg) return result;
        for (const CZuPCO* p : reg->GetPCOs()) {
            if (p->IsHidden()) continue;
            if (forSending ? p->GetTransceivers().IsEmpty() : !(p->GetFlags() & CZuPCO::flagBottom)) continue;
            for (const CZuPCO::CRegisteredType* rt : p->GetRegisteredTypes())
                if (rt->GetType() && (!forSending || (rt->GetFlags() & need))) {
                    AddUnique(result, rt->GetType());
                    if (firstOnly) return result;
                }
        }
        return result;
    }
    CZuDV* lowerVal = node->GetValue();
    const CZuPCO* pco = PCOOf(lowerVal);
    if (!pco) return result;
    for (const CZuPCO::CTransformer* t : pco->GetTransformersUp()) {
        const CZuPCO* up = t->GetUpper();
        if (!up || up->IsHidden()) continue;
        const bool loose = t->GetUpperTypeConstraints().IsEmpty() && node->GetChildCount() == 0;
        bool applies = false;
        if (loose) {
            std::unique_ptr<CZuDV> scratch = ZuCloneDV(lowerVal, 16);
            applies = t->CanApplyTo(scratch.get(), nullptr, FALSE);
        }
        for (const CZuPCO::CRegisteredType* rt : up->GetRegisteredTypes()) {
            if (!rt->GetType() || (forSending && !(rt->GetFlags() & need))) continue;
            bool ok = applies;
            if (!loose) {
                std::unique_ptr<CZuDV> fresh = Fresh(defaults, rt->GetType(), 16);
                std::unique_ptr<CZuDV> scratch = ZuCloneDV(lowerVal, 16);
                CArrayEx<const CZuDV*> carried;
                for (int64_t i = 0; i < node->GetChildCount(); ++i)
                    if (node->GetChild(i) && node->GetChild(i)->GetValue()) carried.Add(node->GetChild(i)->GetValue());
                carried.Add(fresh.get());
                ok = CanCarry(scratch.get(), carried);
            }
            if (!ok) continue;
            AddUnique(result, rt->GetType());
            if (firstOnly) return result;
        }
    }
    return result;
}

CZuDV* ZuMakeLowerPDU(CZuPDUNode* node, const CZuPDUDefaults* defaults, const CZuDTD* wanted)
{
    const CZuDV* upperVal = node ? node->GetValue() : nullptr;
    const CZuPCO* upper = PCOOf(upperVal);
    CZuPCO* lower = defaults ? defaults->GetLastLowerPCO(upper, CZuPCO::CRegisteredType::flagSendable) : nullptr;
    if (!lower && upper && !upper->GetTransformersDown().IsEmpty())
        lower = const_cast<CZuPCO*>(upper->GetTransformersDown()[0]->GetOwner());
    auto carries = [&](CZuDV* v) {
        if (!upperVal) return true;
        CArrayEx<const CZuDV*> carried;
        carried.Add(upperVal);
        return CanCarry(v, carried);
    };
    if (!wanted && lower) {
        CZuDTD* last =
            defaults ? defaults->GetLastType(lower, upperVal ? TRUE : FALSE, CZuPCO::CRegisteredType::flagSendable)
                     : nullptr;
        if (last && defaults)
            if (std::unique_ptr<CZuDV> copy{defaults->GetLastValue(last)}; copy && carries(copy.get()))
                return copy.release();
        if (upperVal) {
            const CArrayEx<CZuDTD*> c = ZuGetCarrierTypes(upperVal, TRUE, nullptr, defaults);
            wanted = c.IsEmpty() ? nullptr : c[0];
        } else {
            wanted = last ? last : lower->FindRegisteredTypeByMask(CZuPCO::CRegisteredType::flagSendable, 0);
        }
    }
    if (!wanted) return nullptr;
    std::unique_ptr<CZuDV> v = Fresh(defaults, wanted, 16);
    if (upperVal && !carries(v.get())) {
        v = ZuNewDV(wanted, 16);
        carries(v.get());
    }
    return v.release();
}

CZuDV* ZuNewUpperPDUValue(CZuPDUNode* node, const CZuPDUDefaults* defaults, const CZuDTD* requested)
{
    const CZuPCO* P = PCOOf(node ? node->GetValue() : nullptr);
    const CZuPCO* U = defaults ? defaults->GetLastUpperPCO(P, 0) : nullptr;
    if (!U && P && !P->GetTransformersUp().IsEmpty()) U = P->GetTransformersUp()[0]->GetUpper();
    if (!requested && U && defaults) {
        if (CZuDTD* t = defaults->GetLastType(U, FALSE, 0xFFFFFFFF)) {
            std::unique_ptr<CZuDV> copy{defaults->GetLastValue(t)};
            if (copy) {
                if (!node || !node->GetValue()) return copy.release();
                std::unique_ptr<CZuDV> scratch = ZuCloneDV(node->GetValue(), 16);
                CArrayEx<const CZuDV*> carried;
                carried.Add(copy.get());
                if (CanCarry(scratch.get(), carried)) return copy.release();
            }
        }
    }
    if (!requested) {
        const CArrayEx<CZuDTD*> c = ZuGetUpperTypes(node, TRUE, TRUE, defaults);
        requested = c.IsEmpty() ? nullptr : c[0];
    }
    if (!requested) return nullptr;
    return Fresh(defaults, requested, 16).release();
}

bool ZuCanAddUpperPDU(CZuPDUNode* node)
{
    return !ZuGetUpperTypes(node, TRUE, TRUE).IsEmpty();
}

bool ZuCanCarryChildrenWith(CZuPDUNode* node, const CArrayEx<CZuDTD*>& types)
{
    for (CZuDTD* t : types) {
        if (!t) continue;
        std::unique_ptr<CZuDV> v = ZuNewDV(t, 16);
        CZuPDUNode extra(v.get());
        CArrayEx<CZuPDUNode*> uppers;
        if (node)
            for (int64_t i = 0; i < node->GetChildCount(); ++i)
                if (node->GetChild(i)) uppers.Add(node->GetChild(i));
        uppers.Add(&extra);
        const bool ok = !ZuGetCarrierTypes(v.get(), TRUE, &uppers).IsEmpty();
        extra.SetValue(nullptr);
        if (ok) return true;
    }
    return false;
}

bool ZuMayLeaveNode(const CZuPDUNode* node, int32_t mode, bool (*pcoTest)(const CZuPCO*), BOOL ownFlag)
{
    if (!node) return false;
    if (node->GetChildCount() == 0) return ownFlag != FALSE;
    if (mode != 0 || node->GetChildCount() != 1 || !node->GetChild(0)) return false;
    const CZuPCO* pco = PCOOf(node->GetChild(0)->GetValue());
    if (!pco) return false;
    return pcoTest ? pcoTest(pco) : (pco->GetFlags() & CZuPCO::flagBottom) != 0;
}

void ZuRestackPDUTree(CZuObjectPDUTree* tree, CZuPDUNode* node, CZuDV* newValue, const CZuPDUDefaults* defaults,
                      BOOL sending, CArrayEx<CZuObjectPDUTree*>* cutAway)
{
    if (!tree) return;
    if (!node) node = tree->LeftmostLeaf();
    delete node->GetValue();
    node->SetValue(newValue);
    std::set<const CZuPCO*> used;
    used.insert(PCOOf(newValue));
    for (CZuPDUNode* upper = node; upper->GetParent(); upper = upper->GetParent()) {
        CZuPDUNode* lower = upper->GetParent();
        CZuDV* lv = lower->GetValue();
        const CZuPCO* lp = PCOOf(lv);
        bool fits = false;
        if (lv && upper->GetValue()) {
            const CZuPCO::CTransformer* t = ZuFindTransformerTo(upper->GetValue(), lv);
            fits = t && ZuPrepareSDUs(upper, lv, TRUE);
        }
        if (fits) {
            used.insert(lp);
            const bool bottom =
                sending ? lp && !lp->GetTransceivers().IsEmpty() : lp && (lp->GetFlags() & CZuPCO::flagBottom);
            if (bottom) return;
            continue;
        }
        if (lower->GetChildCount() > 1) {
            // The changed branch leaves the lower PDU that carries other branches too.
            if (cutAway) {
                auto* cut = new CZuObjectPDUTree(*upper, tree->GetCreationFlags());
                cutAway->Add(cut);
            }
            for (int64_t i = 0; i < lower->GetChildCount(); ++i)
                if (lower->GetChild(i) == upper) {
                    CZuPDUNode* gone = lower->RemoveChildAt(i);
                    CZuPDUNode* p = gone;
                    CArrayEx<CZuDV*> values;
                    std::vector<CZuPDUNode*> stack{p};
                    while (!stack.empty()) {
                        CZuPDUNode* x = stack.back();
                        stack.pop_back();
                        if (x->GetValue()) values.Add(x->GetValue());
                        for (int64_t k = 0; k < x->GetChildCount(); ++k)
                            if (x->GetChild(k)) stack.push_back(x->GetChild(k));
                    }
                    delete gone;
                    for (CZuDV* v : values)
                        delete v;
                    break;
                }
            return;
        }
        // A new lower PDU of a PCO not used on this walk.
        std::unique_ptr<CZuDV> made;
        for (CZuDTD* t : ZuGetCarrierTypes(upper->GetValue(), FALSE, nullptr, defaults)) {
            CZuDataTypeRegistry::CPCOAndRegTypeInd w;
            CZuDataTypeRegistry* reg = ZuGetCurrentRegistry();
            if (!reg || !reg->LookupType(t, w) || used.count(w.pPCO)) continue;
            made.reset(ZuMakeLowerPDU(upper, defaults, t));
            if (made) break;
        }
        if (!made) return;
        used.insert(PCOOf(made.get()));
        delete lower->GetValue();
        lower->SetValue(made.release());
    }
}

bool ZuSetPDUNodeValue(CZuPDUNode* node, CZuDV* value, BOOL assigned, BOOL addUnder, CZuPDUNode** added)
{
    if (added) *added = nullptr;
    if (!node) {
        delete value;
        return false;
    }
    if (addUnder) {
        auto* child = new CZuPDUNode(value);
        node->InsertChild(child);
        node = child;
        if (added) *added = child;
    } else if (node->GetValue() != value) {
        delete node->GetValue();
        node->SetValue(value);
    }
    bool fits = true;
    if (assigned) {
        // The node must still carry its upper PDUs as they are.
        CArrayEx<CZuPDUNode*> uppers;
        for (int64_t i = 0; i < node->GetChildCount(); ++i)
            if (node->GetChild(i) && node->GetChild(i)->GetValue()) uppers.Add(node->GetChild(i));
        if (!uppers.IsEmpty() && value) fits = ZuPrepareSDUs(uppers, value, TRUE);
    } else {
        // Outside the assigned state the upper PDUs of the old value go.
        for (int64_t i = node->GetChildCount(); i-- > 0;) {
            CZuPDUNode* child = node->GetChild(i);
            ZuClearPDUTree(child);
            delete node->RemoveChildAt(i);
        }
    }
    // The lower PDU must carry the node (among its siblings).
    if (CZuPDUNode* lower = node->GetParent(); lower && lower->GetValue() && value) {
        CArrayEx<CZuPDUNode*> siblings;
        for (int64_t i = 0; i < lower->GetChildCount(); ++i)
            if (lower->GetChild(i) && lower->GetChild(i)->GetValue()) siblings.Add(lower->GetChild(i));
        fits = ZuPrepareSDUs(siblings, lower->GetValue(), TRUE) && fits;
    }
    return fits;
}
