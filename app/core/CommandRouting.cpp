#include "app/core/CommandRouting.h"

#include <algorithm>
#include <iterator>

namespace {
constexpr int32_t kOutputFirst[] = {34871, 34961, 57643, 57644};
constexpr int32_t kFocusFirst[] = {32803, 32806, 32846, 32847, 32849, 32850, 32853, 32855, 34872,
                                   34922, 34924, 34925, 34926, 34960, 34967, 34969, 34970, 34971,
                                   35772, 57632, 57634, 57635, 57636, 57637, 57640, 57642};

template <size_t N> bool Listed(const int32_t (&ids)[N], int32_t id)
{
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}
} // namespace

bool ZuIsOutputPaneFirstCommand(int32_t id)
{
    return Listed(kOutputFirst, id);
}

bool ZuIsFocusFirstCommand(int32_t id)
{
    return Listed(kFocusFirst, id);
}

EZuFocusTarget ZuFocusCommandTarget(int32_t id, const CZuFocusWindow& focus)
{
    if (!ZuIsFocusFirstCommand(id) || !focus.exists || focus.isFrame || focus.isActiveView || focus.isFrameDialog)
        return EZuFocusTarget::None;
    return focus.parentIsView ? EZuFocusTarget::FocusThenParentView : EZuFocusTarget::Focus;
}
