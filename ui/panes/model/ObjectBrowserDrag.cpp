#include "ui/panes/model/ObjectBrowserDrag.h"

#include "flowchart/sequence/SequenceArchive.h"
#include "platform/Exceptions.h"
#include "stack/persist/ValueRecords.h"
#include "ui/panes/model/ObjectBrowserItems.h"

#include <cctype>

namespace {

bool StartsWithLetter(const CString& s)
{
    return !s.IsEmpty() && std::isalpha(static_cast<unsigned char>(s[0]));
}

// Reads an object from a block; false when the block is damaged or of another version.
bool Load(CObject& object, const std::vector<BYTE>& block)
{
    try {
        ZuLoadFromBytes(object, block.data(), block.size());
        return true;
    } catch (CException&) {
        return false;
    } catch (std::exception&) {
        return false;
    }
}

const CZuDTD* FirstLeafDTD(const CZuPDUNode* node)
{
    while (node && node->GetChildCount() > 0)
        node = node->GetChild(0);
    const CZuDV* val = node ? node->GetValue() : nullptr;
    return val ? val->GetDTD() : nullptr;
}

CZuGnrlzdPDUType ActionType(const std::vector<BYTE>& block)
{
    try {
        CZuSerializeFlagsScope byValue(ZuGetSerializeFlags() & ~ZU_SER_BY_HANDLE);
        CMemFile file(block.data(), block.size());
        CArchive ar(&file, CArchive::load);
        CZuMSObjectArchive objects;
        std::unique_ptr<CZuMSAction> action = objects.ReadAction(ar);
        if (auto* send = dynamic_cast<CZuMSActionSend*>(action.get())) {
            if (const CZuDTD* dtd = FirstLeafDTD(send->GetKindData())) return CZuGnrlzdPDUType(dtd);
        } else if (auto* receive = dynamic_cast<CZuMSActionReceive*>(action.get())) {
            const CZuGnrlzdPDUTypes* types = receive->GetKindData();
            if (types->GetSize() > 0) return (*types)[0];
        }
    } catch (CException&) {
    } catch (std::exception&) {
    }
    return CZuGnrlzdPDUType();
}

} // namespace

CString ZuLabelNamePart(const CString& label)
{
    if (!StartsWithLetter(label)) return CString();
    int pos = label.Find(" = ");
    if (pos < 0) pos = label.Find(": ");
    return pos < 0 ? CString() : label.Left(pos);
}

CString ZuLabelValuePart(const CString& label)
{
    const CString name = ZuLabelNamePart(label);
    std::string rest = (name.IsEmpty() ? label : label.Mid(name.GetLength())).str();
    size_t i = 0;
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == ':' || rest[i] == '='))
        ++i;
    rest.erase(0, i);
    if (rest.rfind("[", 0) == 0 || rest == "{...}") return CString();
    if (rest.size() >= 2 && rest.front() == '{' && rest.back() == '}') {
        rest.front() = '"';
        rest.back() = '"';
    }
    return CString(rest);
}

CZuDTBDragData ZuDTBMakeDragData(const CTreeItem* item, const CZuDTBDragState& state, uint64_t sourceWnd)
{
    CZuDTBDragData out;
    if (!item) return out;
    out.text = item->text;
    if (!out.text.IsEmpty()) out.effects = DROPEFFECT_COPY;
    const auto* payload = dynamic_cast<const CDTBItemData*>(item->data);
    if (!state.ctrl && (out.text.IsEmpty() || state.drag)) {
        CString text;
        if (payload)
            text = state.rightButton ? payload->GetScriptCode() : payload->GetScriptName();
        else
            text = state.rightButton ? ZuLabelValuePart(item->text) : ZuLabelNamePart(item->text);
        if (!text.IsEmpty()) {
            out.text = text;
            out.effects = DROPEFFECT_COPY;
        }
    }
    CZuGnrlzdPDUType type;
    if (const auto* reg = dynamic_cast<const CItemDataRegType*>(payload))
        type = CZuGnrlzdPDUType(reg->m_pRegType);
    else if (const auto* pco = dynamic_cast<const CItemDataPCO*>(payload); pco && pco->m_pPCO)
        type = CZuGnrlzdPDUType(pco->m_pPCO);
    if (!type.IsEmpty()) {
        CZuObjectMsgType object(type, sourceWnd);
        out.msgType = ZuStoreToBytes(object);
        out.effects = DROPEFFECT_COPY;
    }
    return out;
}

CZuGnrlzdPDUType ZuDTBDroppedType(const CZuDTBDropBlocks& blocks, uint64_t ownWnd)
{
    CZuGnrlzdPDUType result;
    if (blocks.msgType) {
        CZuObjectMsgType object;
        if (Load(object, *blocks.msgType)) {
            if (object.m_SourceWnd == ownWnd) return CZuGnrlzdPDUType();
            result = object.m_Type;
        }
    }
    if (blocks.value) {
        CZuObjectDV object;
        if (Load(object, *blocks.value)) {
            std::unique_ptr<CZuDV> value = object.TakeLoaded();
            if (value && value->GetDTD()) result = CZuGnrlzdPDUType(value->GetDTD());
        }
    }
    if (!result.GetDTD() && blocks.action) {
        const CZuGnrlzdPDUType fromAction = ActionType(*blocks.action);
        if (!fromAction.IsEmpty()) result = fromAction;
    }
    return result;
}
