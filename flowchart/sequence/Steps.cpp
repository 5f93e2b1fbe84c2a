// What the steps of a message sequence say and do of themselves: descriptions, list texts,
// adjusting to the current defaults, storing defaults, the variables they use and counterparts.
#include "flowchart/model/Actions.h"
#include "flowchart/model/SDL.h"
#include "operations/records/OperationText.h"
#include "stack/pdutypes/PDUDefaults.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"

#include <cstdlib>
#include <map>

namespace {

const CZuPCO::CRegisteredType* RegTypeOf(const CZuDV* value)
{
    if (!value) return nullptr;
    CZuDataTypeRegistry* registry = ZuGetCurrentRegistry();
    return registry ? registry->FindRegisteredType(value->GetDTD()) : nullptr;
}

void AddName(CArrayEx<CString>& names, const CString& name)
{
    if (name.IsEmpty()) return;
    for (int64_t i = 0; i < names.GetSize(); ++i)
        if (names[i] == name) return;
    names.Add(name);
}

void AddAssignmentNames(const CZuEngineRecords::CUDVarAsses& list, CArrayEx<CString>& names)
{
    for (int64_t i = 0; i < list.GetSize(); ++i)
        AddName(names, list[i].GetVarName());
}

void AddOpNames(const CZuEngineRecords::CUDVarOps& ops, const CZuEngineRecords::CUDVars& vars, CArrayEx<CString>& names)
{
    for (int64_t i = 0; i < ops.GetSize(); ++i)
        ops[i].CollectVarNames(vars, names);
}

bool IsWordChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether name occurs in text as a whole word, ignoring case.
bool HasWholeWord(const CString& text, const CString& name)
{
    if (name.IsEmpty()) return false;
    CString t = text, n = name;
    t.MakeLower();
    n.MakeLower();
    const std::string s(t.GetString()), w(n.GetString());
    for (size_t pos = s.find(w); pos != std::string::npos; pos = s.find(w, pos + 1)) {
        const bool before = pos == 0 || !IsWordChar(s[pos - 1]);
        const bool after = pos + w.size() >= s.size() || !IsWordChar(s[pos + w.size()]);
        if (before && after) return true;
    }
    return false;
}

// Deletes the values of a subtree (the tree does not own removed nodes' values).
void DeleteValues(CZuPDUNode* node)
{
    if (!node) return;
    delete node->GetValue();
    node->SetValue(nullptr);
    for (int64_t i = 0; i < node->GetChildCount(); ++i)
        DeleteValues(node->GetChild(i));
}

// Removes every node other than the root that holds no value, with the nodes below it.
void PruneValueless(CZuPDUNode& node)
{
    for (int64_t i = 0; i < node.GetChildCount();) {
        CZuPDUNode* child = node.GetChild(i);
        if (!child || !child->GetValue()) {
            CZuPDUNode* removed = node.RemoveChildAt(i);
            DeleteValues(removed);
            delete removed;
            continue;
        }
        PruneValueless(*child);
        ++i;
    }
}

// The PDUs with no PDU above them, in tree order.
void CollectLeaves(const CZuPDUNode& node, std::vector<const CZuPDUNode*>& out)
{
    bool any = false;
    for (int64_t i = 0; i < node.GetChildCount(); ++i)
        if (const CZuPDUNode* child = node.GetChild(i)) {
            any = true;
            CollectLeaves(*child, out);
        }
    if (!any) out.push_back(&node);
}

// Splits "base(N)" into its trimmed base and N; answers false for other names.
bool SplitNumbered(const CString& name, CString& base, int32_t& n)
{
    if (name.IsEmpty() || name[name.GetLength() - 1] != ')') return false;
    const int open = name.ReverseFind('(');
    if (open < 0) return false;
    CString digits = name.Mid(open + 1, name.GetLength() - open - 2);
    digits.Trim();
    if (digits.IsEmpty()) return false;
    char* end = nullptr;
    const long v = std::strtol(digits.GetString(), &end, 10);
    if (*end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    if (ZuFormat("%ld", v) != digits) return false;
    base = name.Left(open);
    base.Trim();
    n = static_cast<int32_t>(v);
    return true;
}

const CZuMSOptions& OptionsOf(const CZuMSAdjustContext& ctx)
{
    return ctx.options ? *ctx.options : ZuGetMSOptions();
}

} // namespace

CZuMSOptions& ZuGetMSOptions()
{
    static CZuMSOptions options;
    return options;
}

// ---- the base ----

CString CZuMSAction::GetDescription(BOOL) const
{
    return CString();
}

void CZuMSAction::Adjust(const CZuMSAdjustContext&) {}

int32_t CZuMSAction::StoreDefaults(CZuMSOptions&, CZuPDUDefaults*) const
{
    return 0;
}

void CZuMSAction::CollectVarNames(const CZuEngineRecords::CUDVars&, CArrayEx<CString>&) const {}

int32_t CZuMSAction::ApplyChange(const CZuMSChange&, DWORD, CZuMSActionList*)
{
    return 0;
}

std::unique_ptr<CZuMSAction> CZuMSAction::MakeCounterpart(const CZuMSOptions&, CZuPDUDefaults*) const
{
    return nullptr;
}

CString CZuMSAction::GetListText() const
{
    CString text = ZuFormat("%d.", m_Number);
    while (text.GetLength() < 5)
        text += ' ';
    return text + GetDescription(TRUE);
}

// ---- Send ----

CZuMSActionSend::CZuMSActionSend(const CZuPDUNode& node, const std::vector<std::pair<const CZuDV*, CString>>& valueMap)
    : m_PDUTree(node, CZuObjectPDUTree::kDefaultCreationFlags), m_ValueMap(valueMap)
{
    m_State = kStateGiven;
}

CZuMSActionSend::CZuMSActionSend(const CZuGnrlzdPDUType& type, CZuPDUDefaults* defaults)
{
    if (!defaults) defaults = ZuGetPDUDefaults();
    CZuDTD* dtd = type.GetDTD();
    if (!dtd && type.IsWholePCO()) {
        const CZuPCO* pco = type.GetPCO();
        if (pco && pco->GetRegisteredTypeCount() > 0) dtd = pco->GetRegisteredType(0)->GetType();
    }
    if (!dtd || !defaults) return;
    CZuDV* value = defaults->GetLastValue(dtd);
    if (!value) value = defaults->GetFreshValue(dtd, CZuObjectPDUTree::kDefaultCreationFlags);
    if (value) m_PDUTree = CZuObjectPDUTree(TRUE, value);
}

CString CZuMSActionSend::GetDescription(BOOL decorated) const
{
    CString text = decorated ? "Send    " : "";
    std::vector<const CZuPDUNode*> leaves;
    CollectLeaves(m_PDUTree, leaves);
    std::map<const CZuPCO::CRegisteredType*, int32_t> counts, seen;
    for (const CZuPDUNode* leaf : leaves)
        if (auto* rt = RegTypeOf(leaf->GetValue())) ++counts[rt];
    bool first = true;
    for (const CZuPDUNode* leaf : leaves) {
        const CZuPCO::CRegisteredType* rt = RegTypeOf(leaf->GetValue());
        if (!rt) continue;
        CString name = rt->GetQualifiedName();
        const int32_t n = ++seen[rt];
        if (leaves.size() > 1 && counts[rt] > 1) name += ZuFormat(" (%d)", n);
        if (!first) text += ", ";
        first = false;
        text += decorated ? "<" + name + ">" : name;
    }
    return text;
}

int32_t CZuMSActionSend::StoreDefaults(CZuMSOptions&, CZuPDUDefaults* defaults) const
{
    if (!defaults) defaults = ZuGetPDUDefaults();
    if (!defaults) return 0;
    struct Walk
    {
        CZuPDUDefaults* d;
        void operator()(const CZuPDUNode& node, const CZuPCO* parentPCO)
        {
            const CZuPCO::CRegisteredType* rt = RegTypeOf(node.GetValue());
            const CZuPCO* pco = rt ? rt->GetPCO() : nullptr;
            if (pco) {
                d->SetPCOPair(pco, parentPCO);
                if (node.GetChildCount() == 0) d->SetPCOPair(nullptr, pco);
                d->SetType(pco, rt->GetType(), node.GetChildCount() > 0);
                d->SetValue(rt->GetType(), node.GetValue());
            }
            for (int64_t i = 0; i < node.GetChildCount(); ++i)
                if (const CZuPDUNode* child = node.GetChild(i)) (*this)(*child, pco);
        }
    };
    Walk{defaults}(m_PDUTree, nullptr);
    return 0;
}

void CZuMSActionSend::CollectVarNames(const CZuEngineRecords::CUDVars&, CArrayEx<CString>& names) const
{
    AddAssignmentNames(m_Assignments, names);
}

std::unique_ptr<CZuMSAction> CZuMSActionSend::MakeCounterpart(const CZuMSOptions& options, CZuPDUDefaults*) const
{
    std::vector<const CZuPDUNode*> leaves;
    CollectLeaves(m_PDUTree, leaves);
    CZuGnrlzdPDUTypes types;
    for (const CZuPDUNode* leaf : leaves)
        if (const CZuDV* v = leaf->GetValue()) types.Add(CZuGnrlzdPDUType(v->GetDTD()));
    if (types.GetSize() == 0) return nullptr;
    auto receive = std::make_unique<CZuMSActionReceive>(types, &m_PDUTree, options, -2);
    receive->m_Number = m_Number;
    return receive;
}

// ---- Receive ----

CZuMSActionReceive::CZuMSActionReceive(const CZuGnrlzdPDUTypes& types, const CZuPDUNode* node,
                                       const CZuMSOptions& options, int32_t timeout)
    : m_ExpectedTypes(types), m_Timeout(timeout == -2 ? options.m_ReceiveTimeout : timeout)
{
    m_State = kStateGiven;
    if (node) {
        m_ReceivedTree = CZuObjectPDUTree(*node, CZuObjectPDUTree::kDefaultCreationFlags);
        PruneValueless(m_ReceivedTree);
    }
    if (options.m_CheckAmbiguities) {
        // Prefer the layers the packet was received through.
        CArrayEx<CZuPCO*> seen;
        struct Walk
        {
            CArrayEx<CZuPCO*>& out;
            void operator()(const CZuPDUNode& n)
            {
                if (const CZuPCO::CRegisteredType* rt = RegTypeOf(n.GetValue())) out.Add(rt->GetPCO());
                for (int64_t i = 0; i < n.GetChildCount(); ++i)
                    if (const CZuPDUNode* c = n.GetChild(i)) (*this)(*c);
            }
        };
        Walk{seen}(m_ReceivedTree);
        // Every proposal is a PCO outside the set, so the registry's size bounds the rounds.
        const CZuDataTypeRegistry* registry = ZuGetCurrentRegistry();
        for (int32_t round = 0; registry && round <= registry->GetPCOCount(); ++round) {
            CZuPCO* pco = FindAmbiguityPCO(nullptr, &seen);
            if (!pco) break;
            m_AdditionalPCOs.Add(pco);
        }
    }
}

CString CZuMSActionReceive::GetDescription(BOOL decorated) const
{
    CString text = decorated ? "Receive " : "";
    for (int64_t i = 0; i < m_ExpectedTypes.GetSize(); ++i) {
        if (i > 0) text += ", ";
        const CZuGnrlzdPDUType& t = m_ExpectedTypes[i];
        if (!decorated) {
            text += t.GetName();
        } else if (t.IsWholePCO()) {
            text += "any <" + t.GetName() + "> message";
        } else {
            text += "<" + t.GetName() + ">";
        }
    }
    if (decorated && m_ExpectedTypes.GetSize() > 0 && m_Timeout != -1) text += ZuFormat("  (T = %d ms)", m_Timeout);
    return text;
}

int32_t CZuMSActionReceive::StoreDefaults(CZuMSOptions& options, CZuPDUDefaults* defaults) const
{
    if (!defaults) defaults = ZuGetPDUDefaults();
    if (defaults) {
        for (int64_t i = 0; i < m_ExpectedTypes.GetSize(); ++i) {
            const CZuGnrlzdPDUType& t = m_ExpectedTypes[i];
            if (t.GetDTD()) defaults->SetType(t.GetPCO(), t.GetDTD(), FALSE);
        }
        if (m_ExpectedTypes.GetSize() > 0) {
            const CZuPCO* pco = m_ExpectedTypes[0].GetPCO();
            defaults->SetPCOPair(nullptr, pco);
            defaults->SetPCOList(pco, m_AdditionalPCOs);
        }
    }
    options.m_ReceiveTimeout = m_Timeout;
    return m_Timeout;
}

void CZuMSActionReceive::CollectVarNames(const CZuEngineRecords::CUDVars&, CArrayEx<CString>& names) const
{
    AddAssignmentNames(m_Assignments, names);
    AddAssignmentNames(m_InstanceKey, names);
}

std::unique_ptr<CZuMSAction> CZuMSActionReceive::MakeCounterpart(const CZuMSOptions&, CZuPDUDefaults* defaults) const
{
    std::unique_ptr<CZuMSActionSend> send;
    if (m_ReceivedTree.GetValue()) {
        send = std::make_unique<CZuMSActionSend>(m_ReceivedTree, std::vector<std::pair<const CZuDV*, CString>>{});
    } else if (m_ExpectedTypes.GetSize() > 0) {
        send = std::make_unique<CZuMSActionSend>(m_ExpectedTypes[0], defaults);
    } else {
        return nullptr;
    }
    send->m_Number = m_Number;
    return send;
}

// ---- Sleep ----

CString CZuMSActionSleep::GetDescription(BOOL) const
{
    return ZuFormat("Sleep   (T = %d ms)", m_Time);
}

void CZuMSActionSleep::Adjust(const CZuMSAdjustContext& ctx)
{
    if (m_State != kStateGiven) m_Time = OptionsOf(ctx).m_SleepTime;
}

int32_t CZuMSActionSleep::StoreDefaults(CZuMSOptions& options, CZuPDUDefaults*) const
{
    options.m_SleepTime = m_Time;
    return m_Time;
}

// ---- Operations and Process ----

CString CZuMSActionOperations::GetDescription(BOOL) const
{
    CString text;
    for (int64_t i = 0; i < m_Ops.GetSize(); ++i) {
        if (i > 0) text += "\n";
        text += ZuOpGetText(m_Ops[i], true, false, false);
    }
    return text;
}

void CZuMSActionOperations::CollectVarNames(const CZuEngineRecords::CUDVars& vars, CArrayEx<CString>& names) const
{
    AddOpNames(m_Ops, vars, names);
}

void CZuMSActionProcess::CollectVarNames(const CZuEngineRecords::CUDVars& vars, CArrayEx<CString>& names) const
{
    for (int32_t i = 0; i < vars.GetCount(); ++i) {
        const CString name = vars.GetAt(i).GetName();
        if (HasWholeWord(m_Delay, name) || HasWholeWord(m_Period, name) || HasWholeWord(m_Count, name))
            AddName(names, name);
    }
    AddOpNames(m_Ops, vars, names);
}

// ---- procedure start ----

void CZuMSActionProcStart::Adjust(const CZuMSAdjustContext& ctx)
{
    if (!m_Node || !ctx.procStarts) return;
    const CZuTIDArray<CZuSDLNodeProcStart>& all = *ctx.procStarts;
    bool clash = false;
    for (int32_t i = 0; i < all.GetSize() && !clash; ++i)
        clash = all[i] && all[i] != m_Node && !(all[i]->m_TID == m_Node->m_TID) && all[i]->m_Name == m_Node->m_Name;
    if (!clash) return;
    CString base = m_Node->m_Name;
    int32_t own = 0;
    SplitNumbered(m_Node->m_Name, base, own);
    int32_t largest = 1;
    for (int32_t i = 0; i < all.GetSize(); ++i) {
        const CZuSDLNodeProcStart* other = all[i];
        if (!other || other == m_Node || other->m_TID == m_Node->m_TID) continue;
        CString b;
        int32_t n = 0;
        if (SplitNumbered(other->m_Name, b, n) && b == base && n > largest) largest = n;
    }
    m_Node->m_Name = ZuFormat("%s(%d)", base.GetString(), largest + 1);
}
