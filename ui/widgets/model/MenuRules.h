// Menu rules apart from any toolkit: which separators are redundant, whether a menu gets images
// and a shared check column, how an item of a dialog's menu is updated, and the cache key of a
// command's image form.
#pragma once

#include "platform/Types.h"

#include <vector>

// A menu as the separator rule sees it.
class IMenuItems
{
public:
    virtual ~IMenuItems() = default;
    virtual int GetCount() = 0;
    virtual bool IsSeparator(int index) = 0;
    // Whether the item opens a sub-menu; CleanSubMenu applies the rule to it.
    virtual bool HasSubMenu(int index) = 0;
    virtual void CleanSubMenu(int index) = 0;
    virtual void Delete(int index) = 0;
};

// Walks the items from the last to the first: a separator goes when it is the first item, the
// last item at that moment, or follows another separator; sub-menus are cleaned the same way.
void ZuRemoveRedundantSeparators(IMenuItems& menu);

// The image forms of a command.
constexpr int kZuImageNormal = 0;
constexpr int kZuImageDisabled = 1;
constexpr int kZuImageHot = 2;

// The key under which the iconizer caches a command's image form.
constexpr UINT ZuMenuImageKey(UINT commandId, int form)
{
    return UINT(form) + 4 * commandId;
}

// What GetCommandImage answers about one item of an opening menu.
struct CMenuItemImageInfo
{
    bool noImage = true;
    bool ownCheckColumn = false;
};

struct CMenuIconPlan
{
    // Whether the items get images at all (some item has one).
    bool attachImages = false;
    // Whether check marks and images share one column (no item asked for its own).
    bool sharedCheckColumn = false;
};

CMenuIconPlan ZuPlanMenuIcons(const std::vector<CMenuItemImageInfo>& items);

// How the update pass of a dialog treats one menu item: skipped (a separator or an item without
// a command), updated under a command id, and disabled when no handler answers.
struct CMenuUpdateStep
{
    bool skip = true;
    UINT updateId = 0;
    bool disableWithoutHandler = false;
};

// Commands from this id on are the window system's own; they are never disabled for lack of a
// handler.
constexpr UINT kZuFirstSystemCommand = 0xF000;

// itemId is the item's command id (0 for a separator); a sub-menu entry is updated under the id
// of its first item, unless that is 0 or -1, and is never disabled for lack of a handler.
CMenuUpdateStep ZuMenuUpdateStep(UINT itemId, bool isSubMenu, UINT firstSubItemId);
