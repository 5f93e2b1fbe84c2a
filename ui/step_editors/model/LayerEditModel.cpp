#include "ui/step_editors/model/LayerEditModel.h"

#include "datatypes/model/DV.h"
#include "stack/pdutypes/PDUDefaults.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"
#include "stack/send/SendPDUTree.h"

#include <algorithm>
#include <map>

namespace {

using CRecord = CZuEngineRecords::CUDVarAss;

const CZuDTD* DTDOf(const CZuPDUNode& node)
{
    const CZuDV* v = node.GetValue();
    return v ? v->GetDTD() : nullptr;
}

void PreOrder(CZuPDUNode& node, int32_t depth, std::vector<std::pair<CZuPDUNode*, int32_t>>& out)
{
    if (node.GetValue()) out.emplace_back(&node, depth);
    for (int64_t i = 0; i < node.GetChildCount(); ++i)
        if (CZuPDUNode* c = node.GetChild(i)) PreOrder(*c, depth + 1, out);
}

std::vector<CZuPDUNode*> Nodes(CZuPDUNode& root)
{
    std::vector<std::pair<CZuPDUNode*, int32_t>> items;
    PreOrder(root, 0, items);
    std::vector<CZuPDUNode*> nodes;
    for (const auto& item : items)
        nodes.push_back(item.first);
    return nodes;
}

CArrayEx<const CZuDTD*> ToConst(const CArrayEx<CZuDTD*>& list)
{
    CArrayEx<const CZuDTD*> out;
    for (int64_t i = 0; i < list.GetSize(); ++i)
        if (list[i]) out.Add(list[i]);
    return out;
}

int64_t IndexAmongSiblings(const CZuPDUNode* node)
{
    const CZuPDUNode* parent = node ? node->GetParent() : nullptr;
    if (!parent) return -1;
    for (int64_t i = 0; i < parent->GetChildCount(); ++i)
        if (parent->GetChild(i) == node) return i;
    return -1;
}

} // namespace

CZuLayerEditModel::CZuLayerEditModel(CZuMSActionSend& work, CZuMSChanges& changes,
                                     const CZuEngineRecords::CUDVars* vars, CZuPDUDefaults* defaults)
    : m_work(work), m_changes(changes), m_vars(vars), m_defaults(defaults)
{
}

CZuPDUDefaults* CZuLayerEditModel::Defaults() const
{
    return m_defaults ? m_defaults : ZuGetPDUDefaults();
}

// ---- views ----

bool CZuLayerEditModel::OpensInTreeView(const CZuPDUNode& root)
{
    for (const CZuPDUNode* n = &root; n; n = n->GetChildCount() ? n->GetChild(0) : nullptr)
        if (n->GetChildCount() >= 2) return true;
    return false;
}

bool CZuLayerEditModel::IsChain(const CZuPDUNode& root)
{
    if (root.GetChildCount() >= 2) return false;
    for (int64_t i = 0; i < root.GetChildCount(); ++i)
        if (const CZuPDUNode* c = root.GetChild(i); c && !IsChain(*c)) return false;
    return true;
}

CString CZuLayerEditModel::LayerText(const CZuPDUNode& node)
{
    const CZuDTD* dtd = DTDOf(node);
    if (!dtd) return CString();
    CString text;
    CZuDataTypeRegistry* registry = ZuGetCurrentRegistry();
    if (const CZuPCO::CRegisteredType* rt = registry ? registry->FindRegisteredType(dtd) : nullptr)
        text = rt->GetQualifiedName();
    else
        text = CZuGnrlzdPDUType(dtd).GetName();
    return text + FormatSameTypeSuffix(GetSameTypePDUIndex(&node));
}

std::vector<CZuPDUNode*> CZuLayerEditModel::ListNodes()
{
    std::vector<CZuPDUNode*> rows;
    if (m_work.m_PDUTree.IsEmptyTree()) return rows;
    for (CZuPDUNode* n = ZuGetFirstLeaf(&m_work.m_PDUTree, 1); n; n = n->GetParent())
        if (n->GetValue()) rows.push_back(n);
    return rows;
}

bool CZuLayerEditModel::HasBlankRow()
{
    CZuDV* lowest = m_work.m_PDUTree.GetValue();
    if (!lowest) return true;
    return ZuGetCarrierTypes(lowest, TRUE, nullptr, Defaults()).GetSize() > 0;
}

CZuPDUNode* CZuLayerEditModel::NodeOfRow(int32_t row)
{
    const std::vector<CZuPDUNode*> rows = ListNodes();
    return row >= 0 && row < static_cast<int32_t>(rows.size()) ? rows[static_cast<size_t>(row)] : nullptr;
}

int32_t CZuLayerEditModel::RowOfNode(const CZuPDUNode* node)
{
    const std::vector<CZuPDUNode*> rows = ListNodes();
    const auto it = std::find(rows.begin(), rows.end(), node);
    return it == rows.end() ? -1 : static_cast<int32_t>(it - rows.begin());
}

std::vector<ZuLayerItem> CZuLayerEditModel::TreeItems()
{
    std::vector<std::pair<CZuPDUNode*, int32_t>> items;
    PreOrder(m_work.m_PDUTree, 0, items);
    std::vector<ZuLayerItem> out;
    for (const auto& [node, depth] : items)
        out.push_back({node, depth, LayerText(*node)});
    return out;
}

std::vector<int32_t> CZuLayerEditModel::PathOf(const CZuPDUNode* node)
{
    std::vector<int32_t> path;
    for (; node && node->GetParent(); node = node->GetParent())
        path.insert(path.begin(), static_cast<int32_t>(IndexAmongSiblings(node)));
    return path;
}

CZuPDUNode* CZuLayerEditModel::NodeAt(const std::vector<int32_t>& path)
{
    CZuPDUNode* node = &m_work.m_PDUTree;
    for (int32_t i : path) {
        if (i < 0 || i >= node->GetChildCount()) return nullptr;
        node = node->GetChild(i);
    }
    return node;
}

// ---- what may be done ----

bool CZuLayerEditModel::CanAddUnder(CZuPDUNode* node) const
{
    return node && node->GetValue() && ZuCanAddUpperPDU(node);
}

bool CZuLayerEditModel::CanDelete(const CZuPDUNode* node, bool safe) const
{
    if (!node || !node->GetValue() || !m_work.IsRemovable(*node)) return false;
    return !safe || (node->GetChildCount() == 0 && node->GetParent());
}

bool CZuLayerEditModel::HasSiblingBefore(const CZuPDUNode* node)
{
    return IndexAmongSiblings(node) > 0;
}

bool CZuLayerEditModel::HasSiblingAfter(const CZuPDUNode* node)
{
    const int64_t i = IndexAmongSiblings(node);
    return i >= 0 && i + 1 < node->GetParent()->GetChildCount();
}

// ---- types ----

CArrayEx<const CZuDTD*> CZuLayerEditModel::AllowedTypes(CZuPDUNode* node, bool treeView)
{
    CZuPDUDefaults* defaults = Defaults();
    if (!node) {
        CZuDV* lowest = m_work.m_PDUTree.GetValue();
        return lowest ? ToConst(ZuGetCarrierTypes(lowest, FALSE, nullptr, defaults)) : CArrayEx<const CZuDTD*>();
    }
    if (treeView && node->GetParent()) return ToConst(ZuGetUpperTypes(node->GetParent(), TRUE, FALSE, defaults));
    if (node->GetChildCount() > 0 && node->GetChild(0) && node->GetChild(0)->GetValue())
        return ToConst(ZuGetCarrierTypes(node->GetChild(0)->GetValue(), FALSE, nullptr, defaults));
    return CArrayEx<const CZuDTD*>();
}

std::unique_ptr<CZuDV> CZuLayerEditModel::NewBlankRowValue()
{
    CZuPDUNode* root = m_work.m_PDUTree.IsEmptyTree() ? nullptr : &m_work.m_PDUTree;
    return std::unique_ptr<CZuDV>(ZuMakeLowerPDU(root, Defaults(), nullptr));
}

std::unique_ptr<CZuDV> CZuLayerEditModel::NewValueOfType(const CZuDTD* dtd) const
{
    return dtd ? std::unique_ptr<CZuDV>(Defaults()->GetFreshValue(dtd)) : nullptr;
}

// ---- edits ----

void CZuLayerEditModel::PruneValueMap()
{
    const std::vector<CZuPDUNode*> nodes = Nodes(m_work.m_PDUTree);
    std::erase_if(m_work.m_ValueMap, [&](const auto& entry) {
        return std::none_of(nodes.begin(), nodes.end(), [&](CZuPDUNode* n) { return n->GetValue() == entry.first; });
    });
}

void CZuLayerEditModel::SetLayerValue(CZuPDUNode* node, const CZuDV& value, bool treeView, const CZuDV* oldValue)
{
    auto record = std::make_unique<CZuMSChangePDU>(treeView ? 1 : 0, oldValue, &value, nullptr);
    CZuObjectPDUTree& tree = m_work.m_PDUTree;
    if (treeView && node) {
        m_work.PutPDU(node, nullptr, &value);
    } else if (node || tree.IsEmptyTree()) {
        m_work.SetPDU(node, &value, CString(), Defaults(), &m_splitOff);
    } else {
        // The blank row: the new PDU goes below the lowest layer, which it carries.
        auto* upper = new CZuPDUNode(tree.GetValue());
        while (tree.GetChildCount() > 0)
            upper->InsertChild(tree.RemoveChildAt(0));
        tree.SetValue(value.Clone(tree.GetCreationFlags(), 0).release());
        tree.InsertChild(upper);
    }
    m_changes.Add(std::move(record));
    Revalidate();
}

void CZuLayerEditModel::ChangeLayerType(CZuPDUNode* node, const CZuDTD* dtd, bool treeView)
{
    std::unique_ptr<CZuDV> fresh = NewValueOfType(dtd);
    if (!fresh) return;
    const CZuDV* old = node ? node->GetValue() : nullptr;
    std::unique_ptr<CZuDV> oldCopy(old ? old->Clone(16, 0).release() : nullptr);
    // The tree keeps the node's place when the type may stand there; else the chain changes.
    bool treePlace = false;
    if (treeView && node) {
        const CArrayEx<const CZuDTD*> allowed = AllowedTypes(node, true);
        for (int64_t i = 0; i < allowed.GetSize() && !treePlace; ++i)
            treePlace = allowed[i] == dtd;
        if (!node->GetParent()) treePlace = true;
    }
    SetLayerValue(node, *fresh, treePlace, oldCopy.get());
}

CZuPDUNode* CZuLayerEditModel::AddUnder(CZuPDUNode* node, const CZuDV& value)
{
    if (!node) return nullptr;
    auto record = std::make_unique<CZuMSChangePDU>(1, nullptr, &value, node->GetValue());
    m_work.PutPDU(nullptr, node, &value);
    m_changes.Add(std::move(record));
    Revalidate();
    return node->GetChild(node->GetChildCount() - 1);
}

CZuPDUNode* CZuLayerEditModel::DeleteLayer(CZuPDUNode* node, bool safe, bool treeView)
{
    if (!CanDelete(node, safe)) return nullptr;
    CZuObjectPDUTree& tree = m_work.m_PDUTree;
    std::vector<int32_t> parentPath;
    int32_t leafIndex = -1;
    if (node->GetChildCount() == 0 && node->GetParent()) {
        parentPath = PathOf(node->GetParent());
        leafIndex = static_cast<int32_t>(IndexAmongSiblings(node));
    }
    m_changes.Add(std::make_unique<CZuMSChangePDU>(treeView ? 1 : 0, node->GetValue(), nullptr, nullptr));
    CZuEngineRecords::CUDVarAsses& records = m_work.m_Assignments;
    for (int64_t i = records.GetSize() - 1; i >= 0; --i)
        if (Targets(records[i], *node)) records.RemoveAt(i);
    // Each remaining assignment remembers its layer by identity: a same-type index names another
    // layer once one before it has gone.
    std::vector<CZuPDUNode*> target(static_cast<size_t>(records.GetSize()), nullptr);
    const std::vector<CZuPDUNode*> before = Nodes(tree);
    for (int64_t i = 0; i < records.GetSize(); ++i)
        for (CZuPDUNode* n : before)
            if (n != node && Targets(records[i], *n)) {
                target[static_cast<size_t>(i)] = n;
                break;
            }
    CZuObjectPDUTree::DeleteNode(&tree, node, safe ? TRUE : FALSE, FALSE, 0);
    PruneValueMap();
    const std::vector<CZuPDUNode*> after = Nodes(tree);
    for (int64_t i = 0; i < records.GetSize(); ++i) {
        CRecord& r = records[i];
        CZuPDUNode* kept = target[static_cast<size_t>(i)];
        if (kept && std::find(after.begin(), after.end(), kept) != after.end() && DTDOf(*kept) &&
            r.m_pduType.Matches(DTDOf(*kept))) {
            r.m_nSameTypeIdx = GetSameTypePDUIndex(kept);
            continue;
        }
        const bool stillThere = std::any_of(after.begin(), after.end(), [&](CZuPDUNode* n) { return Targets(r, *n); });
        if (stillThere) continue;
        const auto first = std::find_if(after.begin(), after.end(),
                                        [&](CZuPDUNode* n) { return DTDOf(*n) && r.m_pduType.Matches(DTDOf(*n)); });
        if (first != after.end())
            r.m_nSameTypeIdx = GetSameTypePDUIndex(*first);
        else
            r.m_dwFlags |= 1;
    }
    Revalidate();
    if (!treeView || leafIndex < 0) return nullptr;
    CZuPDUNode* parent = NodeAt(parentPath);
    if (!parent) return nullptr;
    if (parent->GetChildCount() == 0) return parent;
    return parent->GetChild(std::min<int64_t>(leafIndex, parent->GetChildCount() - 1));
}

bool CZuLayerEditModel::MoveLayer(CZuPDUNode* node, bool up)
{
    if (!node || !(up ? HasSiblingBefore(node) : HasSiblingAfter(node))) return false;
    CZuPDUNode* parent = node->GetParent();
    CZuPDUNode* other = parent->GetChild(IndexAmongSiblings(node) + (up ? -1 : 1));
    CZuEngineRecords::CUDVarAsses& records = m_work.m_Assignments;
    // Both nodes' assignments follow them (two siblings of one type trade their indexes).
    std::vector<CZuPDUNode*> target(static_cast<size_t>(records.GetSize()), nullptr);
    for (int64_t i = 0; i < records.GetSize(); ++i) {
        if (Targets(records[i], *node))
            target[static_cast<size_t>(i)] = node;
        else if (Targets(records[i], *other))
            target[static_cast<size_t>(i)] = other;
    }
    ZuSwapSiblingPDUNodes(node, other);
    for (int64_t i = 0; i < records.GetSize(); ++i)
        if (CZuPDUNode* n = target[static_cast<size_t>(i)]) records[i].m_nSameTypeIdx = GetSameTypePDUIndex(n);
    return true;
}

// ---- assignments ----

bool CZuLayerEditModel::Targets(const CRecord& a, const CZuPDUNode& node)
{
    const CZuDTD* dtd = DTDOf(node);
    return dtd && a.m_pduType.Matches(dtd) && a.m_nSameTypeIdx == GetSameTypePDUIndex(&node);
}

std::vector<CZuValPath> CZuLayerEditModel::AssignedPaths(const CZuPDUNode* node) const
{
    std::vector<CZuValPath> paths;
    if (!node) return paths;
    for (int64_t i = 0; i < m_work.m_Assignments.GetSize(); ++i)
        if (!m_work.m_Assignments[i].IsDisabled() && Targets(m_work.m_Assignments[i], *node))
            paths.push_back(m_work.m_Assignments[i].m_path);
    return paths;
}

CRecord CZuLayerEditModel::InitialRecord(int32_t index)
{
    CRecord fresh;
    if (ZuExistingOrLastRecord(m_work.m_Assignments, index, fresh)) return fresh;
    CZuPDUNode* leaf = m_work.m_PDUTree.IsEmptyTree() ? nullptr : ZuGetFirstLeaf(&m_work.m_PDUTree, 1);
    const CZuDTD* dtd = leaf ? DTDOf(*leaf) : nullptr;
    if (!dtd) return fresh;
    CZuDataTypeRegistry* registry = ZuGetCurrentRegistry();
    if (const CZuPCO::CRegisteredType* rt = registry ? registry->FindRegisteredType(dtd) : nullptr)
        fresh.m_pduType = CZuGnrlzdPDUType(rt);
    else
        fresh.m_pduType = CZuGnrlzdPDUType(dtd);
    fresh.m_nSameTypeIdx = GetSameTypePDUIndex(leaf);
    fresh.m_path = ZuDefaultFieldPath(dtd);
    return fresh;
}

ZuRecordCommit CZuLayerEditModel::CommitRecord(int32_t index, const CRecord& record)
{
    return ZuCommitAssRecord(m_work.m_Assignments, index, record, m_changes, 1, 0, 0);
}

void CZuLayerEditModel::TakeEditorChanges(const CZuMSChanges& editorChanges)
{
    for (const auto& change : editorChanges.m_Items)
        if (change) m_work.ApplyChange(*change, 0);
    m_changes.AppendClones(editorChanges);
    Revalidate();
}

int32_t CZuLayerEditModel::DeleteRecords(const std::vector<int32_t>& selected)
{
    const int32_t removed = ZuDeleteAssRecords(m_work.m_Assignments, selected, m_changes, 1, 0, 0);
    if (removed) Revalidate();
    return removed;
}

ZuRecordPaste CZuLayerEditModel::PasteRecords(const BYTE* data, size_t size)
{
    const auto accept = [&](CRecord& record) {
        return m_vars && m_vars->Find(record.m_strVarName.GetString()) >= 0 &&
               CZuMSActionSend::CheckSendAssignment(m_work.m_PDUTree, record, m_vars);
    };
    return ZuPasteAssRecords(m_work.m_Assignments, data, size, accept, m_changes, 1, 0, 0);
}

void CZuLayerEditModel::Revalidate()
{
    m_work.ValidateAssignments(m_vars);
}
