#include "ui/panes/model/LogContextMenu.h"

#include <algorithm>

std::vector<CZuLogMenuItem> ZuLogMenuResource()
{
    return {{kZuCmdSaveLog, "&Save..."},
            {0, ""},
            {kZuCmdEditCopy, "&Copy\tCtrl+C"},
            {kZuCmdEditFind, "&Find...\tCtrl+F"},
            {0, ""},
            {kZuCmdLogClear, "&Clear"},
            {0, ""},
            {kZuCmdOpenScript, "Open Script"},
            {0, ""},
            {kZuCmdHideOutput, "&Hide"},
            {kZuCmdCollapseAll, "Co&llapse All"},
            {kZuCmdAutoScroll, "Auto-scroll"},
            {0, ""},
            {kZuCmdFilter, "Filter..."},
            {kZuCmdLeaveOnly, "Leave Only Lines with Selected Instance(s)"},
            {kZuCmdExclude, "Exclude Lines with Selected Instance(s)"},
            {kZuCmdRemoveFilter, "Remove Filter"}};
}

std::vector<CZuLogMenuItem> ZuTrimMenu(const std::vector<CZuLogMenuItem>& items, const std::vector<UINT>& removed)
{
    std::vector<CZuLogMenuItem> out;
    for (const CZuLogMenuItem& item : items) {
        if (item.id && std::find(removed.begin(), removed.end(), item.id) != removed.end()) continue;
        // A separator first or after another one is left out; a last one is taken off below.
        if (!item.id && (out.empty() || !out.back().id)) continue;
        out.push_back(item);
    }
    while (!out.empty() && !out.back().id)
        out.pop_back();
    return out;
}

std::vector<CZuLogMenuItem> ZuLogContextMenu()
{
    return ZuTrimMenu(ZuLogMenuResource(),
                      {kZuCmdLogClear, kZuCmdOpenScript, kZuCmdHideOutput, kZuCmdCollapseAll, kZuCmdAutoScroll,
                       kZuCmdFilter, kZuCmdLeaveOnly, kZuCmdExclude, kZuCmdRemoveFilter});
}
