// The Output tree's context menu (menu 130): its items as the resource holds them, and the menu
// as it opens — the pane's own commands removed (they are reached by the header check box, F4,
// double-clicks, the View menu and the Watch pane's menu), separators that end up first, last or
// doubled removed.
#pragma once

#include "platform/String.h"

#include <vector>

struct CZuLogMenuItem
{
    UINT id = 0; // 0: a separator
    CString text;
};

constexpr UINT kZuLogMenuId = 130;
// Command ids of the Output pane's menu.
constexpr UINT kZuCmdSaveLog = 32786;
constexpr UINT kZuCmdEditCopy = 57634;
constexpr UINT kZuCmdEditFind = 57636;
constexpr UINT kZuCmdLogClear = 32855;
constexpr UINT kZuCmdOpenScript = 34967;
constexpr UINT kZuCmdHideOutput = 32785;
constexpr UINT kZuCmdCollapseAll = 32803;
constexpr UINT kZuCmdAutoScroll = 34926;
constexpr UINT kZuCmdFilter = 34922;
constexpr UINT kZuCmdLeaveOnly = 34960;
constexpr UINT kZuCmdExclude = 34924;
constexpr UINT kZuCmdRemoveFilter = 34925;
constexpr UINT kZuCmdShowLineInSheet = 32854;
constexpr UINT kZuCmdNextTraceLine = 34961;

std::vector<CZuLogMenuItem> ZuLogMenuResource();
// Removes the items of the given ids, then the redundant separators.
std::vector<CZuLogMenuItem> ZuTrimMenu(const std::vector<CZuLogMenuItem>& items, const std::vector<UINT>& removed);
// The menu as it opens: "&Save...", "&Copy\tCtrl+C" and "&Find...\tCtrl+F".
std::vector<CZuLogMenuItem> ZuLogContextMenu();
