#include "ui/widgets/menus/MenuItemImage.h"

#include <wx/menuitem.h>

#include <dlfcn.h>

namespace {
// The three GTK and GObject entry points, looked up in the toolkit the process already has
// loaded (the program links no GTK headers of its own).
using GetTypeFn = unsigned long (*)();
using IsAFn = int (*)(void* instance, unsigned long type);
using SetAlwaysFn = void (*)(void* item, int always);

struct Entry
{
    GetTypeFn imageMenuItemType = nullptr;
    IsAFn isA = nullptr;
    SetAlwaysFn setAlways = nullptr;
};

const Entry& Entries()
{
    static const Entry entry = [] {
        Entry e;
        e.imageMenuItemType = reinterpret_cast<GetTypeFn>(dlsym(RTLD_DEFAULT, "gtk_image_menu_item_get_type"));
        e.isA = reinterpret_cast<IsAFn>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
        e.setAlways = reinterpret_cast<SetAlwaysFn>(dlsym(RTLD_DEFAULT, "gtk_image_menu_item_set_always_show_image"));
        return e;
    }();
    return entry;
}
} // namespace

void ZuShowMenuItemImageAlways(wxMenuItem* item)
{
#ifdef __WXGTK__
    const Entry& e = Entries();
    void* widget = item ? item->GetMenuItem() : nullptr;
    if (!widget || !e.imageMenuItemType || !e.isA || !e.setAlways) return;
    if (e.isA(widget, e.imageMenuItemType())) e.setAlways(widget, 1);
#else
    (void)item;
#endif
}
