#include "ui/panes/LogRunOutput.h"

#include "app/core/HeadlessRun.h"
#include "ui/panes/LogPane.h"
#include "ui/panes/WatchPane.h"
#include "ui/panes/model/SavedLogText.h"
#include "ui/widgets/controls/WaitNotice.h"

#include <wx/aui/aui.h>
#include <wx/clntdata.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <memory>

namespace {

// The bar's client object: owns the Output face, so it goes with the bar.
class COutputHolder : public wxClientData
{
public:
    explicit COutputHolder(CZuLogBar& bar) : output(bar) {}
    CZuLogRunOutput output;
};

} // namespace

void CZuLogRunOutput::StartSession(bool flowchartLayout, const CString& path, bool run)
{
    m_lines.clear();
    m_nErrors = 0;
    m_bar.GetLog()->StartSession(flowchartLayout, path, run);
    m_bar.GetLog()->Core().m_bFlowchartProgram = flowchartLayout;
}

void CZuLogRunOutput::RefillForDetailLevel(int32_t level)
{
    m_bar.GetLog()->Core().RefillForDetailLevel(level);
    m_bar.GetLog()->Refresh();
}

void CZuLogRunOutput::SetRunningProbe(std::function<bool()> probe)
{
    m_bar.GetLog()->Core().m_isRunning = std::move(probe);
}

bool CZuLogRunOutput::HasConsoleInput()
{
    return m_bar.GetLog()->Core().IsInputAvailable();
}

int32_t CZuLogRunOutput::ReadConsoleChar()
{
    return m_bar.GetLog()->Core().ReadInputChar();
}

bool CZuLogRunOutput::ApplyFilter(const CString& text)
{
    const bool changed = m_bar.GetLog()->Core().ApplyFilter(text, true);
    m_bar.GetLog()->Refresh();
    return changed;
}

bool CZuLogRunOutput::HasFlowchartLayout()
{
    return m_bar.GetLog()->IsFlowchartLayout();
}

void CZuLogRunOutput::ShowBar()
{
    wxAuiManager* manager = wxAuiManager::GetManager(&m_bar);
    if (!manager) return;
    wxAuiPaneInfo& pane = manager->GetPane(&m_bar);
    if (!pane.IsOk() || pane.IsShown()) return;
    pane.Show();
    manager->Update();
}

void CZuLogRunOutput::AppendEvent(const CZuEngine::CEvent& event)
{
    if (event.m_nKind == kZuEventError) ++m_nErrors;
    m_lines.emplace_back(ZuFormatEventLine(event).GetString());
    m_bar.GetLog()->AppendEvent(event);
}

void CZuLogRunOutput::AddMessage(const CString& text, int32_t type)
{
    m_lines.emplace_back(text.GetString());
    // A driver's message names no script place: no line number, no source.
    m_bar.GetLog()->AddMessage(text, type, CZuScriptPos(), -1, CString(), true, false, -1, -1, -1);
}

void CZuLogRunOutput::MarkBreakpointHit(const CZuSDLCellCoords& cell)
{
    m_bar.GetLog()->MarkCurrentCell(cell);
}

void CZuLogRunOutput::BlinkWaitLine()
{
    m_bar.GetLog()->BlinkPendingLine();
}

void CZuLogRunOutput::EndWaitBlink()
{
    m_bar.GetLog()->StopBlinking();
}

bool CZuLogRunOutput::SaveToFile(const CString& path, CString& error)
{
    // The wait cursor and "Saving log. Please wait..." (string 61297) while the text is written.
    const CZuWaitNotice notice("Saving log. Please wait...", dynamic_cast<wxFrame*>(wxGetTopLevelParent(&m_bar)));
    return SaveLogAsText(m_bar.GetLog()->Core(), path, error);
}

namespace {
// The number of the engine's instance the driver names.
int32_t InstanceNumber(void* instance)
{
    return static_cast<CZuEngine::CSDLProcessState*>(instance)->m_nNumber;
}
} // namespace

void CZuLogRunOutput::SetWatch(CZuWatch* watch)
{
    m_pWatch = watch;
}

CZuWatch* CZuLogRunOutput::Watch() const
{
    return static_cast<CZuWatch*>(m_pWatch.get());
}

bool CZuLogRunOutput::WatchHasItems()
{
    return Watch() && Watch()->HasVariables();
}

void CZuLogRunOutput::WatchResetForRun()
{
    if (Watch()) Watch()->ResetForRun();
}

void CZuLogRunOutput::WatchInstanceCreated(void* instance)
{
    if (Watch() && instance) Watch()->Step(InstanceNumber(instance), 1);
}

void CZuLogRunOutput::WatchInstanceEnded(void* instance)
{
    if (Watch() && instance) Watch()->Step(InstanceNumber(instance), 2);
}

void CZuLogRunOutput::WatchRefreshValues(void* instance)
{
    if (!Watch()) return;
    if (instance)
        Watch()->Step(InstanceNumber(instance), 0);
    else
        Watch()->Pause();
}

CZuLogBar* ZuCreateOutputBar(wxWindow* parent)
{
    auto* bar = new CZuLogBar;
    if (!bar->Create(parent, true)) {
        bar->Destroy();
        return nullptr;
    }
    bar->SetClientObject(new COutputHolder(*bar));
    return bar;
}

CZuLogRunOutput* ZuLogRunOutputOf(wxWindow* bar)
{
    if (!dynamic_cast<CZuLogBar*>(bar)) return nullptr;
    auto* holder = dynamic_cast<COutputHolder*>(bar->GetClientObject());
    return holder ? &holder->output : nullptr;
}
