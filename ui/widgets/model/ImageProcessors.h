// The pixel processors that make the disabled and highlighted forms of icons, the colour form
// they compute in (hue, lightness, saturation), the fill of pixel buffers and the application of
// a chain of processors to a buffer.
//
// Pixels are 32-bit values whose bytes are blue, green, red and a fourth byte (alpha) that every
// processor copies through unchanged; rows run from the top, width x height pixels without
// padding. As a DWORD: blue | green << 8 | red << 16 | fourth << 24.
#pragma once

#include "ui/widgets/model/Geometry.h"

#include <memory>
#include <vector>

constexpr DWORD ZuPixelBlue(DWORD p)
{
    return p & 0xFF;
}
constexpr DWORD ZuPixelGreen(DWORD p)
{
    return (p >> 8) & 0xFF;
}
constexpr DWORD ZuPixelRed(DWORD p)
{
    return (p >> 16) & 0xFF;
}
constexpr DWORD ZuPixelFourth(DWORD p)
{
    return p >> 24;
}
constexpr DWORD ZuMakePixel(DWORD r, DWORD g, DWORD b, DWORD fourth)
{
    return (b & 0xFF) | ((g & 0xFF) << 8) | ((r & 0xFF) << 16) | ((fourth & 0xFF) << 24);
}

// A colour held as red, green and blue and as hue (degrees), lightness and saturation (0..1);
// each form is computed from the other on demand, in single precision.
class CHlsColor
{
public:
    CHlsColor(BYTE red, BYTE green, BYTE blue);

    float GetHue();
    float GetLightness();
    float GetSaturation();
    // Setting the lightness makes the red, green and blue form stale.
    void SetLightness(float lightness);
    BYTE GetRed();
    BYTE GetGreen();
    BYTE GetBlue();

private:
    void ToHls();
    void ToRgb();

    BYTE m_red, m_green, m_blue;
    float m_hue = 0, m_saturation = 0, m_lightness = 0;
    bool m_rgbValid = true;
    bool m_hlsValid = false;
};

// The base of the processors: copies its input. A pixel of the keep colour (when keeping is on)
// or outside the area passes every processor unchanged.
class C32BitImageProcessor
{
public:
    C32BitImageProcessor() = default;
    virtual ~C32BitImageProcessor() = default;

    // The size of the output for an input of the given size.
    virtual SIZE GetOutputSize(SIZE input) const;
    // Writes dst from src; the base copies dstSize.cx x dstSize.cy pixels.
    virtual BOOL TransformPixels(const DWORD* src, const RECT* area, SIZE srcSize, DWORD* dst, SIZE dstSize);

    BOOL m_bKeepColour = TRUE;
    int m_nKeepR = 0;
    int m_nKeepG = 0;
    int m_nKeepB = 0;

protected:
    // Walks every source pixel: those that pass go to dst unchanged, the others through
    // Transform (which sees red, green and blue; the fourth byte is copied).
    template <class Fn>
    BOOL Walk(const DWORD* src, const RECT* area, SIZE srcSize, DWORD* dst, SIZE dstSize, Fn transform) const;
    bool Passes(DWORD pixel, int x, int y, const RECT* area) const;
};

// Gray = (3 x red + 6 x green + blue) / 10.
class CImageGrayer : public C32BitImageProcessor
{
public:
    BOOL TransformPixels(const DWORD* src, const RECT* area, SIZE srcSize, DWORD* dst, SIZE dstSize) override;
};

// Moves the lightness by a delta (-1..1), clamped at 0 and 1.
class CImageHigh : public C32BitImageProcessor
{
public:
    explicit CImageHigh(float delta = 0) : m_fLightnessDelta(delta) {}
    BOOL TransformPixels(const DWORD* src, const RECT* area, SIZE srcSize, DWORD* dst, SIZE dstSize) override;

    float m_fLightnessDelta;
};

// Scales each channel's distance from a reference colour: mode 0 linearly, mode 1 on a curve
// that keeps small distances nearly as they are; any other mode leaves pixels unchanged.
class CImageContrast : public C32BitImageProcessor
{
public:
    CImageContrast(double factor, COLORREF reference, int mode);
    BOOL TransformPixels(const DWORD* src, const RECT* area, SIZE srcSize, DWORD* dst, SIZE dstSize) override;

    double m_dFactor;
    int m_nRefR, m_nRefG, m_nRefB;
    int m_nMode;
};

// Fills width x height pixels with a colour: white (0x00FFFFFF) and -1 set every byte to 0xFF,
// 0 every byte to 0, any other colour the pixel (blue, green, red, 0). FALSE without a buffer.
BOOL FillPixels(DWORD* pixels, SIZE size, COLORREF colour);

// Runs a chain of processors over a buffer (the pixel work of CEnBitmap::ApplyProcessors): on
// success pixels and size hold the last output. An empty chain answers TRUE at once; the chain
// stops at the first processor that answers FALSE, leaving the buffer unchanged. An all-zero or
// missing area means the whole input. Output pixels that no processor writes have the background
// colour.
BOOL ZuApplyProcessorChain(const std::vector<C32BitImageProcessor*>& processors, const RECT* area,
                           std::vector<DWORD>& pixels, SIZE& size, COLORREF background);

// The system's disabled drawing of an icon, on a transparent background: every dark opaque pixel
// (gray below 128, alpha at least 128) is drawn in the highlight colour one pixel down and right,
// then in the shadow colour at its place; all other pixels are left transparent.
std::vector<DWORD> ZuDrawDisabledEmbossed(const std::vector<DWORD>& pixels, SIZE size, COLORREF highlight,
                                          COLORREF shadow);

// The chains of the icon forms: the hot form brightens twice by 0.04; a disabled form is
// embossed for type 1, and for type 2 on a 16 x 16 icon, else faded.
bool ZuIsEmbossedVariant(int type, SIZE iconSize);

class CProcessorChain
{
public:
    static CProcessorChain Hot();
    // buttonFace is the colour of the faded form's contrast reference.
    static CProcessorChain Disabled(bool embossed, COLORREF buttonFace);

    CProcessorChain(CProcessorChain&&) = default;
    CProcessorChain& operator=(CProcessorChain&&) = default;
    const std::vector<C32BitImageProcessor*>& Get() const { return m_chain; }

private:
    CProcessorChain() = default;
    std::vector<std::unique_ptr<C32BitImageProcessor>> m_owned;
    std::vector<C32BitImageProcessor*> m_chain;
};
