// The analysis of a received PDU by the instances: decoding per decode parameter set with the
// detection of several messages of one PCO in one PDU (each branch is then analysed on its own),
// the Receive block, the text of a PDU tree, and the poll of the run's transceivers.
#include "datatypes/model/DV.h"
#include "datatypes/text/ValueText.h"
#include "engine/instances/Kernel.h"
#include "engine/receive/ReceiveRules.h"
#include "stack/provider/Provider.h"

#include <functional>
#include <map>

namespace {

const char* OutcomeName(int32_t outcome)
{
    static const char* const names[] = {"success",
                                        "failure: timeout",
                                        "failure: unexpected type",
                                        "failure: constraint violation",
                                        "failure: encoding error",
                                        "failure: reception impossible"};
    return outcome >= 0 && outcome <= 5 ? names[outcome] : "";
}

CString PathText(const std::vector<int>& path)
{
    CString text = "(";
    for (size_t i = 0; i < path.size(); ++i) {
        if (i) text += ", ";
        text.AppendFormat("%d", path[i]);
    }
    return text + ")";
}

struct CNodeInfo
{
    CZuPDUNode* node;
    CZuPCO* pco;
    std::vector<int> path;
    bool marked = false;
};

void Collect(CZuPDUNode* n, CZuTree<CZuPCO*>* p, std::vector<int>& path, std::vector<CNodeInfo>& out)
{
    for (int64_t c = 0; c < n->GetChildCount(); ++c) {
        path.push_back(static_cast<int>(c));
        CZuTree<CZuPCO*>* pc = p && c < p->GetChildCount() ? p->GetChild(c) : nullptr;
        Collect(n->GetChild(c), pc, path, out);
        path.pop_back();
    }
    out.push_back(CNodeInfo{n, p ? p->GetValue() : nullptr, path});
}

bool IsBelow(const std::vector<int>& inner, const std::vector<int>& outer)
{
    if (inner.size() <= outer.size()) return false;
    for (size_t i = 0; i < outer.size(); ++i)
        if (inner[i] != outer[i]) return false;
    return true;
}

// Frees a tree made by the decoding; a root that is the received PDU itself stays alive.
void FreeTree(CZuObjectPDUTree* tree, const CZuDV* received)
{
    if (!tree) return;
    if (tree->GetValue() == received) tree->SetValue(nullptr);
    tree->FreePDUTreeValues();
    delete tree;
}

} // namespace

CZuObjectPDUTree* CZuKernel::DecodeForSet(CZuDV* pdu, CZuPCO* pco, DWORD attrA,
                                          const CZuSDLMsgDecodeParmsAndFilters& set, int32_t verbosity, bool& ownsTree,
                                          CZuTree<CZuPCO*>*& records, int32_t& decodingError, bool& skipKey,
                                          CZuFormatted*& text, CZuTree<CZuFormatted>*& details)
{
    (void)attrA;
    ownsTree = false;
    records = nullptr;
    text = nullptr;
    details = nullptr;
    decodingError = 0;
    skipKey = false;
    CDecodeCache& cache = GetDecodeCache();
    const bool single = set.waitPCOs.GetSize() == 1;

    if (single && set.waitPCOs[0] == pco) {
        auto* tree = new CZuObjectPDUTree();
        tree->SetValue(pdu);
        records = new CZuTree<CZuPCO*>(pco);
        text = new CZuFormatted();
        details = new CZuTree<CZuFormatted>();
        ownsTree = true;
        return tree;
    }
    if (single && cache.pduTree && cache.waitPCO == set.waitPCOs[0] && cache.secondPCOs &&
        (cache.secondPCOs == &set.secondPCOs || *cache.secondPCOs == set.secondPCOs)) {
        records = cache.pcoTree.get();
        decodingError = cache.decodingError;
        text = &cache.log;
        details = &cache.errors;
        return cache.pduTree.get();
    }
    auto tree = std::make_unique<CZuObjectPDUTree>();
    auto pcoTree = std::make_unique<CZuTree<CZuPCO*>>();
    auto log = std::make_unique<CZuFormatted>();
    auto errs = std::make_unique<CZuTree<CZuFormatted>>();
    if (!DecodeForReceive(pdu, pco, nullptr, 0, verbosity, set.waitPCOs, set.secondPCOs, *tree, *pcoTree, decodingError,
                          *log, *errs)) {
        tree->FreePDUTreeValues();
        return nullptr;
    }

    // Several messages of one PCO in the PDU: each gets its own analysis.
    CArrayEx<CArrayEx<int>>& paths = GetInstancePaths();
    if (paths.IsEmpty()) {
        const CZuPDUNode* n = tree.get();
        while (n && n->GetChildCount() == 1)
            n = n->GetChild(0);
        if (n && n->GetChildCount() >= 2) {
            std::vector<CNodeInfo> nodes;
            std::vector<int> path;
            Collect(tree.get(), pcoTree.get(), path, nodes);
            CZuDataTypeRegistry* registry = GetProvider() ? &GetProvider()->GetRegistry() : nullptr;
            auto repeatable = [registry](const CZuDV* v) {
                const CZuPCO::CRegisteredType* rt = registry ? registry->FindRegisteredType(v->GetDTD()) : nullptr;
                return rt && (rt->GetFlags() & 0x40);
            };
            std::map<CZuPCO*, int> counts;
            std::vector<CZuPCO*> order;
            for (size_t i = 0; i < nodes.size(); ++i) {
                if (!nodes[i].node->GetValue() || !nodes[i].pco) continue;
                int others = 0;
                for (size_t j = 0; j < nodes.size(); ++j) {
                    if (i == j || nodes[j].pco != nodes[i].pco || !nodes[j].node->GetValue()) continue;
                    if (nodes[j].node->GetValue() == nodes[i].node->GetValue()) continue;
                    if (repeatable(nodes[i].node->GetValue()) && repeatable(nodes[j].node->GetValue())) continue;
                    ++others;
                }
                if (others > 0) {
                    if (!counts.count(nodes[i].pco)) order.push_back(nodes[i].pco);
                    counts[nodes[i].pco] = std::max(counts[nodes[i].pco], others + 1);
                }
            }
            if (!counts.empty()) {
                CZuFormatted& detail = GetAnalysisText();
                if (verbosity == 5)
                    for (CZuPCO* p : order) {
                        CString line;
                        line.Format("%d instances at '%s' PCO detected", counts[p], p->GetIdText());
                        detail.Add(CZuFormatted(line));
                    }
                for (CNodeInfo& info : nodes)
                    info.marked = info.node->GetValue() && info.pco && counts.count(info.pco);
                auto markedBelow = [&nodes](const std::vector<int>& at) {
                    for (const CNodeInfo& o : nodes)
                        if (o.marked && IsBelow(o.path, at)) return true;
                    return false;
                };
                auto infoOf = [&nodes](const std::vector<int>& at) -> CNodeInfo* {
                    for (CNodeInfo& o : nodes)
                        if (o.path == at) return &o;
                    return nullptr;
                };
                for (CNodeInfo& info : nodes) {
                    if (!info.marked || markedBelow(info.path)) continue;
                    info.marked = false;
                    CNodeInfo* start = &info;
                    std::vector<int> up = info.path;
                    while (!up.empty()) {
                        up.pop_back();
                        CNodeInfo* a = infoOf(up);
                        if (!a || a->pco == info.pco) break;
                        if (a->marked && !markedBelow(a->path)) {
                            a->marked = false;
                            start = a;
                        }
                    }
                    CArrayEx<int> branch;
                    for (int k : start->path)
                        branch.Add(k);
                    paths.Add(branch);
                    if (verbosity == 5) {
                        CString line;
                        line.Format("branch starting from path %s (currently '%s' PCO) is marked as distinct for "
                                    "future re-analyzing",
                                    PathText(start->path).GetString(), start->pco ? start->pco->GetIdText() : "");
                        detail.Add(CZuFormatted(line));
                    }
                }
                if (!paths.IsEmpty()) {
                    if (verbosity == 5)
                        detail.Add(CZuFormatted("multiple instances detected at some PCOs, packet is now ignored and "
                                                "marked for re-analyzing"));
                    tree->FreePDUTreeValues();
                    return nullptr;
                }
            }
        }
    }

    if (single && !cache.pduTree) {
        cache.waitPCO = set.waitPCOs[0];
        cache.secondPCOs = &set.secondPCOs;
        cache.pduTree = std::move(tree);
        cache.pcoTree = std::move(pcoTree);
        cache.decodingError = decodingError;
        cache.log = *log;
        cache.errors = *errs;
        records = cache.pcoTree.get();
        text = &cache.log;
        details = &cache.errors;
        return cache.pduTree.get();
    }
    ownsTree = true;
    records = pcoTree.release();
    text = log.release();
    details = errs.release();
    return tree.release();
}

void CZuKernel::FormatPDUTree(CZuFormatted& parent, CZuPDUNode* node, const CZuTree<CZuPCO*>* record)
{
    if (!node || !node->GetValue()) return;
    const CZuDV* v = node->GetValue();
    const CZuGnrlzdPDUType type(v->GetDTD());
    const CString name = type.IsEmpty() ? CString(v->GetDTD()->GetKindName()) : type.GetName();
    // The PDU's description: its type's name with its value's lines.
    CZuFormatted description;
    ZuValToFormattedLine(v, description, ZU_DISP_PLAIN, name.GetString());
    const int32_t first = parent.Add(CZuFormatted(description.GetText()));
    CZuFormatted& line = parent.GetSubItem(first);
    CZuFormatted head(name);
    if (record && record->GetValue()) {
        head.Add(CZuFormatted(CString("PCO ") + record->GetValue()->GetIdText()));
        head.Add(CZuFormatted("--------------------"));
    }
    head.Append(description);
    line.Add(head);
    for (int64_t c = 0; c < node->GetChildCount(); ++c) {
        const CZuTree<CZuPCO*>* r = record && c < record->GetChildCount() ? record->GetChild(c) : nullptr;
        FormatPDUTree(line, node->GetChild(c), r);
    }
}

DWORD CZuKernel::AnalysePDU(CZuDV* pdu, CZuPCO* pco, int64_t deadline, DWORD attrA, DWORD attrB, int32_t verbosity)
{
    if (!m_pModel) return 0;
    GetInstancePaths().RemoveAll();
    SetKeptPath(-1);
    GetAnalysisText() = CZuFormatted();
    m_bFailureRecorded = false;
    SetDatumUnderAnalysis(pdu);
    int64_t dl = deadline;
    DWORD result = 0;
    try {
        result = ScheduleInstances(m_pModel, dl, pdu, pco, attrA, attrB);
        SetDatumUnderAnalysis(nullptr);
        for (int64_t k = 0; k < GetInstancePaths().GetSize(); ++k) {
            SetKeptPath(static_cast<int32_t>(k));
            if (verbosity == 5) {
                std::vector<int> path;
                for (int64_t i = 0; i < GetInstancePaths()[k].GetSize(); ++i)
                    path.push_back(GetInstancePaths()[k][i]);
                CString line;
                line.Format("-------------------- re-analyzing the packet, considering PDU at path %s...",
                            PathText(path).GetString());
                GetAnalysisText().Add(CZuFormatted(line));
            }
            dl = deadline;
            result |= ScheduleInstances(m_pModel, dl, pdu, pco, attrA, attrB);
        }
    } catch (...) {
        SetDatumUnderAnalysis(nullptr);
        GetInstancePaths().RemoveAll();
        SetKeptPath(-1);
        throw;
    }
    GetInstancePaths().RemoveAll();
    SetKeptPath(-1);
    return result;
}

DWORD CZuKernel::StepReceive(CZuSDL* model, CZuInstance*& instance, uint16_t cell, CZuDV* pdu, CZuPCO* pco, DWORD attrA,
                             bool& taken, bool& started, bool& endStep)
{
    CZuSDLCompiledDefs* defs = Defs(model);
    const CZuSDLCompiledCell& c = defs->cells[cell];
    if (c.nValue >= defs->onMessages.GetSize()) return 0;
    CZuSDLCompiledOnMessage& om = defs->onMessages[c.nValue];
    const int32_t verbosity = GetVerbosity();
    GetPosition() = CellPosition(model, cell, instance);

    CZuFormatted* line = nullptr;
    if (verbosity == 5) {
        CString text;
        text.Format("trying Receive Block in cell %s, '%s'", c.coords.Format().GetString(), c.strText.GetString());
        CZuFormatted& parent = m_nInstanceLine >= 0 && m_nInstanceLine < GetAnalysisText().GetSubItemCount()
                                   ? GetAnalysisText().GetSubItem(m_nInstanceLine)
                                   : GetAnalysisText();
        line = &parent.GetSubItem(parent.Add(CZuFormatted(text)));
    }
    m_bReceiveLine = true;

    const bool branchesBefore = !GetInstancePaths().IsEmpty();
    bool owns = false, skipKey = false;
    CZuTree<CZuPCO*>* records = nullptr;
    CZuFormatted* text = nullptr;
    CZuTree<CZuFormatted>* details = nullptr;
    int32_t decErr = 0;
    CZuObjectPDUTree* tree =
        DecodeForSet(pdu, pco, attrA, om.parms, verbosity, owns, records, decErr, skipKey, text, details);
    ResetPosition();
    struct COwned
    {
        bool owns;
        CZuObjectPDUTree*& tree;
        CZuTree<CZuPCO*>* records;
        CZuFormatted* text;
        CZuTree<CZuFormatted>* details;
        const CZuDV* received;
        ~COwned()
        {
            if (!owns) return;
            FreeTree(tree, received);
            delete records;
            delete text;
            delete details;
        }
    } owned{owns, tree, records, text, details, pdu};

    if (!tree) {
        const bool marked = !branchesBefore && !GetInstancePaths().IsEmpty();
        if (line) {
            if (!marked) line->Add(CZuFormatted("Error: none of Top Filter PCOs reached"));
            line->GetText() += ": packet declined";
        }
        if (marked) endStep = true;
        return 0;
    }
    if (line) {
        line->Add(CZuFormatted("one or more Top Filter PCOs reached, see below the PDU tree to be analysed"));
        CZuFormatted treeText("PDU tree");
        FormatPDUTree(treeText, tree, records);
        line->Add(treeText);
    }
    CZuFormatted log = text ? *text : CZuFormatted();
    CZuDV* matched = nullptr;
    CZuPCO::CRegisteredType* regType = nullptr;
    const int32_t outcome = MatchReceivedTree(om.filter, verbosity, FALSE, GetReceiveCheckConstraints(), tree, records,
                                              decErr, log, &matched, &regType, &GetInstancePaths(), GetKeptPath());
    const bool passed = outcome == 0 || ((outcome == 3 || outcome == 4) && !GetRejectPacketsWithErrors());
    const CArrayEx<CZuPCO*>* pcoFilter = om.parms.thirdPCOs.IsEmpty() ? nullptr : &om.parms.thirdPCOs;
    bool accepted = false;
    if (passed) {
        if (line)
            line->Add(CZuFormatted("decoded correctly, constraints satisfied (or ignored), Top Filter check passed"));
        if (!(GetFlags() & flagBulkMode)) {
            CString failure;
            accepted = ApplyAssignments(model, om.parms.keyAsses, 2, instance, tree, nullptr, pcoFilter, failure,
                                        nullptr, true, false) != 0;
            if (accepted && line) line->Add(CZuFormatted("Instance Key check passed"));
        } else {
            accepted = true;
            if (line) line->Add(CZuFormatted("Instance Key check skipped"));
        }
    } else if (line) {
        CString t;
        t.Format("Error: decoding, constraints or Top Filter check failed, result = %s", OutcomeName(outcome));
        line->Add(CZuFormatted(t));
    }
    if (line) line->GetText() += accepted ? ": packet accepted" : ": packet declined";

    if (!accepted) {
        if (!m_bFailureRecorded) {
            m_bFailureRecorded = true;
            CUnexpectedMemory& failure = GetUnexpectedMemory();
            failure.regType = regType;
            failure.result = outcome;
            failure.log = log;
            failure.errors = details ? *details : CZuTree<CZuFormatted>();
            m_pFailureTree = std::make_unique<CZuObjectPDUTree>(static_cast<const CZuPDUNode&>(*tree), 16);
            failure.pduTree = m_pFailureTree.get();
        }
        return 2;
    }

    CString startedText;
    if (instance->IsNullInstance()) {
        CZuInstance* created = CreateInstance(model, instance);
        startedText.Format(". Instance [%d] started", created->m_nNumber);
        instance = created;
        SetCurrentInstance(created);
        started = true;
    }
    instance->SetCell(cell);
    if (c.nValue < static_cast<int32_t>(m_receiveCounters.size())) ++m_receiveCounters[c.nValue];
    CString failure;
    CZuFormatted assigned;
    const bool detailed = (verbosity >= 2 && verbosity <= 6) || verbosity > 8;
    const int32_t ok = ApplyAssignments(model, om.asses, 1, instance, tree, nullptr, pcoFilter, failure,
                                        detailed ? &assigned : nullptr, true, false);
    CZuScriptPos pos = CellPosition(model, cell, instance);
    pos.nIdx2 = started ? 1 : 0;
    if (verbosity > 0 && verbosity != 7) {
        log.Append(assigned);
        LogReceiveOutcome(verbosity, om.filter, -1, &pos, c.strText, CString(), startedText, -1, outcome, tree, regType,
                          log, details ? *details : CZuTree<CZuFormatted>(), FALSE);
    }
    if (!ok && !failure.IsEmpty())
        LogErrors(CZuFormatted(CString("Assignment(s) failed for 'Receive' above: ") + failure), &pos, 62023, 0);
    taken = true;
    return 0;
}

CZuDV* CZuKernel::ReceivePDU(const CArrayEx<CZuPCO::CTransceiver*>& receiveList, const CArrayEx<CZuPCO*>& bottomPCOs,
                             CZuFormatted& errors, CZuPCO** pco, DWORD* attrA, DWORD* attrB, BOOL* activity,
                             BOOL* owned)
{
    (void)errors;
    static thread_local CZuPCO::CTransceiver::CStateMap noStates;
    CZuPCO::CTransceiver::CStateMap& states = GetRunStates() ? *GetRunStates() : noStates;
    if (attrA) *attrA = 0;
    if (attrB) *attrB = 0;
    for (int64_t i = 0; i < receiveList.GetSize(); ++i) {
        BOOL kept = FALSE;
        CZuDV* v = receiveList[i]->RX(states, 0, 0x80, activity, &kept);
        if (!v) continue;
        if (pco) *pco = i < bottomPCOs.GetSize() ? bottomPCOs[i] : nullptr;
        if (activity) *activity = TRUE;
        if (owned) *owned = kept ? FALSE : TRUE;
        return v;
    }
    return nullptr;
}
