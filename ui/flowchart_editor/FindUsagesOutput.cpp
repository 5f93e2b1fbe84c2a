#include "ui/flowchart_editor/FindUsagesOutput.h"

#include "flowchart/document/DocSDL.h"
#include "stack/provider/Provider.h"

namespace {

IZuUsageOutput*& InstalledOutput()
{
    static IZuUsageOutput* output = nullptr;
    return output;
}

ZuUsageOutputProvider& Provider()
{
    static ZuUsageOutputProvider provider = nullptr;
    return provider;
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

void ZuSetUsageOutputProvider(ZuUsageOutputProvider provider)
{
    Provider() = provider;
}

IZuUsageOutput* ZuGetUsageOutput()
{
    if (InstalledOutput()) return InstalledOutput();
    return Provider() ? Provider()() : nullptr;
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
