// The glyphs of the sheet view's raster painting, drawn once per font and character with the
// toolkit's own text drawing, and the glyph cache that all sheet views share.
#pragma once

#include "ui/flowchart_editor/model/GlyphCache.h"

class CZuWxGlyphRenderer : public IZuGlyphRenderer
{
public:
    int32_t LineHeight(const ZuFont& font) override;
    CZuGlyph RenderGlyph(const ZuFont& font, char32_t ch) override;
};

CZuGlyphCache& ZuSheetGlyphs();
