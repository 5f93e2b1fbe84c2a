// The "Variables" dialog: the flowchart's own variables followed by those its includes define,
// the text includes below them; add, edit, delete, copy and paste variables, find the blocks
// that use them and those no block uses, and manage the text includes. A thin window over
// CZuVarsListModel; only OK outside read-only mode writes to the flowchart.
#pragma once

#include "ui/panes/DataTypeImageList.h"
#include "ui/step_editors/model/IncludeLoadCache.h"
#include "ui/step_editors/model/VarsListModel.h"
#include "ui/widgets/dialogs/ResizableDialog.h"

#include <wx/timer.h>

#include <functional>
#include <memory>
#include <vector>

class CListCtrlEx;
class CZuSDL;
class wxTextCtrl;

class CZuMsgSeqVars : public CResizableDialog
{
public:
    // own: the flowchart's own variables (written back on OK); model: its model for the text
    // includes and the include resolution (may be null); all: the combined set (may be null).
    CZuMsgSeqVars(CZuMSChanges& changes, const CString& nameToSelect, wxWindow* parent, bool readOnly,
                  CZuEngineRecords::CUDVars* own, CZuSDL* model, CZuEngineRecords::CUDVars* all);
    ~CZuMsgSeqVars() override;

    BOOL OnInitDialog() override;
    CString GetToolTipText(UINT nID) override;

    bool HasChanges() const { return m_model.HasChanges(); }
    bool HasEditsOrDeletions() const { return m_model.HasEditsOrDeletions(); }
    int32_t ChangeBits() const;
    // In: rows to select on opening; out: the rows selected at OK.
    std::vector<int32_t> m_selection;

    CZuVarsListModel& Model() { return m_model; }
    CListCtrlEx* GetVarList() const { return m_pList; }

    // Seen by the windows' checks when the dialog shows.
    static void SetOpenedObserver(std::function<void(CZuMsgSeqVars&)> observer);

    // The commands (also reached by the checks).
    void EditVariable(int32_t row);
    void OnDelete();
    void OnCopy();
    void OnPaste();
    void OnFindBlocks();
    void OnFindUnused();
    void EditTextInclude(int32_t row);
    void OnDeleteTextInclude();

private:
    void Fill();
    void UpdateControls();
    void SelectRows(const std::vector<int32_t>& rows);
    std::vector<int32_t> SelectedRows() const;
    int32_t SelectedTextInclude() const;
    void OnOK();
    bool ClipboardHasVars() const;

    CZuEngineRecords::CUDVars* m_pOwn;
    CZuSDL* m_pModel;
    CZuEngineRecords::CUDVars* m_pAll;
    CZuVarsListModel m_model;
    CString m_strCurrent;
    bool m_bReadOnly;
    CZuIncludeLoadCache m_cache;
    CZuMsgSeqDataTypeImageList m_ilTypes;
    CImageListEx m_ilText;
    CListCtrlEx* m_pList = nullptr;
    CListCtrlEx* m_pTextList = nullptr;
    wxTextCtrl* m_pDescription = nullptr;
    bool m_bUnusedLook = false;
    bool m_bClipboardHasVars = false;
    wxTimer m_clipboardTimer;
};

// The Variables dialog on the open flowchart (the step editors' service): renames go to
// changes; answers the kZuVars bits of what was added, changed or deleted, 0 for none.
int32_t ZuEditFlowchartVariables(wxWindow* parent, CZuMSChanges& changes);
