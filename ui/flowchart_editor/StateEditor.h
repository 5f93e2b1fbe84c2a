// The state editor "Edit State" (dialog 499): the name and the type of a logical state (Normal,
// NULL, ANY) and, for an ANY state, the exclusion list of the states it does not stand for.
#pragma once

#include "ui/flowchart_editor/model/StateEditorRules.h"
#include "ui/widgets/dialogs/ResizableDialog.h"

#include <functional>

class wxCheckListBox;

class CZuSDLStateEditor : public CResizableDialog
{
public:
    explicit CZuSDLStateEditor(wxWindow* parent);

    BOOL OnInitDialog() override;

    // Set by the caller before the dialog shows: name, type (kZuStateNormal, kZuStateNull,
    // kZuStateAny) and the entries of the exclusion list; after OK the name, the type and the
    // checked states.
    CString m_strName;
    int32_t m_nType = 0;
    std::vector<CZuExclusionEntry> m_entries;
    std::vector<CTID> m_exclusions;

    wxCheckListBox* GetExclusionList() const { return m_pList; }
    static void SetOpenedObserver(std::function<void(CZuSDLStateEditor&)> observer);

private:
    void ReadType();
    void OnOK();

    wxCheckListBox* m_pList = nullptr;
};
