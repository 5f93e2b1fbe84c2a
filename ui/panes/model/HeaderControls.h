// Where the controls in a pane's header go: at the right end of the visible header, but never
// over the columns. The columns count with the last one at its own width (the width its sample
// and its cells need), not the width it takes when it stretches to fill the view, so the
// controls stay in view whenever the columns leave room for them.
#pragma once

#include "ui/widgets/trees/model/ColumnTreeLayout.h"

// The right edge of the columns in the visible header (header scrolling counted), the last
// column at its sample's width.
int ZuColumnsExtent(const CColumnTreeLayout& layout);
// The left edge of a control of that width at the right end of a header clientWidth wide, moved
// right to the columns' extent when it would start left of it.
int ZuHeaderControlLeft(int clientWidth, int controlWidth, int columnsExtent);
