#include "ui/step_editors/StepEditorHooks.h"

#include <array>

namespace {

constexpr size_t kDialogs = static_cast<size_t>(ZuContentDialog::Send) + 1;

// The content dialog that was installed before the dispatch: it answers for the dialogs without
// a registered step editor (the flowchart editor's says that the editor is missing).
decltype(ZuBlockEditHooks::editContent) g_fallback = nullptr;

std::array<ZuStepEditorFn, kDialogs>& Editors()
{
    static std::array<ZuStepEditorFn, kDialogs> editors{};
    return editors;
}

bool HasSheetBox(ZuContentDialog dialog)
{
    return dialog == ZuContentDialog::Receive || dialog == ZuContentDialog::Send;
}

bool EditContent(ZuContentDialog dialog, CZuMSAction& work, CString* name, CZuMSChanges& changes, bool* likeSteps,
                 bool* currentSheet, bool readOnly)
{
    const size_t at = static_cast<size_t>(dialog);
    if (at >= kDialogs || !Editors()[at])
        return g_fallback ? g_fallback(dialog, work, name, changes, likeSteps, currentSheet, readOnly) : false;
    int32_t changed = likeSteps && *likeSteps ? 1 : 0;
    int32_t onSheet = currentSheet && *currentSheet ? 1 : 0;
    const bool sheetBox = HasSheetBox(dialog);
    if (!Editors()[at](work, name, changes, &changed, sheetBox ? &onSheet : nullptr, readOnly)) return false;
    if (likeSteps) *likeSteps = changed != 0;
    if (currentSheet) *currentSheet = sheetBox && onSheet != 0;
    return true;
}

} // namespace

ZuStepEditorFn ZuRegisterStepEditor(ZuContentDialog dialog, ZuStepEditorFn editor)
{
    const size_t at = static_cast<size_t>(dialog);
    if (at >= kDialogs) return nullptr;
    const ZuStepEditorFn old = Editors()[at];
    Editors()[at] = editor;
    return old;
}

void ZuInstallStepEditorHooks()
{
    ZuBlockEditHooks hooks = ZuSetBlockEditHooks(ZuBlockEditHooks());
    if (hooks.editContent != EditContent) g_fallback = hooks.editContent;
    hooks.editContent = EditContent;
    ZuSetBlockEditHooks(hooks);
}
