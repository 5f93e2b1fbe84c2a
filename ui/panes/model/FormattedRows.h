// Formatted texts (CZuFormatted trees) as tree rows: the cutting of a text into row lines with
// continuation marks, and the insertion of a piece and its sub-pieces as items of a tree.
#pragma once

#include "foundation/text/Formatted.h"
#include "ui/widgets/trees/model/TreeItems.h"

#include <vector>

// Longest row line and how far back a wrapped line looks for a blank to break after.
constexpr int kZuRowLineWidth = 200;
constexpr int kZuRowLineLookBack = 10;

// The row lines of a text: tabs become blanks; with wrap the text is cut at each CR LF and into
// pieces of at most 200 characters (broken after a blank within the last 10); a piece of the
// text's last line (no CR LF left) that has more text after it ends with " ...", and the piece
// after it begins with "...". Without wrap the whole text is one line. At least one line.
std::vector<CString> ZuFormattedLines(const CString& text, bool wrap);

// Inserts a piece as items under parent and answers the first item inserted (the parent when the
// own text is skipped). The first line goes after `after`, or, when *inOut names an item, is
// appended to that item's text (its images become image unless that is -1); further lines take
// image 0. Each sub-piece is inserted under the first item with childImage (image when
// childImage is -1), after the last item of the sub-piece before it. *inOut receives each new
// item (the last item of the last sub-piece when the own text is skipped).
HTREEITEM ZuInsertFormatted(CTreeItems& tree, HTREEITEM parent, int image, int childImage, const CZuFormatted& piece,
                            bool skipOwnText, bool skipChildren, HTREEITEM* inOut, bool wrap,
                            HTREEITEM after = TVI_LAST);
