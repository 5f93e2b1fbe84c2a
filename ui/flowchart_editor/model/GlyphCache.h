// The texts of the raster painter: glyphs that a renderer draws once per font and character and
// that are kept, text widths summed from their advances (no kerning, as the sheet's texts were
// always measured), the lines a text breaks into at a width (kept too, since a sheet repaints
// the same texts again and again) and the bytes of a text read as characters. Toolkit-free: the
// window side renders the glyphs.
#pragma once

#include "ui/flowchart_editor/model/Painter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// How much of each pixel a figure covers: one byte a pixel (255 whole), rows of width bytes.
struct CZuCoverage
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bytes;
    uint8_t At(int32_t x, int32_t y) const { return bytes[size_t(y) * size_t(width) + size_t(x)]; }
};

// One character of a font: its advance in pixels (with fractions), and its picture drawn with
// the pen position at left pixels from the picture's left edge and the line's top at its top.
struct CZuGlyph
{
    double advance = 0;
    int32_t left = 0;
    CZuCoverage mask;
};

// Draws the characters of fonts (the window side: with the toolkit's own text drawing).
class IZuGlyphRenderer
{
public:
    virtual ~IZuGlyphRenderer() = default;
    // The height of a line of text in the font.
    virtual int32_t LineHeight(const ZuFont& font) = 0;
    virtual CZuGlyph RenderGlyph(const ZuFont& font, char32_t ch) = 0;
};

// The characters of a text's bytes: UTF-8 where the bytes are valid UTF-8, any other byte one
// character of Windows-1252.
std::u32string ZuTextCharacters(const std::string& bytes);
// Calls visit(character) for the characters of the text in order while it answers true (a text
// of ASCII bytes alone is not decoded).
template <class Visit> void ZuForEachCharacter(const std::string& text, Visit visit)
{
    bool ascii = true;
    for (char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        for (char c : text)
            if (!visit(char32_t(static_cast<unsigned char>(c)))) return;
        return;
    }
    for (char32_t ch : ZuTextCharacters(text))
        if (!visit(ch)) return;
}

// A text laid out in a width: its lines and their widths, and its height.
struct CZuTextLines
{
    std::vector<std::string> lines;
    std::vector<int32_t> widths;
    int32_t lineHeight = 0;
    int32_t Height() const { return int32_t(lines.size()) * lineHeight; }
};

class CZuGlyphCache
{
public:
    explicit CZuGlyphCache(IZuGlyphRenderer& renderer) : m_renderer(renderer) {}
    CZuGlyphCache(const CZuGlyphCache&) = delete;
    CZuGlyphCache& operator=(const CZuGlyphCache&) = delete;

    // The font's number in the cache (its glyphs are kept under it).
    int32_t FontId(const ZuFont& font);
    int32_t LineHeight(int32_t font);
    const CZuGlyph& Glyph(int32_t font, char32_t ch);
    // The width of a one-line text: its advances summed, rounded to a pixel.
    int32_t TextWidth(int32_t font, const std::string& text);
    // The lines of a text in a width by the painter's text flags (ZuLayoutLines), measured.
    const CZuTextLines& Layout(int32_t font, const std::string& text, int32_t width, uint32_t flags);

    // Forgets everything.
    void Clear();
    // Forgets everything when the cache holds more than its limits. References that the cache
    // answered stay valid until then: the painter's owner trims before a paint, never during one.
    void Trim();
    size_t LayoutCount() const { return m_layouts.size(); }
    size_t FontCount() const { return m_fonts.size(); }

    // More than this many fonts, laid out texts or glyph bytes empty the cache.
    static constexpr size_t kMaxFonts = 64;
    static constexpr size_t kMaxLayouts = 32768;
    static constexpr size_t kMaxGlyphBytes = 16u << 20;

private:
    struct CFont
    {
        ZuFont font;
        int32_t lineHeight = 0;
        std::unique_ptr<CZuGlyph> latin[256];
        std::unordered_map<char32_t, std::unique_ptr<CZuGlyph>> other;
    };
    IZuGlyphRenderer& m_renderer;
    std::vector<std::unique_ptr<CFont>> m_fonts;
    std::unordered_map<std::string, CZuTextLines> m_layouts;
    std::string m_key;
    size_t m_glyphBytes = 0;
};
