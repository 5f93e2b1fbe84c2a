#include "ui/panes/model/LogSteps.h"

#include "flowchart/sequence/SequenceArchive.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "stack/pdutree/PDUTree.h"
#include "stack/persist/ValueRecords.h"
#include "ui/panes/model/LogHexCopy.h"
#include "ui/widgets/trees/model/ClipboardBlocks.h"
#include "ui/widgets/trees/model/TreeViewCore.h"

namespace {

const std::vector<std::pair<const CZuDV*, CString>> kNoValueMap;

// A tree holding only the path from the root down to node (copies of the values).
std::unique_ptr<CZuObjectPDUTree> PathTree(const CZuPDUNode& node)
{
    std::vector<const CZuPDUNode*> path;
    for (const CZuPDUNode* n = &node; n; n = n->GetParent())
        path.insert(path.begin(), n);
    auto tree = std::make_unique<CZuObjectPDUTree>(path.front()->GetValue());
    CZuPDUNode* at = tree.get();
    // The tree frees the values of all its nodes.
    for (size_t i = 1; i < path.size(); ++i) {
        const CZuDV* v = path[i]->GetValue();
        auto* child = new CZuPDUNode(v ? v->Clone(0, ZU_COPY_EXACT).release() : nullptr);
        at->InsertChild(child);
        at = child;
    }
    return tree;
}

std::vector<BYTE> StoreActions(const std::vector<std::unique_ptr<CZuMSAction>>& steps)
{
    // By value: the steps leave the process.
    CZuSerializeFlagsScope byValue(ZuGetSerializeFlags() & ~ZU_SER_BY_HANDLE);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        CZuMSObjectArchive writer;
        if (steps.size() > 1) ar.WriteCount(static_cast<ULONGLONG>(steps.size()));
        for (const auto& s : steps)
            writer.WriteAction(ar, *s);
        ar.Close();
    }
    return file.Detach();
}

} // namespace

std::unique_ptr<CZuMSAction> ConvertEventToAction(const CZuLogItemDataEvent& event)
{
    switch (event.m_nKind) {
    case 0:
        if (!event.m_PDUTree.GetValue()) return nullptr;
        if (event.m_nValue3 != 0)
            return std::make_unique<CZuMSActionSend>(static_cast<const CZuPDUNode&>(event.m_PDUTree), kNoValueMap);
        return std::make_unique<CZuMSActionSend>(event.m_PDUTree.GetValue());
    case 1:
    case 2:
        return std::make_unique<CZuMSActionReceive>(event.m_PDUTypes,
                                                    event.m_PDUTree.IsEmptyTree() ? nullptr : &event.m_PDUTree,
                                                    ZuGetMSOptions(), event.m_Number);
    case 3:
    case 4: return std::make_unique<CZuMSActionSleep>(event.m_Number);
    default: return nullptr;
    }
}

std::unique_ptr<CZuMSAction> ConvertPDURowToAction(const CZuLogItemDataPDU& row)
{
    const CZuLogItemDataEvent* event = row.m_pEvent;
    if (!event || !row.m_pNode) return nullptr;
    const CZuDV* value = row.m_pNode->GetValue();
    if (event->m_nKind == 0 && event->m_PDUTree.GetValue()) {
        if (event->m_nValue3 != 0) {
            std::unique_ptr<CZuObjectPDUTree> path = PathTree(*row.m_pNode);
            return std::make_unique<CZuMSActionSend>(static_cast<const CZuPDUNode&>(*path), kNoValueMap);
        }
        return value ? std::make_unique<CZuMSActionSend>(value) : nullptr;
    }
    if ((event->m_nKind == 1 || event->m_nKind == 2) && value)
        return std::make_unique<CZuMSActionReceive>(CZuGnrlzdPDUTypes(CZuGnrlzdPDUType(value->GetDTD())));
    return nullptr;
}

CZuLogCopyData ZuMakeLogCopyData(CTreeViewCore& tree, const std::vector<HTREEITEM>& rows, bool ctrl,
                                 const std::function<CString(HTREEITEM)>& rowText)
{
    CZuLogCopyData data;
    std::vector<std::unique_ptr<CZuMSAction>> steps;
    const CZuDV* value = nullptr;
    for (HTREEITEM row : rows) {
        CTreeItemData* payload = tree.GetItemData(row);
        std::unique_ptr<CZuMSAction> step;
        if (auto* event = dynamic_cast<CZuLogItemDataEvent*>(payload)) {
            step = ConvertEventToAction(*event);
            if (rows.size() == 1) value = event->m_PDUTree.GetValue();
        } else if (auto* pdu = dynamic_cast<CZuLogItemDataPDU*>(payload)) {
            if (ctrl) step = ConvertPDURowToAction(*pdu);
            if (rows.size() == 1 && pdu->m_pNode) value = pdu->m_pNode->GetValue();
        }
        if (step) steps.push_back(std::move(step));
        data.text += rowText(row);
        if (rows.size() > 1) data.text += "\r\n";
    }
    try {
        if (!steps.empty()) {
            data.actions = StoreActions(steps);
            CZuMS sequence;
            for (auto& s : steps)
                sequence.AddTail(std::move(s));
            CZuSerializeFlagsScope byValue(ZuGetSerializeFlags() & ~ZU_SER_BY_HANDLE);
            // With its class record: the clipboard import reads a "CZuMS" block only in that form.
            if (!ZuWriteObjectBlock(sequence, data.sequence)) data.sequence.clear();
        }
        if (value) {
            CZuSerializeFlagsScope byValue(ZuGetSerializeFlags() & ~ZU_SER_BY_HANDLE);
            CZuObjectDV object(value);
            data.value = ZuStoreToBytes(object);
        }
    } catch (CException&) {
        // What cannot be written is not offered; the text still is.
        data.actions.clear();
        data.sequence.clear();
        data.value.clear();
    }
    if (rows.size() == 1) {
        data.binary = ZuHexRowBinaryBlock(rows.front());
        if (data.binary.empty()) data.binary = ZuHexTextBinaryBlock(data.text);
    }
    return data;
}
