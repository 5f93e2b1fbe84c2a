// The Output pane window: a column tree over the pane's rules (CZuLogCore), with the row, state
// and header image lists, the "scroll" check box in the header, and the bar that holds it.
#pragma once

#include "ui/panes/DataTypeImageList.h"
#include "ui/panes/model/LogCore.h"
#include "ui/panes/model/LogNavigation.h"
#include "ui/widgets/trees/ParasiticTreeView.h"

#include <wx/checkbox.h>
#include <wx/panel.h>

#include <memory>
#include <string>

class wxAuiManager;
class CZuLog;

class CZuLogTreeViewEx : public CTreeViewEx
{
public:
    CZuLog* m_pLog = nullptr;
    // Builds an event row's detail rows on its first expansion.
    void PopulateChildren(HTREEITEM item, CTreeItemData* data) override;
    void OnSelectionChanged() override;
    // Copy and drag: the rows' text, their steps and values by value, a hex row's octets.
    DWORD CopyItemToDataSource(HTREEITEM item, COleDataSource* source, BOOL drag) override;
    DWORD CopyItemsToDataSource(const std::vector<HTREEITEM>& items, COleDataSource* source, BOOL drag) override;

protected:
    // A row about to expand or collapse, and a caret the user moves, stop the pane from
    // following the log.
    bool OnItemExpanding(HTREEITEM item, UINT action) override;
    void OnSelChanged(HTREEITEM oldCaret, HTREEITEM newCaret) override;

public:
    // Set while a right click is handled: the caret it moves does not move the sheet.
    bool m_bRightClick = false;
};

class CZuLog : public CParasiticTreeView
{
public:
    using CItemDataEvent = CZuLogItemDataEvent;
    using CItemDataPDU = CZuLogItemDataPDU;

    CZuLog();
    ~CZuLog() override;
    // Creates the window, loads its images, the check box and the fonts, lays out the columns.
    bool Create(wxWindow* parent, wxWindowID id, bool flowchart);

    CZuLogCore& Core() { return *m_core; }
    CZuLogTreeViewEx* Tree() const { return static_cast<CZuLogTreeViewEx*>(GetTreeView()); }

    void StartSession(bool flowchart, const CString& scriptPath, bool applyFilter);
    void AppendEvent(const CZuLogEvent& event);
    void AddMessage(const CString& text, int severity, const CZuScriptPos& pos, int32_t lineNo,
                    const CString& sourcePath, bool newLine, bool located, int32_t sourceLine, int32_t firstColumn,
                    int32_t lastColumn);
    void Clear();
    void BlinkPendingLine();
    void StopBlinking();
    void MarkCurrentCell(const CZuSDLCellCoords& cell) { m_core->MarkCurrentCell(cell); }
    bool IsFlowchartLayout() const { return m_core->IsFlowchartLayout(); }
    bool IsEmpty() const { return m_core->IsEmpty(); }
    void SetScriptPathIfEmpty(const CString& path) { m_core->SetScriptPathIfEmpty(path); }
    void SetAutoScroll(bool on);
    wxCheckBox* GetScrollCheckBox() const { return m_pScroll; }

    // The filter commands (34922 "Filter...", 34960, 34924, 34925), also reached from the Watch
    // pane's menu: their state and text, and running them.
    CZuLogCore::CCommandState FilterCommandState(UINT id) const;
    void RunFilterCommand(UINT id);
    // "Filter...": the "Output Filter" dialog on the current filter; true when confirmed.
    bool EditFilter();
    // The dialog that edits the filter text (the instance filter dialog installs itself; true on
    // OK with the text and the refill switch "Apply to current log contents").
    using CFilterEditor = std::function<bool(wxWindow* parent, CString& text, bool& refill)>;
    static void SetFilterEditor(CFilterEditor editor);
    // What the pane reaches of the application to go from a line to its script (null: none).
    static void SetNavigator(IZuLogNavigator* navigator);
    // The navigation over the installed navigator (null without one).
    std::unique_ptr<CZuLogNavigation> MakeNavigation();
    // The caret moved to a row by the user: its cell shown in the open flowchart.
    void OnUserCaretMoved(HTREEITEM row);
    // F4: the next line with a script line selected and its place shown.
    void GoToNextTraceLine();
    // The sheet's Find Next: the next line with a block's place selected and its block shown.
    void GoToNextLocatedLine();

    CString GetColumnText(HTREEITEM item, int column) override { return m_core->GetColumnText(item, column); }
    int GetColumnImage(HTREEITEM item, int column, BOOL right) override
    {
        return m_core->GetColumnImage(item, column, right);
    }
    COLORREF GetTextColor(HTREEITEM item, int column, BOOL selected, BOOL focused) override;
    BOOL HasColumns(HTREEITEM item) override { return m_core->HasColumns(item); }

protected:
    // Scrolled sideways: the check box follows the header.
    void OnScrollChanged() override;

private:
    void LoadImages();
    void BindCommands();
    void PlaceCheckBox();
    void Repaint();
    void TraceRows();

    std::unique_ptr<CZuLogCore> m_core;
    CZuMsgSeqDataTypeImageList m_images;
    std::unique_ptr<wxImageList> m_stateImages;
    std::unique_ptr<wxImageList> m_headerImages;
    wxCheckBox* m_pScroll = nullptr;
    wxFont m_font;
    std::string m_strTraced;
};

// The docking bar of the Output pane.
class CZuLogBar : public wxPanel
{
public:
    bool Create(wxWindow* parent, bool flowchart);
    CZuLog* GetLog() const { return m_pLog; }

private:
    CZuLog* m_pLog = nullptr;
};

// The Output bar's window id, title and the name its layout is saved under.
constexpr int kZuOutputBarId = 32771;
inline constexpr char kZuOutputBarTitle[] = "Output";
inline constexpr char kZuOutputBarProfile[] = "GUI State\\Docking\\Docking-SCBar-32771";

// What the main frame calls to install the Output bar as a docked pane at the bottom of its
// wxAUI manager; answers the bar.
CZuLogBar* ZuRegisterOutputBar(wxWindow* frame, wxAuiManager& manager, bool flowchart);
