// Bitmaps run through the image processors, and the icon functions built on them. An icon is a
// 32-bit bitmap with alpha: its alpha is the icon's mask, which every processor keeps.
#pragma once

#include "ui/widgets/model/ImageProcessors.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <vector>

// A bitmap that applies a chain of processors to itself.
class CEnBitmap : public wxBitmap
{
public:
    CEnBitmap() = default;
    explicit CEnBitmap(const wxBitmap& bitmap) : wxBitmap(bitmap) {}

    // Replaces the bitmap by the processed one; FALSE (bitmap unchanged) on any failure, TRUE at
    // once for an empty chain. An all-zero or missing area means the whole bitmap.
    BOOL ApplyProcessors(const std::vector<C32BitImageProcessor*>& processors, const RECT* area = nullptr);
    // The pixels as 32-bit top-down rows (blue, green, red, alpha); empty when the bitmap has
    // no height or cannot be read.
    std::vector<DWORD> ReadPixels32() const;

    // The fill colour of output pixels that no processor writes.
    COLORREF m_crBackground = 0xFFFFFF;
};

// Pixels of a bitmap and back (alpha in the fourth byte; a mask becomes alpha).
std::vector<DWORD> ZuBitmapToPixels(const wxBitmap& bitmap);
wxBitmap ZuPixelsToBitmap(const std::vector<DWORD>& pixels, SIZE size);

// The system colour of button faces as a COLORREF.
COLORREF ZuButtonFaceColour();

// The compiled-in icon id at the given size (scaled from the nearest image when there is no
// image of that size); an invalid bitmap when the id is unknown.
wxBitmap LoadIconOfSize(UINT id, wxSize size);
// The bitmap resource id at its own size (the image table keeps bitmaps by their width); an
// invalid bitmap when there is none.
wxBitmap LoadBitmapResource(UINT id);
// A new icon: the colour image run through the processors, the mask (alpha) kept.
wxBitmap CreateProcessedIcon(const wxBitmap& icon, const std::vector<C32BitImageProcessor*>& processors);
// The hot form: lightness +0.04, twice.
wxBitmap CreateHotIcon(const wxBitmap& icon);
