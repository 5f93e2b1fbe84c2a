// Rules of the report list and the extended combo box that need no window: the choice of column
// widths, the image pairs that mark rows enabled or disabled, the widths that cell tooltips and
// drop-down lists need.
#pragma once

#include "platform/String.h"
#include "platform/Types.h"
#include "ui/widgets/model/Geometry.h"

#include <vector>

// One column position (display order) as the list measured it.
struct CColumnMeasure
{
    int itemWidth = 0;        // average item width (ZuAverageItemWidth), 0 without items
    int autoWidth = 0;        // the width the control chose for its contents
    int titleWidth = 0;       // header text plus margins and header icon
    bool labelColumn = false; // the position shows column 0, the items' own labels
};

// The outcome of one sizing pass.
struct CColumnChoice
{
    int candidate = 0; // 1 item widths, 2 automatic, 3 title or automatic, 4 labels by items
    std::vector<int> widths;
};

// Chooses the widths of one pass for a client width: four candidate sets, the tightest that fits
// (else the one that overflows least; ties keep the higher-numbered set), the fill position
// taking up the slack. headerColumn, when it names a position, keeps its title width in every
// set. fillColumn -1 means the last position. Positions below firstColumn are 0 in the automatic
// and title sets (the caller measures them as such).
CColumnChoice ZuChooseColumnWidths(const std::vector<CColumnMeasure>& columns, int clientWidth, int fillColumn,
                                   int headerColumn);

// The most columns that the list sizes; more are left alone.
constexpr int kZuMaxSizedColumns = 32;

// Average width of a column's items: the sum of (text extent + 10) over count items divided by
// count (integer division), plus 32 when item 0 shows an image there and 32 more when item 0's
// state can be read. 0 without items.
int ZuAverageItemWidth(long long extentSum, int count, bool itemZeroHasImage, bool stateReadable);

// The width a cell text needs before its tooltip is suppressed: extent + 10, + 16 with an image
// in item 0's column, + 16 when item 0's state can be read.
int ZuCellNeededWidth(int extent, bool itemZeroHasImage, bool stateReadable);

// Images come in pairs: an even index is the enabled form, the next odd one the disabled form.
// A negative image is no image.
inline bool ZuIsEnabledImage(int image)
{
    return image >= 0 && image % 2 == 0;
}
// The image of the asked form: the partner when the image has the other form, else unchanged.
inline int ZuImageForState(int image, bool enable)
{
    if (image < 0 || ZuIsEnabledImage(image) == enable) return image;
    return enable ? image - 1 : image + 1;
}
// The same for a state image (1-based; 0 is none): the pairs count from state image 1.
inline int ZuStateImageForState(int stateImage, bool enable)
{
    if (stateImage <= 0) return stateImage;
    return ZuImageForState(stateImage - 1, enable) + 1;
}

// Width of a combo's drop-down list: the widest item text, 16 more for an extended combo with
// images, the vertical scroll bar and twice the width of "0"; at most four fifths of the screen.
int ZuDropDownWidth(int widestText, bool withImages, int scrollBarWidth, int zeroWidth, int screenWidth);

// The colours of one list row. keepText/keepBack leave the control's own colour.
struct CRowColours
{
    COLORREF text = 0;
    COLORREF back = 0;
    bool keepText = false;
    bool keepBack = false;
    bool selectionDrawnByList = false; // the control's own highlight shows
};
struct CRowStyle
{
    bool controlEnabled = true;
    bool grayDisabledItems = false;
    bool striped = false;
    COLORREF selBk = COLORREF(-1);
    COLORREF selText = 0;
    COLORREF bk = 0xFFFFFF;
    COLORREF altBk = 0xE1E1E1;
    COLORREF text = 0;
};
// The colours of a row: grey text in a disabled list or for a disabled row (with greying on);
// a selected row with an own selection colour gets it, otherwise keeps the control's highlight;
// other rows get the (striped) background and the text colour.
CRowColours ZuRowColours(const CRowStyle& style, int row, bool rowEnabled, bool selected, COLORREF grayText);

// The tooltip of an edit field: the fixed text when there is one, else the field's own text when
// it does not fit (its extent at least the client width), else none (empty).
CString ZuEditToolTip(const CString& fixedText, const CString& ownText, int ownExtent, int clientWidth);
// The item a combo's text names: the first whose text equals it without regard to case, searched
// from item 1 on and item 0 last; -1 when none.
int ZuFindComboItem(const std::vector<CString>& items, const CString& text);
