// The Output Filter dialog (505): the instance filter of the Output pane as a bare instance
// number or a formula over Instance, with the history of earlier filters, the formula editor and
// "Apply to current log contents" (one value for the whole run).
#pragma once

#include "ui/flowchart_editor/model/LogFilterEditorRules.h"
#include "ui/widgets/dialogs/DialogEx2.h"

#include <functional>

class wxComboBox;

class CZuLogFilterEditor : public CDialogEx2
{
public:
    explicit CZuLogFilterEditor(wxWindow* parent);
    BOOL OnInitDialog() override;

    // The filter text: set by the opener, the accepted (possibly rewritten) text after OK.
    CString m_strFilter;

    wxComboBox* GetCombo() const { return m_pCombo; }
    void OnFormula();
    void OnOK();
    // The formula editor's run (the checks replace it): true on OK with the text.
    static void SetFormulaRunner(std::function<bool(wxWindow* parent, CString& text)> runner);
    static void SetOpenedObserver(std::function<void(CZuLogFilterEditor&)> observer);

private:
    bool Validate(bool showMessage);

    wxComboBox* m_pCombo = nullptr;
};

// The Output pane's "Filter..." opener: the dialog on the current filter text; true on OK with
// the text and whether to apply it to the lines already shown.
bool ZuEditInstanceFilter(wxWindow* parent, CString& filter, bool& applyToCurrent);
