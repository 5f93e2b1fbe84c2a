#include "ui/step_editors/model/EditorRules.h"

#include "flowchart/sequence/SequenceChanges.h"
#include "operations/formula/FormulaText.h"

ZuVarEditFlags& ZuVarEditFlags::Global()
{
    static ZuVarEditFlags flags;
    return flags;
}

CZuVarEditFlagsScope::CZuVarEditFlagsScope() : m_saved(ZuVarEditFlags::Global())
{
    ZuVarEditFlags::Global() = ZuVarEditFlags{};
}

int32_t CZuVarEditFlagsScope::Finish()
{
    ZuVarEditFlags& g = ZuVarEditFlags::Global();
    const int32_t changed = (g.edited || g.deleted) ? 1 : 0;
    g = m_saved;
    m_finished = true;
    return changed;
}

void CZuVarEditFlagsScope::Resume(const ZuVarEditFlags& during)
{
    ZuVarEditFlags::Global() = during;
    m_finished = false;
}

void CZuVarEditFlagsScope::Abandon()
{
    ZuVarEditFlags& g = ZuVarEditFlags::Global();
    g.added = (g.added || m_saved.added) ? 1 : 0;
    g.edited = (g.edited || m_saved.edited) ? 1 : 0;
    g.deleted = (g.deleted || m_saved.deleted) ? 1 : 0;
    m_finished = true;
}

CString ZuApplyToAllQuestion(const char* kindText, bool sheetScope)
{
    CString q;
    q.Format("Are you sure to apply these changes to ALL %s steps%s?", kindText ? kindText : "",
             sheetScope ? " on this sheet" : "");
    return q;
}

bool ZuWalkChangeList(CZuMSChanges& changes, const ZuApplyToAllFn& applyToAll, const ZuConfirmFn& confirm,
                      int32_t* onSheet)
{
    auto& items = changes.m_Items;
    for (size_t i = 0; i < items.size();) {
        const CZuMSChange* c = items[i].get();
        if (dynamic_cast<const CZuMSChangeVarId*>(c) || dynamic_cast<const CZuMSChangeProcIds*>(c)) {
            ++i;
            continue;
        }
        int32_t sheetScope = 0;
        CString kind;
        if (!applyToAll(sheetScope, kind)) {
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (sheetScope == 1 && onSheet) *onSheet = 1;
        return confirm(ZuApplyToAllQuestion(kind, sheetScope == 1));
    }
    return true;
}

void ZuFinishFormulaEdit(CString& text, bool accepted, const CString& editedText, const CZuMSChanges& privateChanges,
                         CZuMSChanges* callerList, CZuMSChanges* editorList, CString* opTexts[], int32_t opTextCount)
{
    if (callerList) callerList->AppendClones(privateChanges);
    if (editorList && editorList != callerList) editorList->AppendClones(privateChanges);
    for (int32_t i = 0; i < opTextCount; ++i)
        if (opTexts[i]) ZuApplyRenames(privateChanges, *opTexts[i], true);
    if (!accepted) return;
    text = editedText;
    ZuNormalizeComparisons(text);
}

ZuApplyToAllBoxes ZuApplyToAllBoxStates(int32_t changedIn, bool hasOnSheetFlag, bool readOnly)
{
    ZuApplyToAllBoxes b;
    if (changedIn == 0) return b;
    b.flowchartShown = b.flowchartEnabled = true;
    b.sheetShown = b.sheetEnabled = hasOnSheetFlag;
    if (readOnly) b.flowchartEnabled = b.sheetEnabled = false;
    return b;
}

void ZuToggleApplyToAll(int32_t clicked, int32_t& flowchartBox, int32_t& sheetBox)
{
    if (clicked == 1065 && flowchartBox) sheetBox = 0;
    if (clicked == 1066 && sheetBox) flowchartBox = 0;
}

bool ZuApplyToAllFromBoxes(int32_t flowchartBox, int32_t sheetBox, const char* kind, int32_t& sheetScope,
                           CString& kindText)
{
    if (!flowchartBox && !sheetBox) return false;
    sheetScope = sheetBox ? 1 : 0;
    kindText = kind ? kind : "";
    return true;
}

bool ZuActionEditorOK(CZuVarEditFlagsScope& scope, CZuMSChanges& changes, const ZuApplyToAllFn& applyToAll,
                      const ZuConfirmFn& confirm, int32_t* changed, int32_t* onSheet)
{
    if (onSheet) *onSheet = 0;
    const ZuVarEditFlags during = ZuVarEditFlags::Global();
    const int32_t varsChanged = scope.Finish();
    if (!ZuWalkChangeList(changes, applyToAll, confirm, onSheet)) {
        scope.Resume(during);
        return false;
    }
    if (changed) *changed = (varsChanged || !changes.m_Items.empty()) ? 1 : 0;
    return true;
}
