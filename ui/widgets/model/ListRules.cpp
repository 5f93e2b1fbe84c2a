#include "ui/widgets/model/ListRules.h"

#include <climits>

CColumnChoice ZuChooseColumnWidths(const std::vector<CColumnMeasure>& columns, int clientWidth, int fillColumn,
                                   int headerColumn)
{
    CColumnChoice choice;
    const int n = int(columns.size());
    if (n == 0) return choice;
    std::vector<int> sets[4];
    long long sums[4] = {0, 0, 0, 0};
    for (auto& set : sets)
        set.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        const CColumnMeasure& c = columns[size_t(i)];
        sets[0][size_t(i)] = c.itemWidth;
        sets[1][size_t(i)] = c.autoWidth;
        sets[2][size_t(i)] = c.titleWidth > c.autoWidth ? c.titleWidth : c.autoWidth;
        sets[3][size_t(i)] = c.labelColumn ? c.itemWidth : c.autoWidth;
        if (i == headerColumn)
            for (auto& set : sets)
                set[size_t(i)] = c.titleWidth;
        for (int k = 0; k < 4; ++k)
            sums[k] += sets[k][size_t(i)];
    }
    // Fitting sets score 10000 - slack, overflowing ones the (negative) slack; set 4 first, a later
    // one only with a strictly higher score.
    auto score = [&](int k) {
        const long long d = clientWidth - sums[k];
        return d >= 0 ? 10000 - d : d;
    };
    int best = 3;
    for (int k = 2; k >= 0; --k)
        if (score(k) > score(best)) best = k;
    choice.candidate = best + 1;
    choice.widths = sets[best];
    const int fill = fillColumn < 0 || fillColumn >= n ? n - 1 : fillColumn;
    long long grown = choice.widths[size_t(fill)] + (clientWidth - sums[best]);
    if (grown < INT_MIN) grown = INT_MIN;
    if (grown > INT_MAX) grown = INT_MAX;
    choice.widths[size_t(fill)] = int(grown);
    return choice;
}

int ZuAverageItemWidth(long long extentSum, int count, bool itemZeroHasImage, bool stateReadable)
{
    if (count <= 0) return 0;
    long long width = (extentSum + 10LL * count) / count;
    if (itemZeroHasImage) width += 32;
    if (stateReadable) width += 32;
    return width > INT_MAX ? INT_MAX : int(width);
}

int ZuCellNeededWidth(int extent, bool itemZeroHasImage, bool stateReadable)
{
    return extent + 10 + (itemZeroHasImage ? 16 : 0) + (stateReadable ? 16 : 0);
}

int ZuDropDownWidth(int widestText, bool withImages, int scrollBarWidth, int zeroWidth, int screenWidth)
{
    int width = widestText + (withImages ? 16 : 0) + scrollBarWidth + 2 * zeroWidth;
    const int limit = screenWidth * 4 / 5;
    return width > limit ? limit : width;
}

CRowColours ZuRowColours(const CRowStyle& style, int row, bool rowEnabled, bool selected, COLORREF grayText)
{
    CRowColours c;
    if (!style.controlEnabled || (style.grayDisabledItems && !rowEnabled)) {
        c.text = grayText;
        c.keepBack = true;
        c.selectionDrawnByList = selected;
        return c;
    }
    if (selected) {
        if (style.selBk == COLORREF(-1)) {
            c.keepText = c.keepBack = true;
            c.selectionDrawnByList = true;
            return c;
        }
        c.back = style.selBk;
        c.text = style.selText;
        return c;
    }
    c.back = style.striped && row % 2 == 0 ? style.altBk : style.bk;
    c.text = style.text;
    return c;
}

CString ZuEditToolTip(const CString& fixedText, const CString& ownText, int ownExtent, int clientWidth)
{
    if (!fixedText.IsEmpty()) return fixedText;
    if (!ownText.IsEmpty() && ownExtent >= clientWidth) return ownText;
    return CString();
}

int ZuFindComboItem(const std::vector<CString>& items, const CString& text)
{
    const size_t n = items.size();
    for (size_t k = 1; k <= n; ++k) {
        const size_t i = k % n;
        if (items[i].CompareNoCase(text) == 0) return int(i);
    }
    return -1;
}
