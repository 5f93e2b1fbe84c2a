#include "ui/panes/model/HeadlessSavedLog.h"

#include "app/core/HeadlessRun.h"
#include "ui/panes/model/LogCore.h"
#include "ui/panes/model/SavedLogText.h"

namespace {

class CHeadlessSavedLog : public IZuSavedLog
{
public:
    CHeadlessSavedLog() : m_columns(&m_tree), m_core(m_tree, m_columns) { m_core.SetupColumns(false); }

    void StartSession(bool flowchartLayout, const CString& path, bool run) override
    {
        m_core.StartSession(flowchartLayout, path, run);
    }
    void AppendEvent(const CZuEngine::CEvent& event) override { m_core.AppendEvent(event); }
    void AddMessage(const CString& text, int32_t type) override
    {
        m_core.AddMessage(text, type, CZuScriptPos(), -1, CString(), true, false, -1, -1, -1);
    }
    bool Save(const CString& path, CString& error) override { return SaveLogAsText(m_core, path, error); }

private:
    CTreeViewCore m_tree;
    CZuUndrawnColumns m_columns;
    CZuLogCore m_core;
};

} // namespace

void ZuInstallHeadlessSavedLog()
{
    ZuSetSavedLogFactory([]() -> std::unique_ptr<IZuSavedLog> { return std::make_unique<CHeadlessSavedLog>(); });
}
