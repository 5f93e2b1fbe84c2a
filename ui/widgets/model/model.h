// The widget library's toolkit-free rules (no wxWidgets): pixel processors, anchor arithmetic,
// placements, the message pump's decisions, menu rules, view and splitter rules, the icon table.
#pragma once

#include "ui/widgets/model/AnchorLayout.h"
#include "ui/widgets/model/Geometry.h"
#include "ui/widgets/model/IconRegistry.h"
#include "ui/widgets/model/ImageProcessors.h"
#include "ui/widgets/model/MenuRules.h"
#include "ui/widgets/model/MessagePump.h"
#include "ui/widgets/model/ViewRules.h"
#include "ui/widgets/model/WindowPlacement.h"
