// The "Textual definition file" dialog: one text include (the text file of variable definitions
// and its parser script) with lists of the candidate files and browse commands; paths are kept
// relative to the document's folder or the include folders when the file lies below one.
#pragma once

#include "engine/records/UserVariables.h"
#include "ui/widgets/dialogs/DialogEx2.h"

#include <functional>

class wxComboBox;

class CZuMsgSeqTextInclude : public CDialogEx2
{
public:
    explicit CZuMsgSeqTextInclude(wxWindow* parent);

    BOOL OnInitDialog() override;
    CString GetToolTipText(UINT nID) override;

    // The opener's working pair; written whenever the controls are saved.
    CZuTextInclude* m_pPair = nullptr;

    static void SetOpenedObserver(std::function<void(CZuMsgSeqTextInclude&)> observer);
    void OnOK();

private:
    void Save();
    void Load();
    void FillCombos();
    void Browse(bool textFile);

    wxComboBox* m_pText = nullptr;
    wxComboBox* m_pParser = nullptr;
};
