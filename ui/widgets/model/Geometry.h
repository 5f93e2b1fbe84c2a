// Plain geometry and colour records shared by the widget library's toolkit-free rules: sizes,
// points and rectangles in pixels (right and bottom edges excluded), and colours as 0x00BBGGRR.
#pragma once

#include "platform/Types.h"

using COLORREF = DWORD;

struct SIZE
{
    int cx = 0;
    int cy = 0;
    bool operator==(const SIZE&) const = default;
};

struct POINT
{
    int x = 0;
    int y = 0;
    bool operator==(const POINT&) const = default;
};

struct RECT
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const RECT&) const = default;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // The point-in-rectangle test of the windowing system: right and bottom edges excluded.
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    // Whether other lies entirely inside this rectangle (edges included).
    bool Encloses(const RECT& other) const
    {
        return other.left >= left && other.top >= top && other.right <= right && other.bottom <= bottom;
    }
};

// The union of two rectangles; an empty one counts as absent.
RECT ZuUnionRect(const RECT& a, const RECT& b);

constexpr COLORREF ZuRGB(int r, int g, int b)
{
    return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}
constexpr int ZuGetRValue(COLORREF c)
{
    return int(c & 0xFF);
}
constexpr int ZuGetGValue(COLORREF c)
{
    return int((c >> 8) & 0xFF);
}
constexpr int ZuGetBValue(COLORREF c)
{
    return int((c >> 16) & 0xFF);
}
