// The checks that keep a Receive step's PCO set and field references in line with the stack
// model, and the matching checks of Send assignments and of operations.
#include "flowchart/model/Actions.h"
#include "stack/model/Transformer.h"
#include "stack/pdutypes/PDUDefaults.h"
#include "stack/provider/Provider.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"
#include "stack/send/SendPDUTree.h"

#include <algorithm>

namespace {

using CPCOs = CArrayEx<CZuPCO*>;
constexpr DWORD kReceivable = CZuPCO::CRegisteredType::flagReceivable;
constexpr DWORD kCountedTogether = CZuPCO::CRegisteredType::flagCountedTogether;

bool Holds(const CPCOs& list, const CZuPCO* pco)
{
    for (int64_t i = 0; i < list.GetSize(); ++i)
        if (list[i] == pco) return true;
    return false;
}

void AddOnce(CPCOs& list, CZuPCO* pco)
{
    if (pco && !Holds(list, pco)) list.Add(pco);
}

bool HasReceivableType(const CZuPCO* pco)
{
    if (!pco) return false;
    for (int32_t i = 0; i < pco->GetRegisteredTypeCount(); ++i)
        if (pco->GetRegisteredType(i)->GetRegFlags() & kReceivable) return true;
    return false;
}

bool CarriesReceiveFlag(const CZuGnrlzdPDUType& type)
{
    if (const CZuPCO::CRegisteredType* rt = type.GetRegisteredType()) return (rt->GetRegFlags() & kReceivable) != 0;
    return type.IsWholePCO() && HasReceivableType(type.GetPCO());
}

// Whether lower lies below upper through the transformers.
bool IsBelow(CZuPCO* upper, const CZuPCO* lower)
{
    if (!upper || !lower || upper == lower) return false;
    const BYTE rel = upper->GetStackRelation(lower);
    return rel == CZuPCO::relBelow || rel == CZuPCO::relBelowWeak;
}

// The PCOs that appending FindAmbiguityPCO's proposals adds, until it proposes none.
void AppendProposals(CZuMSActionReceive& r, const CPCOs* preferred)
{
    // Every proposal is a PCO outside the set, so the registry's size bounds the rounds.
    const CZuDataTypeRegistry* registry = ZuGetCurrentRegistry();
    const int32_t rounds = registry ? registry->GetPCOCount() + 1 : 0;
    for (int32_t i = 0; i < rounds; ++i) {
        CZuPCO* pco = r.FindAmbiguityPCO(nullptr, preferred);
        if (!pco || Holds(r.m_AdditionalPCOs, pco)) return;
        r.m_AdditionalPCOs.Add(pco);
    }
}

// The first ambiguity met climbing from a PCO towards the set, where the set's own PCOs count as
// named upper layers (so naming a layer settles the choice it stands in).
std::unique_ptr<CZuProvider::CAmbiguityException> AmbiguityAbove(const CZuPCO* pco, const CPCOs& set,
                                                                 CArrayEx<const CZuPCO*>& visited)
{
    for (const CZuPCO* v : visited)
        if (v == pco) return nullptr;
    visited.Add(pco);
    std::unique_ptr<CZuProvider::CAmbiguityException> found;
    const CArrayEx<CZuPCO::CTransformer*> next = CZuProvider::CollectCandidateTransformers(pco, &set, &set, 0, &found);
    if (found) return found;
    for (const CZuPCO::CTransformer* t : next)
        if (t && t->GetUpper())
            if (auto a = AmbiguityAbove(t->GetUpper(), set, visited)) return a;
    return nullptr;
}

// The chain of the last recorded stack: the last top PCO, then each PCO recorded below the one
// before.
CPCOs LastStack(const CZuPDUDefaults* defaults)
{
    CPCOs chain;
    if (!defaults) return chain;
    for (CZuPCO* p = defaults->GetLastLowerPCO(nullptr, 0); p && !Holds(chain, p); p = defaults->GetLastLowerPCO(p, 0))
        chain.Add(p);
    return chain;
}

int32_t CheckAgainstVars(CZuEngineRecords::CUDVarAss& entry, const CZuEngineRecords::CUDVars& vars, CZuPDUNode* packet)
{
    try {
        return entry.Check(vars, packet, FALSE, nullptr, 0);
    } catch (...) {
        return 0;
    }
}

// Calls f on every PDU node below root in tree order until it answers true.
template <class F> const CZuPDUNode* FindNode(const CZuPDUNode& node, F f)
{
    if (node.GetValue() && f(node)) return &node;
    for (int64_t i = 0; i < node.GetChildCount(); ++i)
        if (const CZuPDUNode* child = node.GetChild(i))
            if (const CZuPDUNode* hit = FindNode(*child, f)) return hit;
    return nullptr;
}

const CZuPCO::CRegisteredType* RegTypeOfNode(const CZuPDUNode& node)
{
    CZuDataTypeRegistry* registry = ZuGetCurrentRegistry();
    return registry && node.GetValue() ? registry->FindRegisteredType(node.GetValue()->GetDTD()) : nullptr;
}

// Whether two PCOs share a PCO that lies directly below both through a transformer.
bool ShareLowerPCO(const CZuPCO* a, const CZuPCO* b)
{
    if (!a || !b) return false;
    for (const CZuPCO::CTransformer* ta : a->GetTransformersDown())
        for (const CZuPCO::CTransformer* tb : b->GetTransformersDown())
            if (ta && tb && ta->GetOwner() && ta->GetOwner() == tb->GetOwner()) return true;
    return false;
}

} // namespace

// ---- PCO lists ----

CArrayEx<CZuPCO*> CZuMSActionReceive::CollectPCOs(const CZuGnrlzdPDUTypes& types)
{
    CPCOs out;
    for (int64_t i = 0; i < types.GetSize(); ++i)
        AddOnce(out, types[i].GetPCO());
    return out;
}

void CZuMSActionReceive::Subtract(const CArrayEx<CZuPCO*>& list, const CArrayEx<CZuPCO*>& remove,
                                  CArrayEx<CZuPCO*>& result)
{
    CPCOs kept;
    for (int64_t i = 0; i < list.GetSize(); ++i)
        if (!Holds(remove, list[i])) kept.Add(list[i]);
    result = kept;
}

CArrayEx<CZuPCO*> CZuMSActionReceive::CollectPCOsBelow(const CArrayEx<CZuPCO*>& list)
{
    CPCOs out;
    CZuDataTypeRegistry* registry = ZuGetCurrentRegistry();
    if (!registry) return out;
    for (int32_t i = 0; i < registry->GetPCOCount(); ++i) {
        CZuPCO* candidate = registry->GetPCO(i);
        for (int64_t k = 0; k < list.GetSize(); ++k)
            if (IsBelow(list[k], candidate)) {
                out.Add(candidate);
                break;
            }
    }
    return out;
}

int32_t CZuMSActionReceive::CompareInstanceKeyConditions(const CZuEngineRecords::CUDVarAss& a,
                                                         const CZuEngineRecords::CUDVarAss& b)
{
    if (a.IsGreater(b)) return 1;
    if (b.IsGreater(a)) return -1;
    return 0;
}

// ---- Receive ----

CZuDTD* CZuMSActionReceive::GetSingleExpectedDTD() const
{
    if (m_ExpectedTypes.GetSize() != 1 || m_AdditionalPCOs.GetSize() != 0) return nullptr;
    const CZuGnrlzdPDUType& t = m_ExpectedTypes[0];
    if (CZuDTD* dtd = t.GetDTD()) return dtd;
    const CZuPCO* pco = t.IsWholePCO() ? t.GetPCO() : nullptr;
    if (pco && pco->GetRegisteredTypeCount() == 1) return pco->GetRegisteredType(0)->GetType();
    return nullptr;
}

CZuPCO* CZuMSActionReceive::FindAmbiguityPCO(std::unique_ptr<CZuExceptionDV>* report,
                                             const CArrayEx<CZuPCO*>* preferred) const
{
    CPCOs set;
    for (int64_t i = 0; i < m_ExpectedTypes.GetSize(); ++i)
        if (CZuPCO* p = m_ExpectedTypes[i].GetPCO()) set.Add(p);
    for (int64_t i = 0; i < m_AdditionalPCOs.GetSize(); ++i)
        if (m_AdditionalPCOs[i]) set.Add(m_AdditionalPCOs[i]);
    if (set.GetSize() == 0) return nullptr;
    CArrayEx<const CZuPCO*> visited;
    std::unique_ptr<CZuProvider::CAmbiguityException> found;
    // Packets may enter at any layer of the set or below it.
    CPCOs starts = set;
    const CPCOs below = CollectPCOsBelow(set);
    for (int64_t i = 0; i < below.GetSize(); ++i)
        AddOnce(starts, below[i]);
    for (int64_t i = 0; i < starts.GetSize() && !found; ++i)
        found = AmbiguityAbove(starts[i], set, visited);
    if (!found) return nullptr;
    CZuPCO* result = nullptr;
    const CPCOs& alternatives = found->GetUpperPCOs();
    if (preferred)
        for (int64_t i = 0; i < alternatives.GetSize() && !result; ++i)
            if (alternatives[i] && !Holds(set, alternatives[i]) && Holds(*preferred, alternatives[i]))
                result = alternatives[i];
    for (int64_t i = 0; i < alternatives.GetSize() && !result; ++i)
        if (alternatives[i] && !Holds(set, alternatives[i])) result = alternatives[i];
    if (report) *report = std::move(found);
    return result;
}

CArrayEx<CZuPCO*> CZuMSActionReceive::GetCandidateAdditionalPCOs(int32_t editIndex) const
{
    const CPCOs expected = CollectPCOs(m_ExpectedTypes);
    CPCOs remove;
    for (int64_t i = 0; i < m_AdditionalPCOs.GetSize(); ++i)
        if (i != editIndex) remove.Add(m_AdditionalPCOs[i]);
    if (expected.GetSize() == 1) remove.Add(expected[0]);
    CPCOs result;
    Subtract(CollectPCOsBelow(expected), remove, result);
    return result;
}

void CZuMSActionReceive::PruneAdditionalPCOs(const CZuMSOptions& options)
{
    const CPCOs below = CollectPCOsBelow(CollectPCOs(m_ExpectedTypes));
    for (int64_t i = m_AdditionalPCOs.GetSize() - 1; i >= 0; --i)
        if (!Holds(below, m_AdditionalPCOs[i])) m_AdditionalPCOs.RemoveAt(i);
    if (options.m_CheckAmbiguities) AppendProposals(*this, nullptr);
}

CArrayEx<CZuDTD*> CZuMSActionReceive::CollectAccessibleDTDs(const CArrayEx<CZuPCO*>* instead,
                                                            const CArrayEx<CZuPCO*>* leaveOut, bool firstOnly) const
{
    const CPCOs expected = CollectPCOs(m_ExpectedTypes);
    CPCOs sources = expected;
    for (int64_t i = 0; i < m_AdditionalPCOs.GetSize(); ++i)
        if (m_AdditionalPCOs[i]) sources.Add(m_AdditionalPCOs[i]);
    CPCOs list = instead && instead->GetSize() > 0 ? *instead : sources;
    if (leaveOut) Subtract(list, *leaveOut, list);

    CArrayEx<CZuDTD*> out;
    for (int64_t i = 0; i < list.GetSize(); ++i) {
        const CZuPCO* pco = list[i];
        if (!pco) continue;
        // The transformers that link the PCO with the expected and additional PCOs.
        CArrayEx<const CZuPCO::CTransformer*> links;
        for (const CZuPCO::CTransformer* t : pco->GetTransformersDown())
            if (t && Holds(sources, const_cast<CZuPCO*>(t->GetOwner()))) links.Add(t);
        for (const CZuPCO::CTransformer* t : pco->GetTransformersUp())
            if (t && Holds(sources, const_cast<CZuPCO*>(t->GetUpper()))) links.Add(t);
        bool reached = false;
        if (!Holds(expected, const_cast<CZuPCO*>(pco)) && links.GetSize() == 0 &&
            pco->GetTransformersDown().GetSize() > 0) {
            for (const CZuPCO::CTransformer* down : pco->GetTransformersDown()) {
                const CZuPCO* lower = down ? down->GetOwner() : nullptr;
                if (!lower) continue;
                for (const CZuPCO::CTransformer* up : lower->GetTransformersUp())
                    if (up && up != down && up->GetUpper() != pco)
                        for (const CZuPCO* r : up->GetReachablePCOsRef())
                            if (r == pco) reached = true;
            }
        }
        const bool additional = Holds(m_AdditionalPCOs, const_cast<CZuPCO*>(pco));
        for (int32_t k = 0; k < pco->GetRegisteredTypeCount(); ++k) {
            const CZuPCO::CRegisteredType* rt = pco->GetRegisteredType(k);
            if (!(rt->GetRegFlags() & kReceivable)) continue;
            CZuDTD* dtd = rt->GetType();
            bool qualifies = reached || (rt->GetRegFlags() & kCountedTogether) || m_ExpectedTypes.MatchesDTD(dtd);
            if (!qualifies && additional && dtd) {
                try {
                    std::unique_ptr<CZuDV> fresh = dtd->CreateDV(CZuObjectPDUTree::kDefaultCreationFlags, nullptr, -1);
                    for (int64_t n = 0; n < links.GetSize() && !qualifies && fresh; ++n)
                        if (links[n]->GetOwner() == pco) {
                            CZuPCO::CTransformer::CUsedHosts used;
                            qualifies = links[n]->CanApplyTo(fresh.get(), &used, FALSE);
                        }
                } catch (...) {
                    // A value that cannot be made or checked does not qualify the type.
                }
            }
            if (!qualifies || !dtd) continue;
            bool seen = false;
            for (int64_t n = 0; n < out.GetSize() && !seen; ++n)
                seen = out[n] == dtd;
            if (seen) continue;
            out.Add(dtd);
            if (firstOnly) return out;
        }
    }
    return out;
}

bool CZuMSActionReceive::CheckReceiveAssignment(CZuEngineRecords::CUDVarAss& entry,
                                                const CZuEngineRecords::CUDVars* vars, bool) const
{
    if (CZuDTD* single = GetSingleExpectedDTD()) {
        entry.m_pduType = CZuGnrlzdPDUType(static_cast<const CZuDTD*>(single));
        entry.m_nSameTypeIdx = -1;
    } else {
        bool fits = false;
        if (CZuDTD* dtd = entry.m_pduType.GetDTD()) {
            const CArrayEx<CZuDTD*> accessible = CollectAccessibleDTDs();
            for (int64_t i = 0; i < accessible.GetSize() && !fits; ++i)
                fits = accessible[i] == dtd;
        } else if (entry.m_pduType.IsWholePCO()) {
            CZuPCO* pco = entry.m_pduType.GetPCO();
            fits = Holds(CollectPCOs(m_ExpectedTypes), pco) || Holds(m_AdditionalPCOs, pco);
        }
        if (!fits) {
            if (m_ExpectedTypes.GetSize() == 0) return false;
            entry.m_pduType = m_ExpectedTypes[0];
            entry.m_nSameTypeIdx = -1;
        }
    }
    return !vars || CheckAgainstVars(entry, *vars, nullptr) != 0;
}

void CZuMSActionReceive::ValidateAssignments(const CZuEngineRecords::CUDVars* vars)
{
    if (!vars) return;
    for (int64_t i = m_InstanceKey.GetSize() - 1; i >= 0; --i)
        if (!CheckReceiveAssignment(m_InstanceKey[i], vars, true)) m_InstanceKey[i].m_dwFlags |= 1;
    for (int64_t i = m_Assignments.GetSize() - 1; i >= 0; --i)
        if (!CheckReceiveAssignment(m_Assignments[i], vars, false)) m_Assignments[i].m_dwFlags |= 1;
    CZuEngineRecords::CUDVarAss* first = m_InstanceKey.GetData();
    std::stable_sort(first, first + m_InstanceKey.GetSize(),
                     [](const CZuEngineRecords::CUDVarAss& a, const CZuEngineRecords::CUDVarAss& b) {
                         return CompareInstanceKeyConditions(a, b) < 0;
                     });
}

CArrayEx<CString> CZuMSActionReceive::CollectAuxTexts(bool includeAuxText) const
{
    CArrayEx<CString> names;
    auto add = [&names](const CString& text) {
        if (text.IsEmpty()) return;
        for (int64_t i = 0; i < names.GetSize(); ++i)
            if (names[i] == text) return;
        names.Add(text);
    };
    if (includeAuxText) add(m_AuxText);
    for (int64_t i = 0; i < m_AuxTexts.GetSize(); ++i)
        add(m_AuxTexts[i]);
    return names;
}

void CZuMSActionReceive::ClearAuxTexts(const CZuEngineRecords::CUDVars*, bool clear)
{
    if (!clear) return;
    m_AuxText.Empty();
    m_AuxTexts.RemoveAll();
}

void CZuMSActionReceive::Adjust(const CZuMSAdjustContext& ctx)
{
    const CZuMSOptions& options = ctx.options ? *ctx.options : ZuGetMSOptions();
    CZuPDUDefaults* defaults = ctx.defaults ? ctx.defaults : ZuGetPDUDefaults();
    // Expected types: all must still be receivable, else the list starts over.
    for (int64_t i = 0; i < m_ExpectedTypes.GetSize(); ++i)
        if (!CarriesReceiveFlag(m_ExpectedTypes[i])) {
            m_ExpectedTypes.RemoveAll();
            break;
        }
    if (m_ExpectedTypes.GetSize() == 0) {
        CZuPCO* pco = defaults ? defaults->GetLastLowerPCO(nullptr, 0) : nullptr;
        if (!HasReceivableType(pco)) pco = nullptr;
        CZuDTD* type = pco ? defaults->GetLastType(pco, FALSE, kReceivable) : nullptr;
        if (type)
            m_ExpectedTypes.Add(CZuGnrlzdPDUType(pco, type));
        else
            m_ExpectedTypes.Add(pco ? CZuGnrlzdPDUType(static_cast<const CZuPCO*>(pco)) : CZuGnrlzdPDUType());
    }
    if (m_State != kStateGiven) {
        m_Timeout = options.m_ReceiveTimeout;
        if (options.m_CheckAmbiguities && FindAmbiguityPCO()) {
            const CZuPCO* first = m_ExpectedTypes[0].GetPCO();
            const CPCOs* stored = defaults && first ? defaults->GetPCOList(first) : nullptr;
            if (stored) {
                m_AdditionalPCOs = *stored;
            } else {
                const CPCOs chain = LastStack(defaults);
                AppendProposals(*this, &chain);
            }
        }
    }
    PruneAdditionalPCOs(options);
    ClearAuxTexts(ctx.vars, ctx.clearAuxTexts);
    ValidateAssignments(ctx.vars);
}

// ---- Send ----

bool CZuMSActionSend::CheckSendAssignment(const CZuPDUNode& root, CZuEngineRecords::CUDVarAss& entry,
                                          const CZuEngineRecords::CUDVars* vars)
{
    const CZuDTD* dtd = entry.m_pduType.GetDTD();
    const CZuPCO* pco = entry.m_pduType.GetPCO();
    const int32_t index = entry.m_nSameTypeIdx;
    auto retarget = [&entry](const CZuPDUNode& node) {
        if (const CZuPCO::CRegisteredType* rt = RegTypeOfNode(node))
            entry.m_pduType = CZuGnrlzdPDUType(rt);
        else
            entry.m_pduType = CZuGnrlzdPDUType(node.GetValue()->GetDTD());
        entry.m_nSameTypeIdx = GetSameTypePDUIndex(&node);
    };
    const CZuPDUNode* hit = nullptr;
    if (dtd && (hit = FindNode(root, [&](const CZuPDUNode& n) {
                    return n.GetValue()->GetDTD() == dtd && GetSameTypePDUIndex(&n) == index;
                }))) {
        // The entry names this PDU already.
    } else if (dtd && (hit = FindNode(root, [&](const CZuPDUNode& n) { return n.GetValue()->GetDTD() == dtd; }))) {
        retarget(*hit);
    } else if (pco && (hit = FindNode(root, [&](const CZuPDUNode& n) {
                           const CZuPCO::CRegisteredType* rt = RegTypeOfNode(n);
                           return rt && rt->GetPCO() == pco;
                       }))) {
        retarget(*hit);
    } else if (pco && (hit = FindNode(root, [&](const CZuPDUNode& n) {
                           const CZuPCO::CRegisteredType* rt = RegTypeOfNode(n);
                           return rt && ShareLowerPCO(rt->GetPCO(), pco);
                       }))) {
        retarget(*hit);
    } else {
        return false;
    }
    return !vars || CheckAgainstVars(entry, *vars, const_cast<CZuPDUNode*>(&root)) != 0;
}

void CZuMSActionSend::ValidateAssignments(const CZuEngineRecords::CUDVars* vars)
{
    if (!vars) return;
    for (int64_t i = m_Assignments.GetSize() - 1; i >= 0; --i) {
        bool repeated = false;
        for (int64_t k = 0; k < i && !repeated; ++k)
            repeated = m_Assignments[k] == m_Assignments[i];
        if (repeated)
            m_Assignments.RemoveAt(i);
        else if (!CheckSendAssignment(m_PDUTree, m_Assignments[i], vars))
            m_Assignments[i].m_dwFlags |= 1;
    }
}

void CZuMSActionSend::Adjust(const CZuMSAdjustContext& ctx)
{
    CZuPDUDefaults* defaults = ctx.defaults ? ctx.defaults : ZuGetPDUDefaults();
    // An empty tree is left to the editor: nothing to resolve yet.
    if (!m_PDUTree.IsEmptyTree()) {
        try {
            BOOL kept = FALSE;
            ZuAdjustSendPDUTree(&m_PDUTree, defaults, kept, TRUE);
            if (m_State > kStateNew && !ZuIsSendable(&m_PDUTree, TRUE)) m_State = kStateNew;
        } catch (...) {
            if (m_State > kStateNew) m_State = kStateNew;
        }
    }
    ValidateAssignments(ctx.vars);
}

// ---- Operations and Process ----

void CZuMSActionOperations::Adjust(const CZuMSAdjustContext& ctx)
{
    if (!ctx.vars) return;
    for (int64_t i = m_Ops.GetSize() - 1; i >= 0; --i) {
        CZuEngineRecords::CUDVarOp& op = m_Ops[i];
        if (CZuEngineRecords::CUDVarOp::IsAction(op.m_nKind) && !op.Check(*ctx.vars, nullptr, 0)) op.SetDisabled(1);
    }
}

void CZuMSActionProcess::ValidateOps(const CZuEngineRecords::CUDVars* vars)
{
    if (!vars) return;
    for (int64_t i = m_Ops.GetSize() - 1; i >= 0; --i)
        if (!m_Ops[i].Check(*vars, nullptr, 0)) m_Ops[i].SetDisabled(1);
}

void CZuMSActionProcess::Adjust(const CZuMSAdjustContext& ctx)
{
    ValidateOps(ctx.vars);
}
