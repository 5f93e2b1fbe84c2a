// The one top-level window of the workbench: the main toolbar, the status bar and the docking
// bars (Output, Watch, Objects and the block palette) as panes of the toolkit's docking manager,
// with the window placement and the docking layout kept in the profile. The Output bar holds the
// registered Output pane or, until one registers, the line log of the run driver's lines.
#pragma once

#include "app/core/RunServices.h"
#include "platform/String.h"
#include "ui/step_editors/model/WZControl.h"
#include "ui/widgets/menus/MenuIconizer.h"

#include <wx/aui/aui.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>
#include <memory>

class CZuLineLogPane;
class CZuLog;
class CZuStatusBar;
class CZuToolBar;

class CZuMainFrame : public wxFrame
{
public:
    // The frame's menu-icon painter (16 x 16): the commands' icons beside the menu items.
    class CZuMenuIconizer : public CMenuIconizer
    {
    public:
        CZuMenuIconizer();
        void GetCommandImage(UINT id, int form, int* pImage, CImageListEx** ppList, UINT* pIconId,
                             BOOL* pOwnCheckColumn, BOOL* pNoImage, BOOL* pStandsForSubmenu) override;
    };

    // The frame title (the product's name); the application's show command (1 normal, 2
    // minimised, 3 maximised, ...) is the one the placement restore may change.
    CZuMainFrame(const CString& title, int32_t appShowCmd);
    ~CZuMainFrame() override;

    // Shows the frame with the show command the restore decided.
    void ShowWithPlacement();
    int32_t GetShowCommand() const { return m_nShowCmd; }

    // The Output face of the Output bar's pane.
    IZuRunOutput& GetRunOutput() { return *m_pRunOutput; }
    CZuLineLogPane* GetLineLog() const { return m_pLineLog; }
    CZuToolBar* GetZuToolBar() const { return m_pToolBar; }
    CZuStatusBar* GetZuStatusBar() const { return m_pStatusBar; }
    wxAuiManager& GetDockManager() { return m_aui; }
    // The owner window of the windows a running script opens.
    wxWindow* GetPopupOwner() const { return m_pPopupOwner; }
    // Closes the script's windows unless the owner is to keep them.
    void SetPopupOwnerKeep(bool keep) { m_bKeepPopups = keep; }
    void ClosePopupOwnedWindows();

    // Files dropped on the window: the first of them goes to open (a flowchart is opened, a
    // capture imported, as File > Open does), after the drop has ended.
    void AcceptDroppedFiles(std::function<void(const CString&)> open);

    // The caption from the document's path or title and its modified state.
    void UpdateCaption(const CString& path, const CString& title, bool modified);
    // The document's path and title Save Log proposes its name from.
    CString m_strDocPath;
    CString m_strDocTitle;

    // Bars.
    bool IsBarShown(int32_t barId);
    void ShowBar(int32_t barId, bool show);
    void ShowPaletteBar(bool show) { ShowBar(34845, show); }

    // The centre window that holds the open document's view.
    wxWindow* GetSheetHost() const { return m_pSheetHost; }
    // The File menu, where the recent-file list lives.
    wxMenu* GetFileMenu() const { return m_pFileMenu; }
    // The Output pane's columns for a flowchart or a text script, and its session's script path.
    void SetOutputLayout(bool flowchart);
    void SetOutputScriptPath(const CString& path);
    // The Output pane (null while the line log stands in for it), and whether the filter
    // commands apply: the engine runs flowcharts or the pane is laid out for one.
    CZuLog* GetOutputLog();
    bool HasCellColumns();

    // The menus trimmed to this edition (start-up does it once).
    void TrimMenusToEdition();

    CZuMenuIconizer& GetMenuIconizer() { return m_iconizer; }
    // The frame's face for the PDU wizard when the frame opens it: no proposed name, every name
    // accepted, new values from the last-used PDU values (as the Send editor's).
    class IWZControlImpl : public CZuWZControlLastUsed
    {
    };
    IWZControl& GetWZControl() { return m_wzControl; }

    // The profile values of the placement and the docking layout written now (the close does it).
    void SaveLayout();

protected:
    // The commands that go to the Output pane or to the focus window before the frame's routing.
    bool TryBefore(wxEvent& event) override;

private:
    bool RouteFirst(wxEvent& event);
    void BuildMenus();
    void BindOutputFilterCommand();
    // The commands' icons set on the menu bar's menus.
    void IconizeMenus();
    void BuildBars();
    void RestorePlacement();
    void RestoreDocking();
    void OnClose(wxCloseEvent& event);
    void OnBarCommand(wxCommandEvent& event);
    void OnUpdateBarCommand(wxUpdateUIEvent& event);
    void OnSaveLog(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnMoveOrSize();
    void OnFirstSize(wxSizeEvent& event);
    void OnOutputDropDown(wxCommandEvent& event);
    void OnMappedCommand(wxCommandEvent& event);
    void OnMappedUpdate(wxUpdateUIEvent& event);
    wxWindow* PaneWindow(int32_t barId);
    wxWindow* SheetCandidate();

    class COpenMenus;
    std::unique_ptr<COpenMenus> m_menus;
    wxAuiManager m_aui;
    CZuMenuIconizer m_iconizer;
    IWZControlImpl m_wzControl;
    wxWindow* m_pSheetHost = nullptr;
    wxMenu* m_pFileMenu = nullptr;
    CZuToolBar* m_pToolBar = nullptr;
    CZuStatusBar* m_pStatusBar = nullptr;
    CZuLineLogPane* m_pLineLog = nullptr;
    IZuRunOutput* m_pRunOutput = nullptr;
    wxWindow* m_pPopupOwner = nullptr;
    bool m_bKeepPopups = false;
    std::function<void(const CString&)> m_openDropped;
    int32_t m_nShowCmd = 1;
    CString m_strTitle;
    CString m_strCaption;
    wxRect m_normalRect;
    wxRect m_restoredRect;
    wxTimer m_placementTimer;
    int m_nPlacementTries = 0;
    bool m_bSaved = false;
    bool m_bRouting = false;
};

// Registers the main frame's icons with the program's icon table once.
void ZuRegisterAppIcons();

// The main frame, or none.
CZuMainFrame* ZuGetZuMainFrame();
