// The assignment editor of the Receive and Send editors: CZuMsgSeqVarAss behind the seam of
// model/ReceiveAssEditorHook.h, installed at start-up. Where the assignment editor's window is
// not part of the build, nothing is installed and Add and Edit of records stay disabled.
#include "ui/step_editors/MsgSeqReceive.h"
#include "ui/step_editors/model/ReceiveAssEditorHook.h"

#if __has_include("ui/step_editors/MsgSeqAssList.h")
#include "ui/step_editors/MsgSeqAssList.h"

#include <memory>

namespace {

// The types a Receive delivers as the chooser's subset: registered types as they are, a whole PCO
// as its receivable types.
std::unique_ptr<CZuPCOTypeSubset> SubsetOf(const CZuGnrlzdPDUTypes* types)
{
    if (!types) return nullptr;
    CArrayEx<const CZuDTD*> dtds;
    for (int64_t i = 0; i < types->GetSize(); ++i) {
        const CZuGnrlzdPDUType& t = (*types)[i];
        if (const CZuDTD* dtd = t.GetDTD()) {
            dtds.Add(dtd);
        } else if (const CZuPCO* pco = t.GetPCO()) {
            for (int32_t k = 0; k < pco->GetRegisteredTypeCount(); ++k)
                if (pco->GetRegisteredType(k)->GetRegFlags() & CZuPCO::CRegisteredType::flagReceivable)
                    dtds.Add(pco->GetRegisteredType(k)->GetType());
        }
    }
    return std::make_unique<CZuPCOTypeSubset>(CZuPDUTypeSelection(dtds));
}

bool RunAssignmentEditor(const ZuRecordEditRequest& request)
{
    if (!request.record || !request.changes) return false;
    const std::unique_ptr<CZuPCOTypeSubset> allowed = SubsetOf(request.types);
    ZuAssEditRequest editor;
    editor.reservedNames = request.reservedNames;
    editor.allowed = allowed.get();
    editor.tree = const_cast<CZuPDUNode*>(request.messageTree);
    editor.anyPDU = request.anyPDUOffered;
    editor.comparison = request.comparison;
    editor.caption = request.title;
    return ZuEditAssignments(request.parent, *request.record, *request.changes, editor) == IDOK;
}

} // namespace

void ZuInstallReceiveSendAssignmentEditor()
{
    ZuSetAssignmentEditor(RunAssignmentEditor);
}

#else

void ZuInstallReceiveSendAssignmentEditor() {}

#endif
