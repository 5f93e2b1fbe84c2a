// The tree views: the tree view with multiple selection, its commands, clipboard and drag and
// drop, and the tree with columns.
#pragma once

#include "ui/widgets/trees/ParasiticTreeView.h"
#include "ui/widgets/trees/TreeClipboard.h"
#include "ui/widgets/trees/TreeViewEx.h"
#include "ui/widgets/trees/model/ClipboardBlocks.h"
#include "ui/widgets/trees/model/ColumnTreeLayout.h"
#include "ui/widgets/trees/model/TreeItems.h"
#include "ui/widgets/trees/model/TreeViewCore.h"
