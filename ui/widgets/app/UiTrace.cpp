#include "ui/widgets/app/UiTrace.h"

#include "ui/widgets/app/CommandIds.h"

#include <wx/eventfilter.h>
#include <wx/menu.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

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

class CMenuTraceFilter : public wxEventFilter
{
public:
    int FilterEvent(wxEvent& event) override
    {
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
