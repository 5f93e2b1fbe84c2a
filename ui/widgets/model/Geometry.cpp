#include "ui/widgets/model/Geometry.h"

#include <algorithm>

RECT ZuUnionRect(const RECT& a, const RECT& b)
{
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}
