#include "ui/step_editors/StepEditorWizard.h"

#include "ui/step_editors/pdu_wizard/DVEditor.h"

namespace {

ZuStepWizardFn& Installed()
{
    static ZuStepWizardFn fn = nullptr;
    return fn;
}

} // namespace

ZuStepWizardFn ZuSetStepWizard(ZuStepWizardFn fn)
{
    ZuStepWizardFn before = Installed();
    Installed() = fn;
    return before;
}

bool ZuRunStepWizard(wxWindow* parent, const CString& title, DWORD flags, const CString& typeLabel, CString* name,
                     std::unique_ptr<CZuDV>& value, const CZuValPath* preselect, CZuValPath* selected,
                     IWZControl* control, const CString& extraText)
{
    ZuStepWizardFn fn = Installed() ? Installed() : ZuPDUWizardRun;
    return fn(parent, title, flags, typeLabel, name, value, preselect, selected, control, extraText);
}
