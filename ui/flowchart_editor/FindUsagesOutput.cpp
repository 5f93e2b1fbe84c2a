#include "ui/flowchart_editor/FindUsagesOutput.h"

#include "flowchart/document/DocSDL.h"
#include "stack/provider/Provider.h"
#include "ui/panes/LogPane.h"
#include "ui/panes/LogRunOutput.h"

#include <wx/app.h>

#include <memory>

namespace {

IZuUsageOutput*& InstalledOutput()
{
    static IZuUsageOutput* output = nullptr;
    return output;
}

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

// The Output bar's face, made again when the bar is another one.
IZuUsageOutput* FrameOutput()
{
    static CZuLogBar* last = nullptr;
    static std::unique_ptr<IZuUsageOutput> face;
    CZuLogBar* bar = nullptr;
    for (wxWindow* top : wxTopLevelWindows)
        if ((bar = FindLogBar(top))) break;
    if (!bar) return nullptr;
    if (bar != last) {
        face = ZuMakeLogUsageOutput(*bar);
        last = bar;
    }
    return face.get();
}

// Lines to nowhere: the counts only.
class CNoOutput : public IZuUsageOutput
{
public:
    void StartSearchSession(const CString&) override {}
    void AddLine(const CString&, int32_t, const CZuScriptPos&, int32_t, const CString&) override {}
};

IZuUsageOutput& Output()
{
    static CNoOutput none;
    IZuUsageOutput* out = ZuGetUsageOutput();
    return out ? *out : none;
}

CZuDataTypeRegistry* Registry()
{
    CZuProvider* provider = CZuProvider::GetCurrent();
    return provider ? &provider->GetRegistry() : nullptr;
}

} // namespace

void ZuSetUsageOutput(IZuUsageOutput* output)
{
    InstalledOutput() = output;
}

IZuUsageOutput* ZuGetUsageOutput()
{
    return InstalledOutput() ? InstalledOutput() : FrameOutput();
}

std::unique_ptr<IZuUsageOutput> ZuMakeLogUsageOutput(CZuLogBar& bar)
{
    return std::make_unique<CLogUsageOutput>(bar);
}

int32_t ZuFindUsages(CZuDocSDL& doc, const CString& text, bool matchCase, bool wholeWord)
{
    CZuUsageQuery q;
    q.text = text;
    q.matchCase = matchCase;
    q.wholeWord = wholeWord;
    return ZuFindUsagesIn(doc.m_SDL, doc.GetPathName(), q, ZuUsageDescription(q, text), false, Output(), Registry());
}

int32_t ZuFindItemUsages(CZuDocSDL& doc, const CString& name, const CTID& item, int32_t kind)
{
    CZuUsageQuery q;
    q.text = name;
    q.node = &item;
    q.nodeKind = kind;
    return ZuFindUsagesIn(doc.m_SDL, doc.GetPathName(), q, ZuUsageDescription(q, name), false, Output(), Registry());
}

int32_t ZuFindVariableUsages(CZuDocSDL& doc, const CString& subject, const CArrayEx<CString>& names)
{
    CZuUsageQuery q;
    q.variables = &names;
    return ZuFindUsagesIn(doc.m_SDL, doc.GetPathName(), q, subject, ZuHasExecuteScriptStepWithIncludes(doc.m_SDL),
                          Output(), Registry());
}

int32_t ZuReportItemUsage(CZuDocSDL& doc, const CString& name)
{
    return ZuReportItemUsageIn(doc.m_SDL, name, ZuHasExecuteScriptStepWithIncludes(doc.m_SDL), Output(), Registry());
}
