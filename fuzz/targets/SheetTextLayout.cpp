// The texts of a flowchart's blocks and notes as the sheet view lays them out and paints them:
// the bytes read as characters (UTF-8, any other byte Windows-1252), broken into lines at the
// widths and with the flags of the block and note texts, and drawn into a small picture with
// clipping. The first byte chooses the width; the rest is the text. Nothing may be read or
// written outside the text, the glyphs or the picture.
#include "ui/flowchart_editor/model/GlyphCache.h"
#include "ui/flowchart_editor/model/RasterPainter.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Glyphs of sizes that follow the character: advances with fractions, pictures wider than the
// advance, and pictures that start left of the pen.
class CFuzzGlyphs : public IZuGlyphRenderer
{
public:
    int32_t LineHeight(const ZuFont& font) override { return 3 + (font.height < 0 ? -font.height : font.height) % 9; }
    CZuGlyph RenderGlyph(const ZuFont& font, char32_t ch) override
    {
        CZuGlyph g;
        g.advance = 0.5 * double(ch % 13);
        g.left = int32_t(ch % 3);
        g.mask.width = int32_t(ch % 11);
        g.mask.height = LineHeight(font);
        g.mask.bytes.assign(size_t(g.mask.width) * size_t(g.mask.height), uint8_t(ch * 37));
        return g;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    static CFuzzGlyphs renderer;
    static CZuGlyphCache glyphs(renderer);
    glyphs.Trim();
    const int32_t width = int32_t(data[0]) - 16;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    (void)ZuTextCharacters(text);
    CZuPixelBuffer picture;
    picture.Resize(64, 40);
    CZuRasterPainter painter(picture, glyphs, {4, 4, 60, 36});
    painter.SetFont({-int32_t(data[0] % 20) - 1, "Arial"});
    painter.SetTextBackground((data[0] & 1) != 0, ZuMakeRGB(1, 2, 3));
    const uint32_t flags[] = {ZU_TEXT_CENTER | ZU_TEXT_WORDBREAK | ZU_TEXT_NOCLIP | ZU_TEXT_WORD_ELLIPSIS,
                              ZU_TEXT_CENTER | ZU_TEXT_WORDBREAK | ZU_TEXT_END_ELLIPSIS | ZU_TEXT_WORD_ELLIPSIS,
                              ZU_TEXT_RIGHT, ZU_TEXT_LEFT | ZU_TEXT_WORDBREAK};
    for (uint32_t f : flags) {
        std::string fitted;
        painter.DrawText(text, {-8, 2, -8 + width, 30}, f, false, &fitted);
        painter.DrawText(text, {10, -20, 10 + width, 50}, f, true);
    }
    painter.TextOut({-30, 20}, text);
    (void)painter.TextExtent(text);
    return 0;
}
