#include "ui/app/PaneRegistry.h"

#include <array>

namespace {
std::array<CZuPaneRegistration, 4>& Registry()
{
    static std::array<CZuPaneRegistration, 4> registry;
    return registry;
}
} // namespace

void ZuRegisterPane(EZuPane pane, CZuPaneRegistration registration)
{
    Registry()[static_cast<size_t>(pane)] = std::move(registration);
}

const CZuPaneRegistration* ZuFindPane(EZuPane pane)
{
    const CZuPaneRegistration& r = Registry()[static_cast<size_t>(pane)];
    return r.create ? &r : nullptr;
}
