#include "ui/widgets/model/MenuRules.h"

void ZuRemoveRedundantSeparators(IMenuItems& menu)
{
    for (int i = menu.GetCount() - 1; i >= 0; --i) {
        if (!menu.IsSeparator(i)) {
            if (menu.HasSubMenu(i)) menu.CleanSubMenu(i);
            continue;
        }
        if (i == 0 || i == menu.GetCount() - 1 || menu.IsSeparator(i - 1)) menu.Delete(i);
    }
}

CMenuIconPlan ZuPlanMenuIcons(const std::vector<CMenuItemImageInfo>& items)
{
    CMenuIconPlan plan;
    bool ownColumn = false;
    for (const CMenuItemImageInfo& item : items) {
        if (!item.noImage) plan.attachImages = true;
        if (item.ownCheckColumn) ownColumn = true;
    }
    plan.sharedCheckColumn = plan.attachImages && !ownColumn;
    return plan;
}

CMenuUpdateStep ZuMenuUpdateStep(UINT itemId, bool isSubMenu, UINT firstSubItemId)
{
    CMenuUpdateStep step;
    if (isSubMenu) {
        if (firstSubItemId == 0 || firstSubItemId == 0xFFFFFFFF) return step;
        step.skip = false;
        step.updateId = firstSubItemId;
        return step;
    }
    if (itemId == 0) return step;
    step.skip = false;
    step.updateId = itemId;
    step.disableWithoutHandler = itemId < kZuFirstSystemCommand;
    return step;
}
