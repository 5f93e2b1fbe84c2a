#include "ui/flowchart_editor/SheetViewCommands.h"

#include "ui/flowchart_editor/ViewSDLSheet.h"
#include "ui/flowchart_editor/model/SheetCommandActions.h"
#include "ui/flowchart_editor/model/StencilModel.h"

#include "flowchart/edit/BlockEdit.h"
#include "flowchart/edit/SheetEdit.h"
#include "flowchart/sequence/SequenceArchive.h"
#include "platform/MessageBoxStyles.h"
#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/controls/SmallDialogs.h"
#include "ui/widgets/dialogs/FindReplaceDialogWithHistory.h"
#include "ui/widgets/docs/FileDialogXL.h"

#include <cctype>
#include <string>
#include <vector>

#include <wx/accel.h>
#include <wx/clipbrd.h>
#include <wx/colordlg.h>
#include <wx/dataobj.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/time.h>
#include <wx/utils.h>

namespace {

bool Busy()
{
    const auto busy = ZuGetSheetEditHooks().isBusy;
    return busy && busy();
}

bool Compiling()
{
    const ZuSheetCommandHooks& h = ZuGetSheetCommandHooks();
    return h.isCompiling && h.isCompiling();
}

// The clipboard, opened for the scope.
class CClipboardScope
{
public:
    CClipboardScope() : m_open(wxTheClipboard->Open()) {}
    ~CClipboardScope()
    {
        if (m_open) wxTheClipboard->Close();
    }
    CClipboardScope(const CClipboardScope&) = delete;
    CClipboardScope& operator=(const CClipboardScope&) = delete;
    bool IsOpen() const { return m_open; }

private:
    bool m_open;
};

bool ReadFormat(const char* name, std::vector<BYTE>& out)
{
    out.clear();
    const wxDataFormat format(name);
    if (!wxTheClipboard->IsSupported(format)) return false;
    wxCustomDataObject data(format);
    if (!wxTheClipboard->GetData(data)) return false;
    const BYTE* p = static_cast<const BYTE*>(data.GetData());
    if (p && data.GetSize() > 0) out.assign(p, p + data.GetSize());
    return !out.empty();
}

wxCustomDataObject* FormatData(const char* name, const std::vector<BYTE>& bytes)
{
    auto* data = new wxCustomDataObject(wxDataFormat(name));
    data->SetData(bytes.size(), bytes.data());
    return data;
}

void Warn(const CString& text)
{
    const ZuSheetCommandHooks& h = ZuGetSheetCommandHooks();
    if (h.warn)
        h.warn(text);
    else
        wxMessageBox(wxString::FromUTF8(text.GetString()), "Marlowin", wxOK | wxICON_WARNING);
}

void Invalidate(CZuViewSDLSheet& view)
{
    view.InvalidateLook();
}

void Changed(CZuViewSDLSheet& view)
{
    view.RecordUndoStep(-1);
    Invalidate(view);
}

bool AskText(const CString& title, CString& text)
{
    return InputBox(title, text, FALSE, CString(), wxNullBitmap) != FALSE;
}

void OnFindReport(wxCommandEvent& e)
{
    CZuFindState& find = ZuGetFindState();
    const DWORD flags = static_cast<DWORD>(e.GetInt());
    auto* dialog = dynamic_cast<CFindReplaceDialogWithHistory*>(e.GetEventObject());
    auto* view = dialog ? dynamic_cast<CZuViewSDLSheet*>(dialog->GetOwnerWindow()) : nullptr;
    if (flags & FR_DIALOGTERM) {
        if (dialog == find.pFindReplaceDlg) {
            find.pFindReplaceDlg = nullptr;
        }
        return;
    }
    if (!(flags & FR_FINDNEXT) || !view) return;
    find.strFind = dialog->GetFindString();
    find.bCase = dialog->MatchCase() != FALSE;
    find.bWord = dialog->MatchWholeWord() != FALSE;
    dialog->CommitHistory();
    const ZuSheetCommandHooks& h = ZuGetSheetCommandHooks();
    if (h.findUsages) h.findUsages(*view, find.strFind, find.bCase, find.bWord);
    dialog->Close();
}

void OnFind(CZuViewSDLSheet& view)
{
    CZuFindState& find = ZuGetFindState();
    if (find.pFindReplaceDlg) {
        find.pFindReplaceDlg->Close();
        find.pFindReplaceDlg = nullptr;
    }
    CZuDocSDL* doc = view.GetDocument();
    if (doc) {
        const int32_t sheet = view.GetCurrentSheetIndex();
        if (sheet >= 0 && sheet < doc->m_SDL.m_Sheets.GetSize() &&
            doc->CountSelectedIn(doc->m_SDL.m_Sheets[sheet]) == 1)
            if (const CZuSDLCell* cell = doc->GetSelectedCell())
                find.strFind = doc->m_SDL.m_Nodes.GetCellText(*cell, FALSE);
    }
    auto* dialog = new CFindReplaceDialogWithHistory("GUI State\\Search History");
    const DWORD flags = FR_HIDEUPDOWN | (find.bWord ? FR_WHOLEWORD : 0) | (find.bCase ? FR_MATCHCASE : 0);
    if (!dialog->Create(TRUE, find.strFind, find.strReplace, flags, &view)) {
        dialog->Destroy();
        return;
    }
    find.pFindReplaceDlg = dialog;
    view.Unbind(ZU_EVT_FINDREPLACE, &OnFindReport);
    view.Bind(ZU_EVT_FINDREPLACE, &OnFindReport);
    dialog->Show();
    dialog->Raise();
}

void OnExport(CZuViewSDLSheet& view)
{
    CZuDocSDL* doc = view.GetDocument();
    if (!doc) return;
    CString name = doc->GetPathName();
    const int dot = name.ReverseFind('.');
    const int slash = name.ReverseFind('/');
    if (dot > slash) name = name.Left(dot);
    CString path;
    const ZuSheetCommandHooks& h = ZuGetSheetCommandHooks();
    if (h.chooseExportPath) {
        if (!h.chooseExportPath(name, path)) return;
    } else {
        CFileDialogXL dialog(FALSE, "txt", name, CFileDialogXL::OFN_HIDEREADONLY | CFileDialogXL::OFN_OVERWRITEPROMPT,
                             "Text files (*.txt)|*.txt|All files (*.*)|*.*||", &view);
        if (dialog.DoModal() != wxID_OK) return;
        path = dialog.GetPathName();
    }
    doc->Export(path);
}

void OnMarkColor(CZuViewSDLSheet& view)
{
    CZuDocSDL* doc = view.GetDocument();
    if (!doc) return;
    int32_t color = ZuFirstSelectedColor(*doc);
    const ZuSheetCommandHooks& h = ZuGetSheetCommandHooks();
    if (h.chooseColor) {
        if (!h.chooseColor(color)) return;
    } else {
        wxColourData data;
        data.SetChooseFull(true);
        if (color >= 0) data.SetColour(wxColour(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF));
        wxColourDialog dialog(&view, &data);
        if (dialog.ShowModal() != wxID_OK) return;
        const wxColour c = dialog.GetColourData().GetColour();
        color = c.Red() | (c.Green() << 8) | (c.Blue() << 16);
    }
    if (ZuSetSelectionColor(*doc, color)) Changed(view);
}

void OnRenameSheet(CZuViewSDLSheet& view)
{
    CZuDocSDL* doc = view.GetDocument();
    if (!doc) return;
    const int32_t index = view.GetCurrentSheetIndex();
    if (index < 0 || index >= doc->m_SDL.m_Sheets.GetSize()) return;
    CString name = doc->m_SDL.m_Sheets[index].m_Name;
    if (!AskText(ZuRenameSheetTitle(index), name)) return;
    if (!ZuRenameSheet(doc->m_SDL, index, name)) return;
    view.RebuildSheetTabs();
    Changed(view);
}

void OnMoveSheet(CZuViewSDLSheet& view, int32_t step)
{
    CZuDocSDL* doc = view.GetDocument();
    if (!doc) return;
    const int32_t to = ZuMoveSheet(doc->m_SDL, view.GetCurrentSheetIndex(), step);
    if (to < 0) return;
    view.RebuildSheetTabs();
    view.SelectSheet(to);
    Changed(view);
}

void OnListCommand(CZuViewSDLSheet& view, int32_t id)
{
    CZuDocSDL* doc = view.GetDocument();
    if (!doc) return;
    const ZuSheetCommandHooks& h = ZuGetSheetCommandHooks();
    const bool readOnly = Busy();
    bool changed = false;
    switch (id) {
    case ZU_CMD_VARIABLES: changed = h.variablesList && h.variablesList(*doc, readOnly); break;
    case ZU_CMD_STATES: changed = h.statesList && h.statesList(*doc, readOnly); break;
    case ZU_CMD_TIMERS: changed = h.timersList && h.timersList(*doc, readOnly); break;
    case ZU_CMD_INCLUDES: changed = h.includes && h.includes(*doc, readOnly); break;
    case ZU_CMD_PROCEDURES:
        CZuBlockEditor(*doc).UpdateProcRefCounts();
        if (h.proceduresList) h.proceduresList(*doc);
        return;
    default: return;
    }
    if (changed) {
        if (view.m_updateAllViews) view.m_updateAllViews();
        Changed(view);
    }
}

void OnFollowUpSteps(CZuViewSDLSheet& view)
{
    CZuDocSDL* doc = view.GetDocument();
    if (!doc || !doc->m_HoverOnCell) return;
    const CZuSDLCell* cell = doc->m_SDL.m_Nodes.m_Cells.GetByTID(doc->m_HoverCellTID);
    if (!cell || cell->m_Type != kZuCellState) return;
    const CTID tid = cell->m_TID;
    const ZuSheetCommandHooks& h = ZuGetSheetCommandHooks();
    if (doc->IsModified() && !Busy() && h.compile && h.compile(*doc)) view.MarkModified();
    cell = doc->m_SDL.m_Nodes.m_Cells.GetByTID(tid);
    if (!cell) return;
    CZuSDLDefSrc src;
    const CZuSDLCellCoords coords = doc->m_SDL.GetCellCoords(tid, src);
    std::vector<CZuFollowUpLine> lines;
    if (!ZuListFollowUpSteps(doc->m_SDL, coords, doc->m_SDL.m_Nodes.GetCellText(*cell, FALSE), lines)) return;
    if (h.showFollowUps) h.showFollowUps(doc->GetPathName(), lines);
}

} // namespace

ZuSheetCommandHooks& ZuGetSheetCommandHooks()
{
    static ZuSheetCommandHooks hooks;
    return hooks;
}

namespace {

// What the clipboard offered when it was last asked: the enable rules of Paste ask at every
// menu update, and each question is a round trip to the display (answered for half a second).
struct CClipboardOffer
{
    wxLongLong asked = 0;
    bool fragment = false;
    bool msgType = false;
    bool action = false;
};
CClipboardOffer g_offer;

} // namespace

void ZuClipboardFormats(bool& fragment, bool& msgType, bool& action)
{
    const wxLongLong now = wxGetLocalTimeMillis();
    if (g_offer.asked == 0 || now - g_offer.asked > 500 || now < g_offer.asked) {
        g_offer = CClipboardOffer();
        g_offer.asked = now;
        CClipboardScope clip;
        if (clip.IsOpen()) {
            g_offer.fragment = wxTheClipboard->IsSupported(wxDataFormat(ZU_CF_FRAGMENT));
            g_offer.msgType = wxTheClipboard->IsSupported(wxDataFormat(ZU_CF_MSGTYPE));
            g_offer.action = wxTheClipboard->IsSupported(wxDataFormat(ZU_CF_ACTION));
        }
    }
    fragment = g_offer.fragment;
    msgType = g_offer.msgType;
    action = g_offer.action;
}

CZuSheetCommandState ZuSheetViewCommandState(CZuViewSDLSheet& view)
{
    CZuSheetCommandState s;
    s.busy = Busy();
    s.compiling = Compiling();
    s.canUndo = view.UndoList().CanUndo();
    s.canRedo = view.UndoList().CanRedo();
    if (CZuDocSDL* doc = view.GetDocument()) ZuGatherSheetCommandState(*doc, view.GetCurrentSheetIndex(), s);
    s.findTextEmpty = ZuGetFindState().strFind.IsEmpty();
    const ZuSheetCommandHooks& h = ZuGetSheetCommandHooks();
    s.outputHasLines = h.findNext && h.outputHasLines && h.outputHasLines();
    return s;
}

bool ZuSheetViewCommandEnabled(CZuViewSDLSheet& view, int32_t id)
{
    CZuSheetCommandState s = ZuSheetViewCommandState(view);
    // The clipboard is asked only by the commands that depend on it.
    if (id == ZU_CMD_PASTE || id == ZU_CMD_PASTE_INVERTED)
        ZuClipboardFormats(s.clipFragment, s.clipMsgType, s.clipAction);
    return ZuSheetCommandEnabled(id, s);
}

bool ZuSheetViewCopy(CZuViewSDLSheet& view)
{
    CZuDocSDL* doc = view.GetDocument();
    if (!doc) return false;
    CZuClipData data;
    if (!ZuMakeCopyData(*doc, data)) return false;
    CClipboardScope clip;
    if (!clip.IsOpen()) return false;
    auto* all = new wxDataObjectComposite;
    all->Add(FormatData(ZU_CF_FRAGMENT, data.fragment), true);
    if (!data.action.empty()) all->Add(FormatData(ZU_CF_ACTION, data.action));
    if (!wxTheClipboard->SetData(all)) return false;
    g_offer.asked = wxGetLocalTimeMillis();
    g_offer.fragment = true;
    g_offer.msgType = false;
    g_offer.action = !data.action.empty();
    return true;
}

bool ZuSheetViewInsertData(CZuViewSDLSheet& view, const CZuClipData& data, bool inverted)
{
    CZuDocSDL* doc = view.GetDocument();
    if (!doc) return false;
    CZuDataInserter in(*doc, view.GetCurrentSheetIndex());
    in.beep = [] { wxBell(); };
    in.warn = Warn;
    in.tool = ZuGetStencil().GetSelectedTool();
    return in.Insert(data, inverted);
}

bool ZuSheetViewPaste(CZuViewSDLSheet& view, bool inverted)
{
    CZuDocSDL* doc = view.GetDocument();
    CZuSheetInput* input = view.Input();
    if (!doc || !input) return false;
    // Which data a paste takes: a fragment and a PDU type only by Paste, steps by both.
    CZuClipData data;
    {
        CClipboardScope clip;
        if (!clip.IsOpen()) return false;
        if (!inverted && ReadFormat(ZU_CF_FRAGMENT, data.fragment)) {
        } else if (!inverted && ReadFormat(ZU_CF_MSGTYPE, data.msgType)) {
        } else if (!ReadFormat(ZU_CF_ACTION, data.action)) {
            return false;
        }
    }
    CZuSheetEditor(*doc).ClearSelection();
    // Over neither a free grid point nor a block, the cursor's nearest grid point is the
    // paste point, and the cursor goes there.
    if (!doc->m_HoverPlace && !doc->m_HoverOnCell) {
        const wxPoint mouse = view.ScreenToClient(wxGetMousePosition());
        const ZuIPoint logical = view.DeviceToLogical({mouse.x, mouse.y});
        const CZuPoint p = ZuSnapPastePoint({logical.x, logical.y});
        const ZuIPoint device = view.LogicalToDevice({p.x, p.y});
        view.WarpPointer(device.x, device.y);
        doc->m_HoverPos = p;
    }
    const CZuPoint at = doc->m_HoverPos;
    if (!ZuSheetViewInsertData(view, data, inverted)) {
        Invalidate(view);
        return false;
    }
    if (doc->m_Selection.GetSize() > 0)
        input->AttachPasted({at.x, at.y});
    else
        view.RecordUndoStep(-1);
    Invalidate(view);
    return true;
}

namespace {

bool RunCommand(CZuViewSDLSheet& view, int32_t id)
{
    CZuDocSDL* doc = view.GetDocument();
    if (!doc) return false;
    const int32_t sheet = view.GetCurrentSheetIndex();
    switch (id) {
    case ZU_CMD_UNDO: view.OnUndo(); return true;
    case ZU_CMD_REDO: view.OnRedo(); return true;
    case ZU_CMD_ADD_SHEET: view.OnAddNewSheet(); return true;
    case ZU_CMD_DELETE_SHEET: view.OnDeleteSheet(); return true;
    case ZU_CMD_ZOOM_IN: view.Zoom(nullptr, true, 0.2); return true;
    case ZU_CMD_ZOOM_OUT: view.Zoom(nullptr, false, 0.2); return true;
    case ZU_CMD_ZOOM_NORMAL: view.ZoomNormal(); return true;
    case ZU_CMD_COPY: ZuSheetViewCopy(view); return true;
    case ZU_CMD_CUT:
        if (ZuSheetViewCopy(view) && CZuSheetEditor(*doc).DeleteSelectedOnSheet(sheet)) Changed(view);
        return true;
    case ZU_CMD_DELETE:
        if (CZuSheetEditor(*doc).DeleteSelectedOnSheet(sheet)) Changed(view);
        Invalidate(view);
        return true;
    case ZU_CMD_PASTE: ZuSheetViewPaste(view, false); return true;
    case ZU_CMD_PASTE_INVERTED: ZuSheetViewPaste(view, true); return true;
    case ZU_CMD_SELECT_ALL:
        CZuSheetEditor(*doc).SelectAllOnSheet(sheet);
        Invalidate(view);
        return true;
    case ZU_CMD_MARK_COLOR: OnMarkColor(view); return true;
    case ZU_CMD_CLEAR_COLOR:
        if (ZuSetSelectionColor(*doc, -1)) Changed(view);
        return true;
    case ZU_CMD_FIND: OnFind(view); return true;
    case ZU_CMD_FIND_NEXT:
        if (const auto& next = ZuGetSheetCommandHooks().findNext) next();
        return true;
    case ZU_CMD_VARIABLES:
    case ZU_CMD_STATES:
    case ZU_CMD_TIMERS:
    case ZU_CMD_PROCEDURES:
    case ZU_CMD_INCLUDES: OnListCommand(view, id); return true;
    case ZU_CMD_RENAME_SHEET: OnRenameSheet(view); return true;
    case ZU_CMD_MOVE_SHEET_LEFT: OnMoveSheet(view, -1); return true;
    case ZU_CMD_MOVE_SHEET_RIGHT: OnMoveSheet(view, 1); return true;
    case ZU_CMD_TOGGLE_BREAKPOINT:
        if (ZuToggleBreakpoint(*doc)) Changed(view);
        return true;
    case ZU_CMD_REMOVE_BREAKPOINTS:
        if (ZuRemoveAllBreakpoints(*doc)) Changed(view);
        return true;
    case ZU_CMD_EXPORT: OnExport(view); return true;
    case ZU_CMD_EDIT:
        if (CZuBlockEditor(*doc).EditSelection()) view.RecordUndoStep(-1);
        Invalidate(view);
        return true;
    case ZU_CMD_CONNECTORS:
        if (CZuBlockEditor(*doc).EditConnectors(false)) view.RecordUndoStep(-1);
        Invalidate(view);
        return true;
    case ZU_CMD_SELECT_CLUSTER:
        if (doc->m_HoverOnCell) CZuSheetEditor(*doc).SelectNetwork(sheet, doc->m_HoverCellTID);
        Invalidate(view);
        return true;
    case ZU_CMD_RENAME_BLOCK:
        if (CZuBlockEditor(*doc).RenameBlock()) view.RecordUndoStep(-1);
        Invalidate(view);
        return true;
    case ZU_CMD_FOLLOW_UP: OnFollowUpSteps(view); return true;
    default: return false;
    }
}

} // namespace

bool ZuRunSheetViewCommand(CZuViewSDLSheet& view, int32_t id)
{
    // What the command changes on the sheet is repainted, blocks whose texts or marks it changed
    // among it.
    CZuViewSDLSheet::CInputScope scope(view, true);
    return RunCommand(view, id);
}

std::unique_ptr<wxMenu> ZuMakeSheetMenu(const std::vector<CZuMenuItem>& items)
{
    auto menu = std::make_unique<wxMenu>();
    for (const CZuMenuItem& item : items)
        if (item.command == 0)
            menu->AppendSeparator();
        else
            menu->Append(ZuToWxId(UINT(item.command)), wxString::FromUTF8(item.text.GetString()));
    return menu;
}

namespace {

// One key of the command table's key list ("Ctrl+X", "Shift+Delete", "Ctrl+KP_0", "F3"): its
// modifier flags and key code, false for a name this does not know.
bool ParseKey(const std::string& text, int& flags, int& code)
{
    flags = wxACCEL_NORMAL;
    std::string rest = text;
    for (;;) {
        const size_t plus = rest.find('+');
        if (plus == std::string::npos || plus + 1 == rest.size()) break;
        const std::string modifier = rest.substr(0, plus);
        if (modifier == "Ctrl")
            flags |= wxACCEL_CTRL;
        else if (modifier == "Shift")
            flags |= wxACCEL_SHIFT;
        else if (modifier == "Alt")
            flags |= wxACCEL_ALT;
        else
            return false;
        rest = rest.substr(plus + 1);
    }
    static const std::pair<const char*, int> names[] = {
        {"Delete", WXK_DELETE},
        {"Insert", WXK_INSERT},
        {"Backspace", WXK_BACK},
        {"KP_Add", WXK_NUMPAD_ADD},
        {"KP_Subtract", WXK_NUMPAD_SUBTRACT},
        {"KP_0", WXK_NUMPAD0},
    };
    for (const auto& [name, key] : names)
        if (rest == name) {
            code = key;
            return true;
        }
    if (rest.size() >= 2 && rest[0] == 'F' && rest.find_first_not_of("0123456789", 1) == std::string::npos) {
        const int n = std::stoi(rest.substr(1));
        if (n < 1 || n > 24) return false;
        code = WXK_F1 + n - 1;
        return true;
    }
    if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
        code = std::toupper(static_cast<unsigned char>(rest[0]));
        return true;
    }
    return false;
}

} // namespace

void ZuBindSheetViewCommands(CZuViewSDLSheet& view, wxWindow& target)
{
    // The menus carry the toolkit's ids for the command ids (most lie above its range).
    std::vector<wxAcceleratorEntry> keys;
    for (const CZuSheetCommand& c : ZuSheetCommands()) {
        const int32_t id = c.id;
        if (id == ZU_CMD_PRINT || id == ZU_CMD_PRINT_DIRECT || id == ZU_CMD_PRINT_PREVIEW) continue;
        const int wxId = ZuToWxId(UINT(id));
        auto run = [&view, id](wxCommandEvent&) {
            if (ZuSheetViewCommandEnabled(view, id)) ZuRunSheetViewCommand(view, id);
        };
        target.Bind(wxEVT_MENU, run, wxId);
        target.Bind(
            wxEVT_UPDATE_UI, [&view, id](wxUpdateUIEvent& e) { e.Enable(ZuSheetViewCommandEnabled(view, id)); }, wxId);
        if (!c.keys) continue;
        // Every key of the command works on the sheet, also those its menu item does not name
        // (Delete, Shift+Delete, Ctrl+Insert, Shift+Insert, Alt+Backspace).
        if (&target != &view) view.Bind(wxEVT_MENU, run, wxId);
        std::string list = c.keys;
        for (size_t start = 0; start <= list.size();) {
            const size_t comma = list.find(", ", start);
            const std::string key = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            int flags = 0, code = 0;
            if (ParseKey(key, flags, code)) keys.emplace_back(flags, code, wxId);
            if (comma == std::string::npos) break;
            start = comma + 2;
        }
    }
    if (!keys.empty()) view.SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));
}
