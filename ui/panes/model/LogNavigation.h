// The way from an Output line to its script: "Open Script" (its state and menu text), showing a
// line's cell in the open flowchart, F4's navigation to the selected line, and the double-click
// on an error or message row. What the pane reaches of the application (the open flowchart, the
// document opening, the sheet view, the questions) comes through IZuLogNavigator.
#pragma once

#include "ui/panes/model/LogCore.h"

class IZuLogNavigator
{
public:
    virtual ~IZuLogNavigator() = default;
    // The path of the open flowchart document (empty: none).
    virtual CString OpenFlowchartPath() = 0;
    // Opens the file as the flowchart document; true when it is open afterwards.
    virtual bool OpenDocument(const CString& path) = 0;
    virtual void ShowCell(const CZuSDLCellCoords& cell) = 0;
    // Whether the engine's program is a flowchart.
    virtual bool IsFlowchartProgram() = 0;
    virtual CArrayEx<CString> IncludeDirs() = 0;
    // The question with Yes and No (true: Yes) and the error box.
    virtual bool AskYesNo(const CString& text) = 0;
    virtual void ShowError(const CString& text) = 0;
};

class CZuLogNavigation
{
public:
    CZuLogNavigation(CZuLogCore& log, IZuLogNavigator& app) : m_log(log), m_app(app) {}

    // The location's path resolved against the log's script path and the include folders;
    // false when it is empty or does not resolve.
    bool Resolve(const CZuScriptLocation& loc, CString& resolved) const;
    // Whether a resolved path is the open flowchart.
    bool IsOpenFlowchart(const CString& resolved) const;

    // "Open Script" of the caret row: enabled only for a path that resolves to a file that is
    // not the open flowchart; the text names the path, the cell and the line.
    CZuLogCore::CCommandState OpenScriptState() const;
    void OpenScript();
    // The row's cell in the open flowchart (nothing else is opened).
    void ShowLineInSheet(HTREEITEM row);
    // After F4 selected a row: its file opened when it is not the open one, its cell shown.
    void GoToRow(HTREEITEM row);
    // After the sheet's Find Next selected a row: its block shown, its file opened first when it
    // is another flowchart; a row of the open flowchart's own listing names no file of its own.
    void GoToLocatedRow(HTREEITEM row);
    // A double-click on the icon, text or state icon of a row: true when consumed (an error, or a
    // located message).
    bool OnDoubleClick(HTREEITEM row);

private:
    void ShowIfFlowchart(const CZuScriptLocation& loc);

    CZuLogCore& m_log;
    IZuLogNavigator& m_app;
};

// The question before an error's included file is opened.
inline constexpr char kZuOpenIncludedErrorQuestion[] =
    "The code causing the error is actually located in included file \"%s\".\nDo you want to open it?";
