// The Watch pane window: a column tree over the pane's rules (CZuWatchCore) with the header
// buttons "Add/Remove", "Clear" and "scroll", the context menu of the watched variables and the
// Output pane's filter commands, and the bar that holds it. The run driver's step calls reach it
// through the Output bar's run face (CZuWatchFeed turns them into the pane's operations).
#pragma once

#include "ui/panes/DataTypeImageList.h"
#include "ui/panes/model/WatchFeed.h"
#include "ui/widgets/trees/ParasiticTreeView.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <string>

class CZuLog;
class CZuWatch;

class CZuWatchTreeViewEx : public CTreeViewEx
{
public:
    CZuWatch* m_pWatch = nullptr;

protected:
    // A row about to expand or collapse stops the pane from following the run.
    bool OnItemExpanding(HTREEITEM item, UINT action) override;
};

// Command ids of the Watch pane.
constexpr UINT kZuWatchMenuId = 403;
constexpr UINT kZuCmdWatchAddRemove = 34969;
constexpr UINT kZuCmdWatchAutoScroll = 34970;
constexpr UINT kZuCmdWatchClear = 34971;

class CZuWatch : public CParasiticTreeView
{
public:
    using CItemData = CZuWatchCore::CItemData;
    using CVarDef = CZuWatchCore::CVarDef;

    CZuWatch();
    ~CZuWatch() override;
    bool Create(wxWindow* parent, wxWindowID id);

    CZuWatchCore& Core() { return *m_core; }
    CZuEngineWatchSource& Source() { return m_source; }
    CZuWatchTreeViewEx* Tree() const { return static_cast<CZuWatchTreeViewEx*>(GetTreeView()); }
    wxButton* GetAddRemoveButton() const { return m_pAddRemove; }
    wxButton* GetClearButton() const { return m_pClear; }
    wxCheckBox* GetScrollCheckBox() const { return m_pScroll; }

    // The Output pane whose instance filter the rows follow and whose filter commands the
    // pane's menu offers (null: none).
    void SetLog(CZuLog* log);
    CZuLog* GetLog() const { return m_pLog.get(); }

    // What the run driver calls: before a run, at a step of an instance (where: 1 created, 2
    // ended, 0 neither), at the pause.
    bool HasVariables() const { return m_core->HasVariables(); }
    void ResetForRun();
    void Step(int32_t instance, int32_t where);
    void Pause();
    // The Output pane's filter changed with a refill.
    void ApplyInstanceFilter();

    // The commands.
    void OnAddRemoveVariables();
    void OnClear();
    void SetAutoScroll(bool on);
    bool GetAutoScroll() const { return m_bAutoScroll; }

    // The chooser of the watched variables: the flowchart's variables with the chosen ones
    // marked; true on OK with the chosen list replaced. The program installs the Variables
    // dialog in its choosing mode; tests install their own.
    using CChooser = std::function<bool(wxWindow* parent, std::vector<CVarDef>& chosen)>;
    static void SetVariablesChooser(CChooser chooser);
    // The global flag of the flowchart's variable of that name (taken again before each run).
    static void SetGlobalFlagSource(std::function<int32_t(const CString& name)> source);
    // The name of the flowchart language in the warning for other programs.
    static constexpr const char* kWatchOnlyLead = "Watch window can be used for ";

    CString GetColumnText(HTREEITEM item, int column) override { return m_core->GetColumnText(item, column); }
    int GetColumnImage(HTREEITEM item, int column, BOOL right) override;
    COLORREF GetTextColor(HTREEITEM item, int column, BOOL selected, BOOL focused) override;

protected:
    // Scrolled sideways: the buttons follow the header.
    void OnScrollChanged() override;

private:
    void LoadImages();
    void PlaceButtons();
    // The columns widened to fit the top-level rows and their values.
    void WidenToFit();
    void Repaint();
    void TraceRows();
    void BringLastWrittenIntoView();
    void BindCommands();
    void OnDoubleClick(wxMouseEvent& e);

    CZuEngineWatchSource m_source;
    std::unique_ptr<CZuWatchCore> m_core;
    std::unique_ptr<CZuWatchFeed> m_feed;
    CZuMsgSeqDataTypeImageList m_images;
    std::unique_ptr<wxImageList> m_headerImages;
    int m_nEndedImage = -1;
    wxButton* m_pAddRemove = nullptr;
    wxButton* m_pClear = nullptr;
    wxCheckBox* m_pScroll = nullptr;
    wxFont m_font;
    wxWeakRef<CZuLog> m_pLog;
    bool m_bAutoScroll = true;
    std::string m_strTraced;
};

// The docking bar of the Watch pane.
class CZuWatchBar : public wxPanel
{
public:
    bool Create(wxWindow* parent);
    CZuWatch* GetWatch() const { return m_pWatch; }

private:
    CZuWatch* m_pWatch = nullptr;
};

// Makes the Watch bar as a child of parent following the Output pane log (may be null).
CZuWatchBar* ZuCreateWatchBar(wxWindow* parent, CZuLog* log);
// The Watch pane of a window ZuCreateWatchBar made, or null.
CZuWatch* ZuWatchOf(wxWindow* bar);
