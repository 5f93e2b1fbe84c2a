#include "ui/step_editors/model/ReceiveAssEditorHook.h"

namespace {

ZuEditAssignmentFn& Installed()
{
    static ZuEditAssignmentFn editor = nullptr;
    return editor;
}

} // namespace

ZuEditAssignmentFn ZuSetAssignmentEditor(ZuEditAssignmentFn editor)
{
    const ZuEditAssignmentFn before = Installed();
    Installed() = editor;
    return before;
}

ZuEditAssignmentFn ZuGetAssignmentEditor()
{
    return Installed();
}
