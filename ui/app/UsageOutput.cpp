#include "ui/app/UsageOutput.h"

#include "ui/flowchart_editor/FindUsagesOutput.h"
#include "ui/panes/LogPane.h"
#include "ui/panes/LogRunOutput.h"

#include <wx/app.h>

#include <memory>

namespace {

class CLogUsageOutput : public IZuUsageOutput
{
public:
    explicit CLogUsageOutput(CZuLogBar& bar) : m_bar(bar) {}
    void StartSearchSession(const CString& documentPath) override
    {
        if (CZuLogRunOutput* out = ZuLogRunOutputOf(&m_bar)) out->ShowBar();
        m_bar.GetLog()->StartSession(true, documentPath, false);
    }
    void AddLine(const CString& text, int32_t type, const CZuScriptPos& pos, int32_t number,
                 const CString& file) override
    {
        m_bar.GetLog()->AddMessage(text, type, pos, number, file, true, !file.IsEmpty(), -1, -1, -1);
    }

private:
    CZuLogBar& m_bar;
};

CZuLogBar* FindLogBar(wxWindow* w)
{
    if (auto* bar = dynamic_cast<CZuLogBar*>(w)) return bar;
    for (wxWindow* child : w->GetChildren())
        if (CZuLogBar* bar = FindLogBar(child)) return bar;
    return nullptr;
}

// The face of the Output bar of a top-level window, made again when the bar is another one.
IZuUsageOutput* FrameOutput()
{
    static CZuLogBar* last = nullptr;
    static std::unique_ptr<IZuUsageOutput> face;
    CZuLogBar* bar = nullptr;
    for (wxWindow* top : wxTopLevelWindows)
        if ((bar = FindLogBar(top))) break;
    if (!bar) return nullptr;
    if (bar != last) {
        face = std::make_unique<CLogUsageOutput>(*bar);
        last = bar;
    }
    return face.get();
}

} // namespace

void ZuInstallUsageOutput()
{
    ZuSetUsageOutputProvider(FrameOutput);
}
