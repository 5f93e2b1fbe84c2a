// CZuDataTypeBrowserBar: the "Objects" bar of the main frame, the object browser above the
// annotation pane in a splitter whose row heights the user's profile keeps.
#pragma once

#include "app/core/Settings.h"
#include "ui/panes/model/ObjectBrowser.h"

#include <wx/panel.h>

#include <array>
#include <functional>

class wxSplitterWindow;
class CZuDataTypeBrowser;
class CZuDataTypeAnnotator;

// The bar's control id (also its View command): the number of its row section.
constexpr int32_t ZU_ID_OBJECTS_BAR = 32780;

class CZuDataTypeBrowserBar : public wxPanel
{
public:
    CZuDataTypeBrowserBar() = default;
    ~CZuDataTypeBrowserBar() override;
    // Creates the bar with its splitter and both panes, and restores the row heights from the
    // profile section (the screen height gives the defaults).
    bool Create(wxWindow* parent, int32_t barId = ZU_ID_OBJECTS_BAR, const CString& section = CString(),
                int32_t screenHeight = 0);

    // Whether the "Types" page holds any item.
    bool HasTypes() const;
    // Clears the annotation pane and fills the browser again.
    void Reload(const CZuObjectBrowserSources& sources);
    // The row heights the splitter keeps (restored or as the user left them), and saving them.
    std::array<int32_t, 2> GetRowHeights() const;
    void SaveState();

    CZuDataTypeBrowser* GetBrowser() const { return m_pBrowser; }
    CZuDataTypeAnnotator* GetAnnotator() const { return m_pAnnotator; }
    wxSplitterWindow* GetSplitter() const { return m_pSplitter; }
    int32_t GetBarId() const { return m_nBarId; }

private:
    void ApplyRowHeights();
    void ApplySettings();

    wxSplitterWindow* m_pSplitter = nullptr;
    CZuDataTypeBrowser* m_pBrowser = nullptr;
    CZuDataTypeAnnotator* m_pAnnotator = nullptr;
    std::array<int32_t, 2> m_rows{};
    bool m_bDragging = false;
    bool m_bUserMoved = false;
    bool m_bSaved = false;
    int32_t m_nBarId = ZU_ID_OBJECTS_BAR;
    CString m_strSection;
};

// What the shell's settings say for the bar: the browser's options (type names, the generic
// family) and the display font of the annotation pages.
struct CZuObjectsBarSettings
{
    CZuObjectBrowserOptions browser;
    bool hasFont = false;
    CZuCharFormat font;
};
void ZuSetObjectBrowserOptionsSource(std::function<CZuObjectsBarSettings()> source);
CZuObjectsBarSettings ZuGetObjectsBarSettings();

// The profile section of the bar's rows.
CString ZuObjectsBarSection();
// Makes the "Objects" bar as a child of the main frame (null when it cannot be made).
wxWindow* ZuCreateObjectsBar(wxWindow* parent);
// Fills the bar of a frame once the provider exists, when its "Types" page is still empty; when it
// is filled and the engine's program kind differs from the one the annotation was built for, the
// annotation of the active page's caret item is built again.
void ZuReloadObjectsBarIfEmpty(wxWindow* frame);
// Fills the bar of a frame again from the provider set (new options take effect).
void ZuReloadObjectsBar(wxWindow* frame);
