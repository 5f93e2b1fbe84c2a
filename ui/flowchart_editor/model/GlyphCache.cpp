#include "ui/flowchart_editor/model/GlyphCache.h"

#include "ui/flowchart_editor/model/TextLayout.h"

#include <cmath>
#include <cstring>

namespace {

// The characters of Windows-1252 at 0x80..0x9F (0 where the code page leaves a byte unused).
const char32_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t Cp1252(uint8_t b)
{
    if (b >= 0x80 && b < 0xA0) return kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : char32_t(b);
    return char32_t(b);
}

// The length of the valid UTF-8 sequence at s[i] (0 when it is not one) and its character.
size_t Utf8At(const std::string& s, size_t i, char32_t& ch)
{
    const uint8_t b = uint8_t(s[i]);
    size_t n = 0;
    char32_t c = 0;
    if (b < 0x80) {
        ch = b;
        return 1;
    }
    if ((b & 0xE0) == 0xC0) {
        n = 2;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4;
        c = b & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        const uint8_t t = uint8_t(s[i + k]);
        if ((t & 0xC0) != 0x80) return 0;
        c = (c << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values past the last character are not UTF-8.
    static const char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    ch = c;
    return n;
}

void PutInt(std::string& key, int32_t v)
{
    char b[4];
    std::memcpy(b, &v, 4);
    key.append(b, 4);
}

} // namespace

std::u32string ZuTextCharacters(const std::string& bytes)
{
    std::u32string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        char32_t ch = 0;
        const size_t n = Utf8At(bytes, i, ch);
        if (n == 0) {
            out.push_back(Cp1252(uint8_t(bytes[i])));
            ++i;
        } else {
            out.push_back(ch);
            i += n;
        }
    }
    return out;
}

int32_t CZuGlyphCache::FontId(const ZuFont& font)
{
    for (size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i]->font == font) return int32_t(i);
    auto f = std::make_unique<CFont>();
    f->font = font;
    f->lineHeight = m_renderer.LineHeight(font);
    m_fonts.push_back(std::move(f));
    return int32_t(m_fonts.size() - 1);
}

int32_t CZuGlyphCache::LineHeight(int32_t font)
{
    return m_fonts[size_t(font)]->lineHeight;
}

const CZuGlyph& CZuGlyphCache::Glyph(int32_t font, char32_t ch)
{
    CFont& f = *m_fonts[size_t(font)];
    std::unique_ptr<CZuGlyph>* slot = nullptr;
    if (ch < 256) {
        slot = &f.latin[ch];
    } else {
        slot = &f.other[ch];
    }
    if (!*slot) {
        *slot = std::make_unique<CZuGlyph>(m_renderer.RenderGlyph(f.font, ch));
        m_glyphBytes += (*slot)->mask.bytes.size() + sizeof(CZuGlyph);
    }
    return **slot;
}

int32_t CZuGlyphCache::TextWidth(int32_t font, const std::string& text)
{
    double w = 0;
    ZuForEachCharacter(text, [&](char32_t ch) {
        w += Glyph(font, ch).advance;
        return true;
    });
    return int32_t(std::lround(w));
}

const CZuTextLines& CZuGlyphCache::Layout(int32_t font, const std::string& text, int32_t width, uint32_t flags)
{
    m_key.clear();
    PutInt(m_key, font);
    PutInt(m_key, (flags & ZU_TEXT_WORDBREAK) ? width : 0);
    PutInt(m_key, int32_t(flags & (ZU_TEXT_WORDBREAK | ZU_TEXT_WORD_ELLIPSIS)));
    m_key += text;
    if (auto it = m_layouts.find(m_key); it != m_layouts.end()) return it->second;
    CZuTextLines lay;
    const auto measure = [this, font](const std::string& s) { return TextWidth(font, s); };
    lay.lines = ZuLayoutLines(text, width, flags, measure);
    lay.widths.reserve(lay.lines.size());
    for (const std::string& line : lay.lines)
        lay.widths.push_back(TextWidth(font, line));
    lay.lineHeight = LineHeight(font);
    return m_layouts.emplace(m_key, std::move(lay)).first->second;
}

void CZuGlyphCache::Clear()
{
    m_fonts.clear();
    m_layouts.clear();
    m_glyphBytes = 0;
}

void CZuGlyphCache::Trim()
{
    if (m_fonts.size() > kMaxFonts || m_layouts.size() > kMaxLayouts || m_glyphBytes > kMaxGlyphBytes) Clear();
}
