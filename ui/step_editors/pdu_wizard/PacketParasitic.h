// CZuPacketParasitic: the PDU wizard's field tree window, a two-column tree (Name, Value) over
// CZuPacketParasiticCore. It paints the cells the core describes, routes clicks, keys, wheel and
// scrolling through the core's rules, opens the in-place edit box or combo the core asks for,
// and shows the core's message boxes and notes. The dialog receives the encoding through the
// two callbacks.
#pragma once

#include "ui/panes/DataTypeImageList.h"
#include "ui/step_editors/pdu_wizard/model/PacketTreeCore.h"
#include "ui/widgets/trees/ParasiticTreeView.h"

#include <functional>
#include <memory>
#include <string>

class CEditEx;
class CComboBoxExEx;
class CZuPacketParasitic;

class CZuPacketTreeViewEx : public CTreeViewEx
{
public:
    CZuPacketParasitic* m_pOwner = nullptr;
    // The text colour of the in-place edit (0: default, red while the text does not parse) and
    // its background (-1: none).
    COLORREF m_crEditText = 0;
    COLORREF m_crEditBk = static_cast<COLORREF>(-1);
};

class CZuPacketParasitic : public CParasiticTreeView, public IZuPacketTreeHost
{
public:
    CZuPacketParasitic();
    ~CZuPacketParasitic() override;
    // Creates the view, its columns, font and images; the caller sets the core's request and
    // refreshes.
    bool Create(wxWindow* parent, wxWindowID id);

    CZuPacketParasiticCore& Core() { return *m_core; }
    CZuPacketTreeViewEx* Tree() const { return static_cast<CZuPacketTreeViewEx*>(GetTreeView()); }
    void Refresh(bool first, const CZuBitString* encoding = nullptr);
    bool IsEditing() const { return m_pEdit || m_pCombo; }
    // The open editor window (edit box or combo), or null.
    wxWindow* GetEditor() const;
    void BeginEdit(HTREEITEM row = nullptr);
    // Ends the open edit (see CZuPacketParasiticCore::EndEdit); true when it ended.
    bool EndEdit(bool takeOver, bool quiet);

    // Column hooks.
    CString GetColumnText(HTREEITEM item, int column) override { return m_core->GetColumnText(item, column); }
    CString GetColumnToolTip(HTREEITEM item, int column, UINT flags, int image, CString& title) override;
    int GetColumnImage(HTREEITEM item, int column, BOOL right) override
    {
        return m_core->GetColumnImage(item, column, right);
    }
    COLORREF GetTextColor(HTREEITEM item, int column, BOOL selected, BOOL focused) override;
    COLORREF GetBkColor(HTREEITEM item, int column, BOOL selected, BOOL focused, BOOL inSelectedSubtree) override;
    BOOL IsHyperlink(HTREEITEM item, int column) override { return m_core->IsCellClickable(item, column); }

    // The host's side.
    int MessageBox(const CString& text, UINT style) override;
    void Beep() override;
    void DontShowAgain(int id, const CString& text) override;
    void ShowEncoding(const CZuBitString& bits, int32_t firstByte, int32_t lastByte) override;
    void ShowEncodingMessage(const CString& text, bool error) override;

    std::unique_ptr<CZuDV> ChooseType(const CZuDV& current, CString* name, CString& typeLabel) override
    {
        return m_chooseType ? m_chooseType(current, name, typeLabel) : nullptr;
    }

    std::function<void(const CZuBitString&, int32_t, int32_t)> m_onShowEncoding;
    // The dialog's type chooser.
    std::function<std::unique_ptr<CZuDV>(const CZuDV&, CString*, CString&)> m_chooseType;
    std::function<void(const CString&, bool)> m_onShowEncodingMessage;
    // Message boxes go here when set (the checks answer them), else to the program's box.
    std::function<int(const CString&, UINT)> m_messageBox;

private:
    void LoadImages();
    void MakeEditors();
    void OpenEditor(HTREEITEM row, const CZuInPlaceEditor& editor);
    void DestroyEditor();
    void PlaceEditor();
    // The editors' parent, and tree-window coordinates to its own (answers the tree's bottom).
    wxWindow* EditorParent() const;
    int ToEditorParent(RECT& rect, int treeBottom = 0) const;
    void Sync();
    void SetInitialNameWidth();
    void OnTreeMouse(wxMouseEvent& e);
    void OnTreeKey(wxKeyEvent& e);
    void OnEditorKey(wxKeyEvent& e);
    // The acceptance suite's observation trace: the rows as painted ("fields"), when it changed.
    void TraceRows();

    std::unique_ptr<CZuPacketParasiticCore> m_core;
    CZuMsgSeqDataTypeImageList m_images;
    wxFont m_font;
    // The editor open now (one of the four below), or null.
    CEditEx* m_pEdit = nullptr;
    CComboBoxExEx* m_pCombo = nullptr;
    CEditEx* m_pEditLine = nullptr;
    CEditEx* m_pEditMulti = nullptr;
    CComboBoxExEx* m_pComboClosed = nullptr;
    CComboBoxExEx* m_pComboOpen = nullptr;
    bool m_bFilling = false;
    bool m_bComboChosen = false;
    bool m_bListShown = false;
    // The Name column width last set to half the view's width (-1: none yet).
    int m_nAutoNameWidth = -1;
    wxEvtHandler* m_pTreeHandler = nullptr;
    std::string m_lastTrace;
};
