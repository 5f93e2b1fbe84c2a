#include "ui/panes/DataTypeBrowserBar.h"

#include "app/core/Profile.h"
#include "app/core/ProfileLayout.h"
#include "engine/core/Engine.h"
#include "ui/panes/DataTypeAnnotator.h"
#include "ui/panes/DataTypeBrowser.h"
#include "ui/panes/model/BrowserBarLayout.h"

#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

namespace {

std::function<CZuObjectsBarSettings()>& OptionsSource()
{
    static std::function<CZuObjectsBarSettings()> source;
    return source;
}

} // namespace

void ZuSetObjectBrowserOptionsSource(std::function<CZuObjectsBarSettings()> source)
{
    OptionsSource() = std::move(source);
}

CZuObjectsBarSettings ZuGetObjectsBarSettings()
{
    return OptionsSource() ? OptionsSource()() : CZuObjectsBarSettings();
}

CString ZuObjectsBarSection()
{
    return ZuProfileSection::Docking;
}

CZuDataTypeBrowserBar::~CZuDataTypeBrowserBar()
{
    SaveState();
}

bool CZuDataTypeBrowserBar::Create(wxWindow* parent, int32_t barId, const CString& section, int32_t screenHeight)
{
    // The program's ids lie beyond the toolkit's window id range: they stay the bar's own numbers.
    if (!wxPanel::Create(parent, wxID_ANY)) return false;
    m_nBarId = barId;
    m_strSection = section.IsEmpty() ? ZuObjectsBarSection() : section;
    if (screenHeight <= 0) screenHeight = wxDisplay(0u).GetGeometry().height;
    m_pSplitter =
        new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_3DSASH);
    m_pBrowser = new CZuDataTypeBrowser;
    m_pAnnotator = new CZuDataTypeAnnotator;
    if (!m_pBrowser->Create(m_pSplitter) || !m_pAnnotator->Create(m_pSplitter)) return false;
    m_pBrowser->m_pAnnotator = m_pAnnotator;
    ApplySettings();
    m_pSplitter->SetMinimumPaneSize(1);
    m_pSplitter->SetSashGravity(0.0);
    m_rows = ZuReadBarRowHeights(m_strSection, m_nBarId, screenHeight, &ZuProfileGetInt);
    m_pSplitter->SplitHorizontally(m_pBrowser, m_pAnnotator, std::max(1, m_rows[0]));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pSplitter, 1, wxEXPAND);
    SetSizer(sizer);
    SetInitialSize(wxSize(220, screenHeight / 4 * 2));
    // The restored heights apply once the bar has its size.
    // The restored upper row holds while the docking manager sizes the bar (also through 0),
    // until the user moves the sash.
    m_pSplitter->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        if (!m_bUserMoved && e.GetSize().y > m_rows[0] + 40) CallAfter([this] { ApplyRowHeights(); });
    });
    m_pSplitter->Bind(wxEVT_SPLITTER_SASH_POS_CHANGING, [this](wxSplitterEvent& e) {
        e.Skip();
        m_bDragging = true;
    });
    m_pSplitter->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, [this](wxSplitterEvent& e) {
        e.Skip();
        if (!m_bDragging) return;
        m_bDragging = false;
        m_bUserMoved = true;
        m_rows[0] = e.GetSashPosition();
        m_rows[1] = std::max(0, m_pSplitter->GetClientSize().y - m_rows[0] - m_pSplitter->GetSashSize());
    });
    return true;
}

void CZuDataTypeBrowserBar::ApplySettings()
{
    const CZuObjectsBarSettings settings = ZuGetObjectsBarSettings();
    m_pBrowser->Model().m_options = settings.browser;
    if (settings.hasFont) m_pAnnotator->SetBaseFont(settings.font);
}

void CZuDataTypeBrowserBar::ApplyRowHeights()
{
    if (m_bUserMoved || !m_pSplitter || m_pSplitter->GetClientSize().y <= m_rows[0] + 40) return;
    if (m_pSplitter->GetSashPosition() != std::max(1, m_rows[0])) m_pSplitter->SetSashPosition(std::max(1, m_rows[0]));
}

std::array<int32_t, 2> CZuDataTypeBrowserBar::GetRowHeights() const
{
    return m_rows;
}

void CZuDataTypeBrowserBar::SaveState()
{
    if (m_bSaved || !m_pSplitter) return;
    m_bSaved = true;
    ZuWriteBarRowHeights(m_strSection, m_nBarId, m_rows, &ZuProfileWriteInt);
}

bool CZuDataTypeBrowserBar::HasTypes() const
{
    return m_pBrowser && m_pBrowser->GetPage(0)->Tree().GetCount() != 0;
}

void CZuDataTypeBrowserBar::Reload(const CZuObjectBrowserSources& sources)
{
    m_pAnnotator->ShowAnnotation(nullptr, nullptr, nullptr);
    ApplySettings();
    m_pBrowser->Populate(sources);
    Refresh();
}

wxWindow* ZuCreateObjectsBar(wxWindow* parent)
{
    auto* bar = new CZuDataTypeBrowserBar;
    if (!bar->Create(parent)) {
        bar->Destroy();
        return nullptr;
    }
    return bar;
}

void ZuReloadObjectsBar(wxWindow* frame)
{
    if (auto* bar = dynamic_cast<CZuDataTypeBrowserBar*>(wxWindow::FindWindowByName("Objects", frame)))
        bar->Reload(ZuCurrentObjectBrowserSources());
}

void ZuReloadObjectsBarIfEmpty(wxWindow* frame)
{
    auto* bar = dynamic_cast<CZuDataTypeBrowserBar*>(wxWindow::FindWindowByName("Objects", frame));
    if (!bar) return;
    if (!bar->HasTypes()) {
        bar->Reload(ZuCurrentObjectBrowserSources());
        return;
    }
    const CZuEngine* engine = CZuEngine::GetCurrent();
    const int kind = engine ? static_cast<int>(engine->GetFlags() & 0xF) : 0;
    if (kind != 0 && kind != bar->GetAnnotator()->GetProgramKind())
        if (CDTBTreeView* page = bar->GetBrowser()->GetActivePage())
            bar->GetBrowser()->ShowAnnotationOf(page, page->Tree().GetCaret());
}
