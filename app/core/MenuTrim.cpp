#include "app/core/MenuTrim.h"

#include <algorithm>

namespace {

CZuMenuEntry* Popup(std::vector<CZuMenuEntry>& items, const char* text)
{
    for (CZuMenuEntry& e : items)
        if (e.popup && e.text == text) return &e;
    return nullptr;
}

void RemoveIds(CZuMenuEntry* menu, std::initializer_list<int32_t> ids)
{
    if (!menu) return;
    auto& items = menu->items;
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](const CZuMenuEntry& e) {
                                   return !e.separator && !e.popup &&
                                          std::find(ids.begin(), ids.end(), e.id) != ids.end();
                               }),
                items.end());
}

void RemoveAt(CZuMenuEntry* menu, size_t position, bool (*fits)(const CZuMenuEntry&))
{
    if (menu && position < menu->items.size() && fits(menu->items[position]))
        menu->items.erase(menu->items.begin() + static_cast<std::ptrdiff_t>(position));
}

// Separators first or last in a menu, or after another one, go; in every menu below too.
void TrimSeparators(std::vector<CZuMenuEntry>& items)
{
    std::vector<CZuMenuEntry> kept;
    for (CZuMenuEntry& e : items) {
        if (e.separator && (kept.empty() || kept.back().separator)) continue;
        kept.push_back(std::move(e));
    }
    while (!kept.empty() && kept.back().separator)
        kept.pop_back();
    for (CZuMenuEntry& e : kept)
        TrimSeparators(e.items);
    items = std::move(kept);
}

} // namespace

void ZuTrimMenusToEdition(std::vector<CZuMenuEntry>& bar)
{
    CZuMenuEntry* file = Popup(bar, "&File");
    CZuMenuEntry* edit = Popup(bar, "&Edit");
    CZuMenuEntry* view = Popup(bar, "&View");
    CZuMenuEntry* run = Popup(bar, "&Run");
    CZuMenuEntry* tools = Popup(bar, "&Tools");
    // Tools > Advanced: its second item (the packet sequencer's language).
    if (tools)
        if (CZuMenuEntry* advanced = Popup(tools->items, "Advanced"))
            if (advanced->items.size() >= 2) advanced->items.erase(advanced->items.begin() + 1);
    RemoveIds(view, {32845});
    // Run: the "Execution Platform" popup at position 8.
    RemoveAt(run, 8, [](const CZuMenuEntry& e) { return e.popup; });
    // File: the "New" popup at position 1 becomes the plain new-flowchart command.
    if (file && file->items.size() > 1 && file->items[1].popup) {
        CZuMenuEntry& item = file->items[1];
        item.popup = false;
        item.items.clear();
        item.id = kZuNewFlowchartCommand;
        item.madeCommand = true;
    }
    RemoveIds(edit, {32806, 34961, 34965, 34966});
    if (edit) {
        auto& items = edit->items;
        const auto advanced =
            std::find_if(items.begin(), items.end(), [](const CZuMenuEntry& e) { return e.text == "Advanced"; });
        if (advanced != items.end()) items.erase(advanced);
    }
    // View > Output Details Level (position 1): only "minimal" and "full" stay; the other levels
    // are reached through the Output button's arrow on the toolbar.
    if (view && view->items.size() > 1 && view->items[1].popup && view->items[1].items.size() > 2)
        view->items[1].items.resize(2);
    RemoveIds(run, {34928, 32786});
    // Tools: "Advanced" at position 2, then "&PDU Wizard" at position 0.
    RemoveAt(tools, 2, [](const CZuMenuEntry& e) { return e.text == "Advanced"; });
    RemoveAt(tools, 0, [](const CZuMenuEntry& e) { return e.text == "&PDU Wizard"; });
    RemoveIds(file, {34873, 34874, 34875});
    TrimSeparators(bar);
}
