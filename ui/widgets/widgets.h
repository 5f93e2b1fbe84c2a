// The widget library: the application base and its message pump, image processors, image lists
// and toolbars, menu icons, the dialog bases, views and splitters.
#pragma once

#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/app/WinAppEx2.h"
#include "ui/widgets/controls/controls.h"
#include "ui/widgets/dialogs/DialogEx2.h"
#include "ui/widgets/dialogs/ResizableDialog.h"
#include "ui/widgets/images/EnBitmap.h"
#include "ui/widgets/images/ImageListEx.h"
#include "ui/widgets/images/ToolBarEx.h"
#include "ui/widgets/menus/MenuIconizer.h"
#include "ui/widgets/views/DataSize.h"
#include "ui/widgets/views/MultiPaged.h"
#include "ui/widgets/views/SplitterControl.h"
#include "ui/widgets/views/SplitterWndProportional.h"
#include "ui/widgets/views/TabViewEx.h"
#include "ui/widgets/views/ZoomView.h"
