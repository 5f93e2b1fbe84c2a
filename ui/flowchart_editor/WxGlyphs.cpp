#include "ui/flowchart_editor/WxGlyphs.h"

#include "ui/flowchart_editor/WxPainter.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/rawbmp.h>

#include <algorithm>

namespace {

// A glyph's picture leaves this much room left and right of its advance (overhangs).
constexpr int32_t kPad = 2;
// Advances are measured over a run of the character, for their fractions.
constexpr int32_t kRun = 10;

wxSize Extent(const ZuFont& font, const wxString& text)
{
    wxBitmap bitmap(8, 8, 24);
    wxMemoryDC dc(bitmap);
    dc.SetFont(ZuWxFont(font));
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(text, &w, &h);
    return {w, h};
}

} // namespace

int32_t CZuWxGlyphRenderer::LineHeight(const ZuFont& font)
{
    return Extent(font, "Ag").y;
}

CZuGlyph CZuWxGlyphRenderer::RenderGlyph(const ZuFont& font, char32_t ch)
{
    CZuGlyph g;
    const wxString one(wxUniChar(static_cast<wxUint32>(ch)));
    wxString run;
    for (int32_t i = 0; i < kRun; ++i)
        run += one;
    const wxSize single = Extent(font, one);
    g.advance = Extent(font, run).x / double(kRun);
    g.left = kPad;
    const int32_t w = std::max(1, single.x + 2 * kPad), h = std::max(1, single.y);
    wxBitmap bitmap(w, h, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetFont(ZuWxFont(font));
        dc.SetTextForeground(*wxWHITE);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.DrawText(one, kPad, 0);
    }
    g.mask.width = w;
    g.mask.height = h;
    g.mask.bytes.assign(size_t(w) * size_t(h), 0);
    wxNativePixelData data(bitmap);
    if (!data) return g;
    wxNativePixelData::Iterator row(data);
    for (int32_t y = 0; y < h; ++y) {
        wxNativePixelData::Iterator p = row;
        for (int32_t x = 0; x < w; ++x, ++p)
            g.mask.bytes[size_t(y) * size_t(w) + size_t(x)] = uint8_t((p.Red() + p.Green() + p.Blue() + 1) / 3);
        row.OffsetY(data, 1);
    }
    return g;
}

CZuGlyphCache& ZuSheetGlyphs()
{
    static CZuWxGlyphRenderer renderer;
    static CZuGlyphCache cache(renderer);
    return cache;
}
