#include "ui/widgets/model/ImageProcessors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CHlsColor::CHlsColor(BYTE red, BYTE green, BYTE blue) : m_red(red), m_green(green), m_blue(blue) {}

float CHlsColor::GetHue()
{
    ToHls();
    return m_hue;
}

float CHlsColor::GetLightness()
{
    ToHls();
    return m_lightness;
}

float CHlsColor::GetSaturation()
{
    ToHls();
    return m_saturation;
}

void CHlsColor::SetLightness(float lightness)
{
    ToHls();
    m_lightness = lightness;
    m_rgbValid = false;
}

BYTE CHlsColor::GetRed()
{
    ToRgb();
    return m_red;
}

BYTE CHlsColor::GetGreen()
{
    ToRgb();
    return m_green;
}

BYTE CHlsColor::GetBlue()
{
    ToRgb();
    return m_blue;
}

void CHlsColor::ToHls()
{
    if (m_hlsValid) return;
    m_hlsValid = true;
    const int mn = std::min({int(m_red), int(m_green), int(m_blue)});
    const int mx = std::max({int(m_red), int(m_green), int(m_blue)});
    m_lightness = float(mn + mx) / 510.0f;
    if (mx == mn) {
        m_hue = 0;
        m_saturation = 0;
        return;
    }
    const float delta = float(mx - mn);
    m_saturation = m_lightness <= 0.5f ? delta / float(mn + mx) : delta / float(510 - (mn + mx));
    const float rc = float(mx - m_red) / delta;
    const float gc = float(mx - m_green) / delta;
    const float bc = float(mx - m_blue) / delta;
    // A later test wins on ties.
    if (m_red == mx) m_hue = (bc + 6.0f - gc) * 60.0f;
    if (m_green == mx) m_hue = (rc + 2.0f - bc) * 60.0f;
    if (m_blue == mx) m_hue = (gc + 4.0f - rc) * 60.0f;
    if (m_hue > 360.0f) m_hue -= 360.0f;
}

namespace {
BYTE HueToChannel(float m1, float m2, float h)
{
    if (h > 360.0f) h -= 360.0f;
    if (h < 0.0f) h += 360.0f;
    float v;
    if (h < 60.0f)
        v = m1 + (m2 - m1) * h / 60.0f;
    else if (h < 180.0f)
        v = m2;
    else if (h < 240.0f)
        v = m1 + (m2 - m1) * (240.0f - h) / 60.0f;
    else
        v = m1;
    return BYTE(std::clamp(int(v * 255.0f), 0, 255));
}
} // namespace

void CHlsColor::ToRgb()
{
    if (m_rgbValid) return;
    m_rgbValid = true;
    if (std::fabs(m_saturation) < 1e-9f) {
        m_red = m_green = m_blue = BYTE(std::clamp(int(m_lightness * 255.0f), 0, 255));
        return;
    }
    const float m2 = m_lightness <= 0.5f ? m_lightness + m_lightness * m_saturation
                                         : m_lightness + m_saturation - m_lightness * m_saturation;
    const float m1 = 2.0f * m_lightness - m2;
    m_red = HueToChannel(m1, m2, m_hue + 120.0f);
    m_green = HueToChannel(m1, m2, m_hue);
    m_blue = HueToChannel(m1, m2, m_hue - 120.0f);
}

SIZE C32BitImageProcessor::GetOutputSize(SIZE input) const
{
    return input;
}

BOOL C32BitImageProcessor::TransformPixels(const DWORD* src, const RECT*, SIZE, DWORD* dst, SIZE dstSize)
{
    if (dstSize.cx > 0 && dstSize.cy > 0)
        std::memcpy(dst, src, size_t(dstSize.cx) * size_t(dstSize.cy) * sizeof(DWORD));
    return TRUE;
}

bool C32BitImageProcessor::Passes(DWORD pixel, int x, int y, const RECT* area) const
{
    if (m_bKeepColour && int(ZuPixelRed(pixel)) == m_nKeepR && int(ZuPixelGreen(pixel)) == m_nKeepG &&
        int(ZuPixelBlue(pixel)) == m_nKeepB)
        return true;
    return area && !area->Contains(x, y);
}

template <class Fn>
BOOL C32BitImageProcessor::Walk(const DWORD* src, const RECT* area, SIZE srcSize, DWORD* dst, SIZE dstSize,
                                Fn transform) const
{
    const int w = std::min(srcSize.cx, dstSize.cx);
    const int h = std::min(srcSize.cy, dstSize.cy);
    for (int y = 0; y < h; ++y) {
        const DWORD* in = src + size_t(y) * size_t(srcSize.cx);
        DWORD* out = dst + size_t(y) * size_t(dstSize.cx);
        for (int x = 0; x < w; ++x) {
            const DWORD p = in[x];
            if (Passes(p, x, y, area)) {
                out[x] = p;
                continue;
            }
            int r = int(ZuPixelRed(p)), g = int(ZuPixelGreen(p)), b = int(ZuPixelBlue(p));
            if (!transform(r, g, b)) {
                out[x] = p;
                continue;
            }
            out[x] = ZuMakePixel(DWORD(r), DWORD(g), DWORD(b), ZuPixelFourth(p));
        }
    }
    return TRUE;
}

BOOL CImageGrayer::TransformPixels(const DWORD* src, const RECT* area, SIZE srcSize, DWORD* dst, SIZE dstSize)
{
    return Walk(src, area, srcSize, dst, dstSize, [](int& r, int& g, int& b) {
        const int gray = (3 * r + 6 * g + b) / 10;
        r = g = b = gray;
        return true;
    });
}

BOOL CImageHigh::TransformPixels(const DWORD* src, const RECT* area, SIZE srcSize, DWORD* dst, SIZE dstSize)
{
    const float delta = m_fLightnessDelta;
    return Walk(src, area, srcSize, dst, dstSize, [delta](int& r, int& g, int& b) {
        CHlsColor colour{BYTE(r), BYTE(g), BYTE(b)};
        const float l = colour.GetLightness();
        if (delta > 0 && l < 1.0f)
            colour.SetLightness(std::min(l + delta, 1.0f));
        else if (delta < 0 && l > 0.0f)
            colour.SetLightness(std::max(l + delta, 0.0f));
        else
            return false;
        r = colour.GetRed();
        g = colour.GetGreen();
        b = colour.GetBlue();
        return true;
    });
}

CImageContrast::CImageContrast(double factor, COLORREF reference, int mode)
    : m_dFactor(factor), m_nRefR(ZuGetRValue(reference)), m_nRefG(ZuGetGValue(reference)),
      m_nRefB(ZuGetBValue(reference)), m_nMode(mode)
{
}

namespace {
int ContrastChannel(int c, int r, double factor, int mode)
{
    double d = double(c - r);
    if (mode == 0)
        d *= factor;
    else if (mode == 1) {
        const double m = double(std::max(r, 255 - r));
        const double l = std::fabs(d) / m;
        const double sign = d < 0 ? -1.0 : (d > 0 ? 1.0 : 0.0);
        d = sign * m * factor * l * (2.0 - l);
    }
    const double v = std::trunc(double(r) + d);
    return int(std::clamp(v, 0.0, 255.0));
}
} // namespace

BOOL CImageContrast::TransformPixels(const DWORD* src, const RECT* area, SIZE srcSize, DWORD* dst, SIZE dstSize)
{
    return Walk(src, area, srcSize, dst, dstSize, [this](int& r, int& g, int& b) {
        r = ContrastChannel(r, m_nRefR, m_dFactor, m_nMode);
        g = ContrastChannel(g, m_nRefG, m_dFactor, m_nMode);
        b = ContrastChannel(b, m_nRefB, m_dFactor, m_nMode);
        return true;
    });
}

BOOL FillPixels(DWORD* pixels, SIZE size, COLORREF colour)
{
    if (!pixels) return FALSE;
    if (size.cx <= 0 || size.cy <= 0) return TRUE;
    const size_t w = size_t(size.cx);
    const size_t total = w * size_t(size.cy);
    if (colour == 0x00FFFFFF || colour == 0xFFFFFFFF) {
        std::memset(pixels, 0xFF, total * sizeof(DWORD));
        return TRUE;
    }
    if (colour == 0) {
        std::memset(pixels, 0, total * sizeof(DWORD));
        return TRUE;
    }
    pixels[0] = ZuMakePixel(DWORD(ZuGetRValue(colour)), DWORD(ZuGetGValue(colour)), DWORD(ZuGetBValue(colour)), 0);
    // The first pixel across the first row, then the first row across the rows, in doubling
    // blocks.
    for (size_t done = 1; done < w;) {
        const size_t n = std::min(done, w - done);
        std::memcpy(pixels + done, pixels, n * sizeof(DWORD));
        done += n;
    }
    for (size_t done = w; done < total;) {
        const size_t n = std::min(done, total - done);
        std::memcpy(pixels + done, pixels, n * sizeof(DWORD));
        done += n;
    }
    return TRUE;
}

BOOL ZuApplyProcessorChain(const std::vector<C32BitImageProcessor*>& processors, const RECT* area,
                           std::vector<DWORD>& pixels, SIZE& size, COLORREF background)
{
    if (processors.empty()) return TRUE;
    if (size.cx <= 0 || size.cy <= 0 || pixels.size() < size_t(size.cx) * size_t(size.cy)) return FALSE;
    SIZE largest = size;
    SIZE s = size;
    for (C32BitImageProcessor* p : processors) {
        s = p->GetOutputSize(s);
        largest.cx = std::max(largest.cx, s.cx);
        largest.cy = std::max(largest.cy, s.cy);
    }
    const auto count = [](SIZE z) { return size_t(std::max(z.cx, 0)) * size_t(std::max(z.cy, 0)); };
    std::vector<DWORD> source(pixels.begin(), pixels.begin() + count(size));
    SIZE sourceSize = size;
    std::vector<DWORD> dest(count(largest), 0);
    FillPixels(dest.data(), largest, background);
    const bool wholeInput = !area || *area == RECT{};
    SIZE input = size;
    SIZE output = size;
    for (size_t i = 0; i < processors.size(); ++i) {
        if (i > 0) {
            if (output.cx > sourceSize.cx || output.cy > sourceSize.cy) {
                source.assign(count(output), 0);
                sourceSize = output;
            }
            std::copy(dest.begin(), dest.begin() + count(output), source.begin());
            FillPixels(dest.data(), largest, background);
            input = output;
        }
        output = processors[i]->GetOutputSize(input);
        const RECT whole{0, 0, input.cx, input.cy};
        if (!processors[i]->TransformPixels(source.data(), wholeInput ? &whole : area, input, dest.data(), output))
            return FALSE;
    }
    dest.resize(count(output));
    pixels = std::move(dest);
    size = output;
    return TRUE;
}

std::vector<DWORD> ZuDrawDisabledEmbossed(const std::vector<DWORD>& pixels, SIZE size, COLORREF highlight,
                                          COLORREF shadow)
{
    const size_t n = size_t(std::max(size.cx, 0)) * size_t(std::max(size.cy, 0));
    std::vector<DWORD> out(n, 0);
    if (pixels.size() < n) return out;
    const auto ink = [&](int x, int y) {
        const DWORD p = pixels[size_t(y) * size_t(size.cx) + size_t(x)];
        const int gray = int(3 * ZuPixelRed(p) + 6 * ZuPixelGreen(p) + ZuPixelBlue(p)) / 10;
        return ZuPixelFourth(p) >= 128 && gray < 128;
    };
    const auto put = [&](int x, int y, COLORREF c) {
        if (x < size.cx && y < size.cy)
            out[size_t(y) * size_t(size.cx) + size_t(x)] =
                ZuMakePixel(DWORD(ZuGetRValue(c)), DWORD(ZuGetGValue(c)), DWORD(ZuGetBValue(c)), 255);
    };
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            if (ink(x, y)) put(x + 1, y + 1, highlight);
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            if (ink(x, y)) put(x, y, shadow);
    return out;
}

bool ZuIsEmbossedVariant(int type, SIZE iconSize)
{
    return type == 1 || (type == 2 && iconSize.cx == 16 && iconSize.cy == 16);
}

CProcessorChain CProcessorChain::Hot()
{
    CProcessorChain chain;
    chain.m_owned.push_back(std::make_unique<CImageHigh>(0.04f));
    // One processor, listed twice.
    chain.m_chain = {chain.m_owned[0].get(), chain.m_owned[0].get()};
    return chain;
}

CProcessorChain CProcessorChain::Disabled(bool embossed, COLORREF buttonFace)
{
    CProcessorChain chain;
    chain.m_owned.push_back(std::make_unique<CImageGrayer>());
    if (embossed) {
        chain.m_owned.push_back(std::make_unique<CImageHigh>(-0.2f));
        chain.m_owned.push_back(std::make_unique<CImageContrast>(20.0, 0x808080, 0));
    } else {
        chain.m_owned.push_back(std::make_unique<CImageHigh>(0.2f));
        chain.m_owned.push_back(std::make_unique<CImageContrast>(double(0.7f), buttonFace, 0));
    }
    for (auto& p : chain.m_owned)
        chain.m_chain.push_back(p.get());
    return chain;
}
