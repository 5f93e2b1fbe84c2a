#include "ui/widgets/app/UiTrace.h"

#include "ui/widgets/app/CommandIds.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/ctrlsub.h>
#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/textentry.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace {

struct CTraceFile
{
    std::mutex lock;
    std::FILE* file = nullptr;
    bool on = false;

    CTraceFile()
    {
        const char* path = std::getenv("MARLOWIN_UI_TRACE");
        if (!path || !*path) return;
        // Appended, line-buffered: a test reads what was written at once, also after a crash.
        file = std::fopen(path, "a");
        if (!file) return;
        std::setvbuf(file, nullptr, _IOLBF, 0);
        on = true;
    }
    ~CTraceFile()
    {
        if (file) std::fclose(file);
    }
};

CTraceFile& Trace()
{
    static CTraceFile trace;
    return trace;
}

void Write(const std::string& line)
{
    CTraceFile& t = Trace();
    std::lock_guard<std::mutex> guard(t.lock);
    std::fputs(line.c_str(), t.file);
    std::fputc('\n', t.file);
}

std::string ItemText(const wxMenuItem& item)
{
    return std::string(item.GetItemLabel().utf8_str());
}

// The title a user reads for a menu: its label in the menu bar, the text of the item that opens
// it as a submenu, or "popup" for a context menu.
std::string MenuTitle(wxMenu& menu)
{
    if (wxMenu* parent = menu.GetParent()) {
        for (wxMenuItem* item : parent->GetMenuItems())
            if (item->GetSubMenu() == &menu) return ItemText(*item);
    }
    if (wxMenuBar* bar = menu.GetMenuBar()) {
        for (size_t i = 0; i < bar->GetMenuCount(); ++i)
            if (bar->GetMenu(i) == &menu) return std::string(bar->GetMenuLabel(i).utf8_str());
    }
    return menu.GetTitle().empty() ? "popup" : std::string(menu.GetTitle().utf8_str());
}

std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// The text a user reads in a control: an edit's or a combo's text, a list's selected entry, a
// check box's state; empty for other controls.
std::string ControlValue(wxWindow& w)
{
    if (auto* check = dynamic_cast<wxCheckBox*>(&w)) return check->GetValue() ? "1" : "0";
    if (auto* radio = dynamic_cast<wxRadioButton*>(&w)) return radio->GetValue() ? "1" : "0";
    if (auto* entry = dynamic_cast<wxTextEntry*>(&w)) return Utf8(entry->GetValue());
    if (auto* items = dynamic_cast<wxItemContainerImmutable*>(&w)) return Utf8(items->GetStringSelection());
    return std::string();
}

void AppendControl(std::string& line, wxWindow& w)
{
    // A hidden control may have no window of the toolkit's to place on the screen.
    const bool shown = w.IsShownOnScreen();
    const wxRect r = shown ? w.GetScreenRect() : wxRect(wxPoint(-1, -1), w.GetSize());
    const wxSize best = w.GetBestSize();
    line += "{\"id\":" + std::to_string(w.GetId()) + ",\"cls\":" + ZuJsonText(Utf8(w.GetClassInfo()->GetClassName())) +
            ",\"label\":" + ZuJsonText(Utf8(w.GetLabel())) + ",\"value\":" + ZuJsonText(ControlValue(w));
    if (auto* list = dynamic_cast<wxListCtrl*>(&w)) {
        line += ",\"count\":" + std::to_string(list->GetItemCount());
        if (list->InReportView()) {
            line += ",\"rows\":[";
            const int rows = std::min(list->GetItemCount(), 200);
            for (int row = 0; row < rows; ++row) {
                std::string text;
                for (int col = 0; col < list->GetColumnCount(); ++col) {
                    if (col) text += '\t';
                    text += Utf8(list->GetItemText(row, col));
                }
                if (row) line += ',';
                line += ZuJsonText(text);
            }
            line += "]";
        }
    } else if (auto* items = dynamic_cast<wxItemContainerImmutable*>(&w)) {
        line += ",\"count\":" + std::to_string(items->GetCount());
    }
    line += ",\"x\":" + std::to_string(r.x) + ",\"y\":" + std::to_string(r.y) + ",\"w\":" + std::to_string(r.width) +
            ",\"h\":" + std::to_string(r.height) + ",\"bw\":" + std::to_string(best.x) +
            ",\"bh\":" + std::to_string(best.y) + ",\"shown\":" + (shown ? "1" : "0") +
            ",\"enabled\":" + (w.IsEnabled() ? "1" : "0") + "}";
}

void AppendControls(std::string& line, wxWindow& parent, bool& first)
{
    for (wxWindow* child : parent.GetChildren()) {
        if (child->IsTopLevel()) continue;
        if (dynamic_cast<wxControl*>(child)) {
            if (!first) line += ",";
            first = false;
            AppendControl(line, *child);
        }
        AppendControls(line, *child, first);
    }
}

// The dialogs whose trace waits for the next idle time (by object: a dialog being destroyed is no
// longer a dialog when its destroy event comes).
std::set<const wxObject*>& PendingDialogs()
{
    static std::set<const wxObject*> pending;
    return pending;
}

void TraceDialogWhenIdle(wxDialog* dialog)
{
    if (!PendingDialogs().insert(dialog).second) return;
    // A dialog destroyed before then drops the call with its other pending events.
    dialog->CallAfter([dialog] {
        PendingDialogs().erase(dialog);
        if (!dialog->IsShown()) return;
#ifdef __WXGTK__
        // A dialog whose showing the toolkit defers (until the window manager tells its frame) has
        // no place on the screen yet; its showing sizes it, and that traces it.
        if (!dialog->GTKGetDrawingWindow()) return;
#endif
        ZuUiTraceWindow("dialog", *dialog);
    });
}

// The events of a user's action on a dialog's controls (not the updates the dialog runs itself
// when idle, which would trace it on every idle time).
bool IsUserAction(wxEventType type)
{
    static const wxEventType actions[] = {wxEVT_BUTTON,
                                          wxEVT_CHECKBOX,
                                          wxEVT_RADIOBUTTON,
                                          wxEVT_CHOICE,
                                          wxEVT_COMBOBOX,
                                          wxEVT_TEXT,
                                          wxEVT_TEXT_ENTER,
                                          wxEVT_LISTBOX,
                                          wxEVT_LISTBOX_DCLICK,
                                          wxEVT_LIST_ITEM_SELECTED,
                                          wxEVT_LIST_ITEM_DESELECTED,
                                          wxEVT_LIST_ITEM_ACTIVATED,
                                          wxEVT_SET_FOCUS,
                                          wxEVT_KILL_FOCUS};
    return std::find(std::begin(actions), std::end(actions), type) != std::end(actions);
}

class CMenuTraceFilter : public wxEventFilter
{
public:
    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_DESTROY) {
            PendingDialogs().erase(event.GetEventObject());
            return Event_Skip;
        }
        if (type == wxEVT_SHOW || type == wxEVT_SIZE) {
            auto* dialog = dynamic_cast<wxDialog*>(event.GetEventObject());
            if (dialog && (type == wxEVT_SIZE || static_cast<wxShowEvent&>(event).IsShown()))
                TraceDialogWhenIdle(dialog);
            return Event_Skip;
        }
        // What the user does in a dialog may change what its controls show.
        if (IsUserAction(type))
            if (auto* window = dynamic_cast<wxWindow*>(event.GetEventObject()))
                if (auto* dialog = dynamic_cast<wxDialog*>(wxGetTopLevelParent(window)))
                    if (dialog->IsShown()) TraceDialogWhenIdle(dialog);
        // The item the keys or the mouse move to in an open menu.
        if (event.GetEventType() == wxEVT_MENU_HIGHLIGHT) {
            const int id = static_cast<wxMenuEvent&>(event).GetMenuId();
            if (id != wxID_NONE && id != wxID_SEPARATOR)
                ZuUiTrace("highlight", {{"id", std::to_string(ZuFromWxId(id))}});
            return Event_Skip;
        }
        if (event.GetEventType() != wxEVT_MENU_OPEN) return Event_Skip;
        wxMenu* menu = static_cast<wxMenuEvent&>(event).GetMenu();
        if (!menu) return Event_Skip;
        // The states the update handlers give now, as the user sees them.
        menu->UpdateUI();
        ZuUiTraceMenu(MenuTitle(*menu), *menu);
        return Event_Skip;
    }
};

} // namespace

bool ZuUiTraceOn()
{
    return Trace().on;
}

std::string ZuJsonText(const std::string& text)
{
    std::string out = "\"";
    for (const unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\u%04x", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

void ZuUiTrace(const char* kind, const std::vector<std::pair<const char*, std::string>>& fields)
{
    if (!ZuUiTraceOn()) return;
    // Appended piece by piece: a literal before a temporary string makes g++ 12 warn of a
    // restrict overlap in an optimised build.
    std::string line = "{\"t\":";
    line += ZuJsonText(kind);
    for (const auto& [name, value] : fields) {
        line += ',';
        line += ZuJsonText(name);
        line += ':';
        line += ZuJsonText(value);
    }
    line += '}';
    Write(line);
}

void ZuInstallUiTraceFilter(bool install)
{
    static CMenuTraceFilter filter;
    static bool installed = false;
    if (install == installed || (install && !ZuUiTraceOn())) return;
    installed = install;
    if (install)
        wxEvtHandler::AddFilter(&filter);
    else
        wxEvtHandler::RemoveFilter(&filter);
}

void ZuUiTraceMenu(const std::string& title, wxMenu& menu)
{
    if (!ZuUiTraceOn()) return;
    std::string line = "{\"t\":\"menu\",\"title\":" + ZuJsonText(title) + ",\"items\":[";
    bool first = true;
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (!first) line += ",";
        first = false;
        if (item->IsSeparator()) {
            line += "{\"sep\":1}";
            continue;
        }
        line += "{\"id\":" + std::to_string(ZuFromWxId(item->GetId())) + ",\"text\":" + ZuJsonText(ItemText(*item)) +
                ",\"enabled\":" + (item->IsEnabled() ? "1" : "0") + ",\"check\":" + (item->IsCheckable() ? "1" : "0") +
                ",\"checked\":" + (item->IsCheckable() && item->IsChecked() ? "1" : "0") +
                ",\"sub\":" + (item->GetSubMenu() ? "1" : "0") +
                ",\"bitmap\":" + (item->GetBitmap().IsOk() ? "1" : "0") + "}";
    }
    Write(line + "]}");
}

void ZuUiTraceWindow(const char* kind, wxWindow& window)
{
    if (!ZuUiTraceOn()) return;
    std::string line =
        "{\"t\":" + ZuJsonText(kind) + ",\"title\":" + ZuJsonText(Utf8(window.GetLabel())) + ",\"controls\":[";
    bool first = true;
    AppendControls(line, window, first);
    Write(line + "]}");
}
