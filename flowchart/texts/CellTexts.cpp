#include "flowchart/texts/CellTexts.h"

#include "datatypes/paths/ValPath.h"
#include "datatypes/values/ViewText.h"
#include "flowchart/compiled/CompiledArchive.h"
#include "flowchart/file/ModelFile.h"
#include "foundation/text/StringHelpers.h"
#include "operations/checksums/ElementChecksum.h"
#include "operations/records/OperationText.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"
#include "stack/send/SendPDUTree.h"

#include <algorithm>

namespace {

ZuMSActionServices g_services;

// The model whose cells a running search sorts; each search puts back the one it found.
thread_local const CZuSDL* g_sortModel = nullptr;

class CSortModelScope
{
public:
    explicit CSortModelScope(const CZuSDL* model) : m_Saved(g_sortModel) { g_sortModel = model; }
    ~CSortModelScope() { g_sortModel = m_Saved; }
    CSortModelScope(const CSortModelScope&) = delete;
    CSortModelScope& operator=(const CSortModelScope&) = delete;

private:
    const CZuSDL* m_Saved;
};

// The timer kinds count as one.
int32_t KindForFilter(int32_t kind)
{
    return (kind == kZuCellStartTimer || kind == kZuCellStopTimer) ? kZuCellTimeout : kind;
}

void AddName(CArrayEx<CString>& names, const CString& name)
{
    if (name.IsEmpty()) return;
    for (int64_t i = 0; i < names.GetSize(); ++i)
        if (names[i] == name) return;
    names.Add(name);
}

void DefaultCollectVarNames(const CZuMSAction& action, const CZuEngineRecords::CUDVars& vars, CArrayEx<CString>& names)
{
    const CZuEngineRecords::CUDVarOps* ops = nullptr;
    if (auto* o = dynamic_cast<const CZuMSActionOperations*>(&action)) ops = &o->m_Ops;
    if (auto* p = dynamic_cast<const CZuMSActionProcess*>(&action)) ops = &p->m_Ops;
    if (ops)
        for (int64_t i = 0; i < ops->GetSize(); ++i)
            (*ops)[i].CollectVarNames(vars, names);
    auto asses = [&names](const CZuEngineRecords::CUDVarAsses& list) {
        for (int64_t i = 0; i < list.GetSize(); ++i)
            AddName(names, list[i].GetVarName());
    };
    if (auto* r = dynamic_cast<const CZuMSActionReceive*>(&action)) {
        asses(r->m_InstanceKey);
        asses(r->m_Assignments);
    }
    if (auto* s = dynamic_cast<const CZuMSActionSend*>(&action)) asses(s->m_Assignments);
}

CString OpText(const CZuEngineRecords::CUDVarOp& op)
{
    return ZuOpGetText(op, true, false, false);
}

// The registered type of a PDU value.
const CZuPCO::CRegisteredType* RegTypeOf(const CZuDV* value, CZuDataTypeRegistry* registry)
{
    if (!value) return nullptr;
    if (!registry) registry = ZuGetCurrentRegistry();
    return registry ? registry->FindRegisteredType(value->GetDTD()) : nullptr;
}

CString TypeText(const CZuPDUNode& node, CZuDataTypeRegistry* registry)
{
    const CZuPCO::CRegisteredType* rt = RegTypeOf(node.GetValue(), registry);
    if (!rt) return CString();
    return rt->GetQualifiedName() + FormatSameTypeSuffix(GetSameTypePDUIndex(&node));
}

// The text test of one search: the matcher, or the plain search with its flags.
struct CTextTest
{
    const CString& text;
    const std::function<bool(const CString&)>& matcher;
    BOOL matchCase;
    BOOL wholeWord;

    bool operator()(const CString& t) const
    {
        if (matcher) return matcher(t);
        return ZuFindStr(t, text, matchCase, wholeWord) != nullptr;
    }
};

// Tests the fields of a PDU value below path: sets match to the match text of the first field
// whose path, script path or value text matches.
bool MatchFields(const CZuDV* value, CZuValPath& path, const CString& typeText, const CTextTest& test, CString& match)
{
    const int32_t n = value->GetSubValCount();
    for (int32_t i = 0; i < n; ++i) {
        if (value->IsAbsentExtension(i)) continue;
        const CZuDV* sub = value->GetSubValAt(i);
        if (!sub) continue;
        path.Add(value->GetSubValName(i, FALSE));
        const CString viewText = ZuGetViewText(sub, FALSE);
        CString display, script;
        path.ToStr(display, TRUE);
        path.ToScriptIds().ToStr(script, TRUE);
        const CString plain = display.Mid(1);
        const CString plainScript = script.Mid(1);
        bool hit = false;
        if (test(plain)) {
            match = typeText + display + " = " + viewText;
            hit = true;
        } else if (plainScript != plain && test(plainScript)) {
            match = typeText + script + " = " + viewText;
            hit = true;
        } else if (test(viewText)) {
            match = typeText + display + " = " + viewText;
            hit = true;
        }
        if (hit || MatchFields(sub, path, typeText, test, match)) {
            path.RemoveAt(path.GetSize() - 1);
            return true;
        }
        path.RemoveAt(path.GetSize() - 1);
    }
    return false;
}

bool MatchPDUs(const CZuPDUNode& node, CZuDataTypeRegistry* registry, const CTextTest& test, CString& match)
{
    if (const CZuDV* value = node.GetValue()) {
        const CString typeText = TypeText(node, registry);
        if (test(typeText)) {
            match = typeText;
            return true;
        }
        CZuValPath path;
        if (MatchFields(value, path, typeText, test, match)) return true;
    }
    for (int64_t i = 0; i < node.GetChildCount(); ++i)
        if (const CZuPDUNode* child = node.GetChild(i))
            if (MatchPDUs(*child, registry, test, match)) return true;
    return false;
}

bool MatchOps(const CZuEngineRecords::CUDVarOps& ops, const CTextTest& test, CString& match)
{
    for (int64_t i = 0; i < ops.GetSize(); ++i) {
        const CString t = OpText(ops[i]);
        if (test(t)) {
            match = t;
            return true;
        }
    }
    return false;
}

bool MatchAsses(const CZuEngineRecords::CUDVarAsses& list, int32_t kind, const CTextTest& test, CString& match)
{
    for (int64_t i = 0; i < list.GetSize(); ++i) {
        const CString t = list[i].GetText(kind);
        if (test(t)) {
            match = t;
            return true;
        }
    }
    return false;
}

bool CallsProcedure(const CZuEngineRecords::CUDVarOps& ops, const CString& name)
{
    for (int64_t i = 0; i < ops.GetSize(); ++i)
        if (ops[i].m_nKind == 4 && ops[i].m_strX == name) return true;
    return false;
}

} // namespace

ZuMSActionServices ZuSetMSActionServices(const ZuMSActionServices& services)
{
    const ZuMSActionServices old = g_services;
    g_services = services;
    return old;
}

const ZuMSActionServices& ZuGetMSActionServices()
{
    return g_services;
}

CString ZuGetActionDescription(const CZuMSAction& action, BOOL detailed)
{
    return g_services.getDescription ? g_services.getDescription(action, detailed) : CString();
}

CString CZuSDLNodes::GetCellText(const CZuSDLCell& cell, BOOL detailed) const
{
    switch (cell.m_Type) {
    case kZuCellOption:
    case kZuCellNote: return cell.m_Text;
    case kZuCellSend:
        if (const auto* n = m_Sends.Find(cell.m_NodeTID)) return ZuGetActionDescription(n->m_Action, detailed);
        return CString();
    case kZuCellDecision:
        if (const auto* n = m_Decisions.Find(cell.m_NodeTID)) return ZuGetActionDescription(n->m_Action, detailed);
        return CString();
    case kZuCellOperations:
        if (const auto* n = m_Operations.Find(cell.m_NodeTID)) return ZuGetActionDescription(n->m_Action, detailed);
        return CString();
    case kZuCellReceive:
        if (const auto* n = m_Receives.Find(cell.m_NodeTID)) {
            if (n->m_Action.m_ExpectedTypes.GetSize() == 0) return "Empty Filter";
            return ZuGetActionDescription(n->m_Action, detailed);
        }
        return CString();
    case kZuCellStartTimer:
    case kZuCellStopTimer:
    case kZuCellTimeout: {
        const CZuSDLNodeInt* t = m_Timers.Find(cell.m_NodeTID);
        if (!t) return CString();
        if (detailed)
            return t->m_Name + ZuFormat(" (%s ms, %s)", ZuFormat("%d", t->m_Value).GetString(),
                                        (t->m_Flags & 1) ? " Global" : " Instance");
        const char* verb = cell.m_Type == kZuCellStartTimer  ? "Start "
                           : cell.m_Type == kZuCellStopTimer ? "Stop "
                                                             : "Timeout ";
        return verb + t->m_Name;
    }
    case kZuCellTrigger: {
        const CZuSDLNodeOnProcess* p = m_Processes.Find(cell.m_NodeTID);
        if (!p) return CString();
        if (p->m_Name.IsEmpty() && cell.m_Variant != 0) return p->m_Action.m_Delay + " ms";
        return p->m_Name;
    }
    case kZuCellState: {
        const CZuSDLNodeInt* s = m_States.Find(cell.m_NodeTID);
        CString text = s ? s->m_Name : CString();
        if (!detailed) return text;
        if (cell.m_NodeTID == m_NullStateTID) return text + " (NULL)";
        const CZuSDLState* attr = m_StateInfos.Find(cell.m_NodeTID);
        if (!attr || !attr->m_Any) return text;
        CString any = "Any";
        const int32_t count = attr->m_Except.GetSize();
        if (count > 0) {
            any += " except: ";
            bool first = true;
            for (int32_t i = 0; i < count && i < 3; ++i) {
                const CZuSDLNodeInt* e = m_States.Find(attr->m_Except[i]->m_TID);
                if (!e) continue;
                if (!first) any += ", ";
                any += e->m_Name;
                first = false;
            }
            if (count > 3) any += "...";
        }
        text += ZuFormat(" (%s)", any.GetString());
        return text;
    }
    case kZuCellReference:
        if (const auto* r = m_References.Find(cell.m_NodeTID)) return r->m_Name;
        return CString();
    case kZuCellStartProc:
        if (const auto* p = m_ProcStarts.Find(cell.m_NodeTID)) return p->m_Name;
        return CString();
    default: return CString();
    }
}

WORD CZuSDLNodes::GetNodeChecksum(const CZuSDLCell& cell, BYTE& present) const
{
    std::function<void(CArchive&)> write;
    const CTID& id = cell.m_NodeTID;
    switch (cell.m_Type) {
    case kZuCellSend:
        if (auto* n = m_Sends.Find(id)) write = [n](CArchive& ar) { ZuSerializeSDLNodeSend(ar, *n); };
        break;
    case kZuCellStartTimer:
    case kZuCellStopTimer:
    case kZuCellTimeout:
        if (auto* n = m_Timers.Find(id)) write = [n](CArchive& ar) { ZuSerializeNodeInt(ar, *n); };
        break;
    case kZuCellReceive:
        if (auto* n = m_Receives.Find(id)) write = [n](CArchive& ar) { ZuSerializeSDLNodeReceive(ar, *n); };
        break;
    case kZuCellTrigger:
        if (auto* n = m_Processes.Find(id)) write = [n](CArchive& ar) { ZuSerializeSDLNodeOnProcess(ar, *n); };
        break;
    case kZuCellState:
        if (auto* n = m_States.Find(id)) write = [n](CArchive& ar) { ZuSerializeNodeInt(ar, *n); };
        break;
    case kZuCellDecision:
        if (auto* n = m_Decisions.Find(id)) write = [n](CArchive& ar) { ZuSerializeSDLNodeDecision(ar, *n); };
        break;
    case kZuCellOperations:
        if (auto* n = m_Operations.Find(id)) write = [n](CArchive& ar) { ZuSerializeSDLNodeOperations(ar, *n); };
        break;
    case kZuCellReference:
        if (auto* n = m_References.Find(id)) write = [n](CArchive& ar) { ZuSerializeNodeInt(ar, *n); };
        break;
    case kZuCellStartProc:
    case kZuCellStopProc:
        if (auto* n = m_ProcStarts.Find(id)) write = [n](CArchive& ar) { ZuSerializeNodeInt(ar, *n); };
        break;
    default: break;
    }
    BOOL computed = FALSE;
    const WORD crc = ZuElementChecksum(write, computed);
    present = computed ? 1 : 0;
    return computed ? crc : 0;
}

int CZuSDL::CompareCellPositions(const CZuSDLCell* a, const CZuSDLCell* b)
{
    const CZuSDL* model = g_sortModel;
    if (!model) return 0;
    CZuSDLDefSrc da, db;
    const CZuSDLCellCoords ca = model->GetCellCoords(a->m_TID, da);
    const CZuSDLCellCoords cb = model->GetCellCoords(b->m_TID, db);
    if (da.m_nValue != db.m_nValue) return da.m_nValue < db.m_nValue ? -1 : 1;
    if (ca.nSheet != cb.nSheet) return ca.nSheet < cb.nSheet ? -1 : 1;
    if (ca.nCol != cb.nCol) return ca.nCol < cb.nCol ? -1 : 1;
    if (ca.nRow != cb.nRow) return ca.nRow < cb.nRow ? -1 : 1;
    return 0;
}

int32_t CZuSDL::FindCells(CArrayEx<CZuSDLCell*>& found, CMapEx<CTID, const CTID&, CString, const CString&>& matchTexts,
                          CZuDataTypeRegistry* registry, const std::function<int32_t(int32_t, int32_t)>& poll,
                          const CString& text, const std::function<bool(const CString&)>& matcher, BOOL matchCase,
                          BOOL wholeWord, const CTID* nodeFilter, int32_t filterKind,
                          const CArrayEx<CString>* varFilter)
{
    const CTextTest test{text, matcher, matchCase, wholeWord};
    const bool searchText = !text.IsEmpty() || static_cast<bool>(matcher);
    const auto& collect = g_services.collectVarNames ? g_services.collectVarNames : DefaultCollectVarNames;
    const CZuSDLNodes& n = m_Nodes;
    for (int32_t i = 0; i < n.m_Cells.GetSize(); ++i) {
        if (poll && poll(5, 0) == 2) return -1;
        CZuSDLCell* cell = n.m_Cells[i];
        const int32_t kind = cell->m_Type;
        CZuSDLNode* node = n.GetNode(*cell);
        bool matched = false;
        CString match;
        if (nodeFilter) {
            if (KindForFilter(kind) == KindForFilter(filterKind) && cell->m_NodeTID == *nodeFilter) matched = true;
            if (!matched && filterKind == kZuCellStartProc) {
                if (kind == kZuCellTrigger && node)
                    matched = CallsProcedure(static_cast<CZuSDLNodeOnProcess*>(node)->m_Action.m_Ops, text);
                else if (kind == kZuCellOperations && node)
                    matched = CallsProcedure(static_cast<CZuSDLNodeOperations*>(node)->m_Action.m_Ops, text);
            }
        }
        if (!matched && varFilter && node)
            if (const CZuMSAction* action = node->GetAction()) {
                CArrayEx<CString> names;
                collect(*action, n.m_UDVars, names);
                for (int64_t k = 0; k < names.GetSize() && !matched; ++k)
                    for (int64_t j = 0; j < varFilter->GetSize() && !matched; ++j)
                        matched = names[k] == (*varFilter)[j];
            }
        CString own;
        bool ownKnown = false;
        if (!matched && searchText) {
            own = n.GetCellText(*cell, FALSE);
            ownKnown = true;
            if (test(own)) {
                matched = true;
                match = own;
            } else if (node) {
                switch (kind) {
                case kZuCellTrigger: {
                    const CZuMSActionProcess& a = static_cast<CZuSDLNodeOnProcess*>(node)->m_Action;
                    for (const CString* t : {&a.m_Delay, &a.m_Period, &a.m_Count})
                        if (!matched && test(*t)) {
                            matched = true;
                            match = *t;
                        }
                    if (!matched) matched = MatchOps(a.m_Ops, test, match);
                    break;
                }
                case kZuCellDecision:
                case kZuCellOperations:
                    matched = MatchOps(static_cast<CZuSDLNodeOperations*>(node)->m_Action.m_Ops, test, match);
                    break;
                case kZuCellSend: {
                    const CZuMSActionSend& a = static_cast<CZuSDLNodeSend*>(node)->m_Action;
                    matched = MatchPDUs(a.m_PDUTree, registry, test, match);
                    if (!matched) matched = MatchAsses(a.m_Assignments, 0, test, match);
                    break;
                }
                case kZuCellReceive: {
                    const CZuMSActionReceive& a = static_cast<CZuSDLNodeReceive*>(node)->m_Action;
                    for (int64_t k = 0; k < a.m_AdditionalPCOs.GetSize() && !matched; ++k)
                        if (a.m_AdditionalPCOs[k]) {
                            const CString id = a.m_AdditionalPCOs[k]->GetId();
                            if (test(id)) {
                                matched = true;
                                match = id;
                            }
                        }
                    // The first list holds the instance-key comparisons, the second the
                    // assignments.
                    if (!matched) matched = MatchAsses(a.m_InstanceKey, 2, test, match);
                    if (!matched) matched = MatchAsses(a.m_Assignments, 1, test, match);
                    break;
                }
                default: break;
                }
            }
        }
        if (!matched) continue;
        found.Add(cell);
        if (!match.IsEmpty()) {
            if (!ownKnown) own = n.GetCellText(*cell, FALSE);
            if (own.Find(match) < 0) matchTexts[cell->m_TID] = match;
        }
    }
    CSortModelScope scope(this);
    CZuSDLCell** data = found.GetData();
    std::stable_sort(data, data + found.GetSize(),
                     [](const CZuSDLCell* a, const CZuSDLCell* b) { return CompareCellPositions(a, b) < 0; });
    return static_cast<int32_t>(found.GetSize());
}

CString ZuPDUTypeText(const CZuPDUNode& node)
{
    return TypeText(node, nullptr);
}

void AppendValueText(const CString& label, const CZuDV* value, CString& out, int32_t depth, BOOL indent)
{
    CString shown = label;
    if (indent) {
        shown = CString(' ', 2 * depth) + label;
        if (shown.GetLength() < 44) {
            while (shown.GetLength() < 45)
                shown += ' ';
            shown += ' ';
        } else {
            if (shown.GetLength() > 82) shown = shown.Left(82);
            shown += "   ";
        }
    }
    out += "\n";
    out += shown;
    if (!value) return;
    out += ZuGetViewText(value, FALSE);
    const int32_t n = value->GetSubValCount();
    for (int32_t i = 0; i < n; ++i) {
        if (value->IsAbsentExtension(i)) continue;
        const CZuDV* sub = value->GetSubValAt(i);
        if (!sub) continue;
        AppendValueText(value->GetSubValName(i, FALSE), sub, out, depth + 1, TRUE);
    }
}

void AppendPDUTreeText(const CZuPDUNode& node, CString& out, int32_t depth)
{
    if (node.GetValue()) AppendValueText("- " + ZuPDUTypeText(node), node.GetValue(), out, depth, TRUE);
    for (int64_t i = 0; i < node.GetChildCount(); ++i)
        if (const CZuPDUNode* child = node.GetChild(i)) AppendPDUTreeText(*child, out, depth + 1);
}
