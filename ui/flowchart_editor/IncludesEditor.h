// The include editors: CZuSDLIncludesEditor "Includes" (dialog 355) edits the caller's copy of a
// flowchart's include list (Add, Edit, Delete, Open) and CZuSDLIncludeEditor "Include" (dialog
// 359) one entry with a file combo and Browse.
#pragma once

#include "ui/widgets/dialogs/ResizableDialog.h"

#include <functional>
#include <vector>

class CZuDocSDL;
class wxComboBox;
class wxListCtrl;

class CZuSDLIncludeEditor : public CDialogEx2
{
public:
    explicit CZuSDLIncludeEditor(wxWindow* parent);
    BOOL OnInitDialog() override;
    CString GetToolTipText(UINT nID) override;

    CString m_strEntry;
    wxComboBox* GetCombo() const { return m_pCombo; }
    void OnBrowse();

private:
    void RefillIncludeCombo();
    void OnOK();

    wxComboBox* m_pCombo = nullptr;
};

class CZuSDLIncludesEditor : public CResizableDialog
{
public:
    // list: the caller's copy, edited in place; openIndex: set to -1, after OK the include to open.
    CZuSDLIncludesEditor(std::vector<CString>& list, int32_t& openIndex, wxWindow* parent, bool readOnly);
    BOOL OnInitDialog() override;
    CString GetToolTipText(UINT nID) override;

    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnOpen();
    wxListCtrl* GetList() const { return m_pList; }
    int32_t SelectedIndex() const;

    // The entry editor's run (the checks replace it): true on OK with the text.
    static void SetEntryRunner(std::function<bool(wxWindow* parent, CString& text)> runner);
    static void SetOpenedObserver(std::function<void(CZuSDLIncludesEditor&)> observer);

private:
    void ShowData();
    void UpdateButtons();
    void EditEntry(int32_t index);

    std::vector<CString>& m_list;
    const std::vector<CString> m_atOpening;
    int32_t& m_nOpen;
    bool m_bReadOnly;
    wxListCtrl* m_pList = nullptr;
};

// The Edit command "QDL Includes...": the editor on a copy of the document's include list; on OK
// a changed list replaces the document's (marked modified). openIndex: the include the user
// asked to open (-1: none). Answers whether the list changed.
bool ZuEditIncludes(CZuDocSDL& doc, int32_t& openIndex, bool readOnly);
