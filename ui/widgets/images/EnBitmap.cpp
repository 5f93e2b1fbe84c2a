#include "ui/widgets/images/EnBitmap.h"

#include "ui/widgets/model/IconRegistry.h"

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/mstream.h>
#include <wx/settings.h>

std::vector<DWORD> ZuBitmapToPixels(const wxBitmap& bitmap)
{
    if (!bitmap.IsOk() || bitmap.GetHeight() <= 0 || bitmap.GetWidth() <= 0) return {};
    wxImage image = bitmap.ConvertToImage();
    if (!image.IsOk()) return {};
    if (!image.HasAlpha()) image.InitAlpha();
    const int w = image.GetWidth(), h = image.GetHeight();
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.GetAlpha();
    std::vector<DWORD> pixels(size_t(w) * size_t(h));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = ZuMakePixel(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], alpha ? alpha[i] : 255);
    return pixels;
}

wxBitmap ZuPixelsToBitmap(const std::vector<DWORD>& pixels, SIZE size)
{
    if (size.cx <= 0 || size.cy <= 0 || pixels.size() < size_t(size.cx) * size_t(size.cy)) return wxBitmap();
    wxImage image(size.cx, size.cy, false);
    image.InitAlpha();
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    for (size_t i = 0; i < size_t(size.cx) * size_t(size.cy); ++i) {
        rgb[3 * i] = (unsigned char)ZuPixelRed(pixels[i]);
        rgb[3 * i + 1] = (unsigned char)ZuPixelGreen(pixels[i]);
        rgb[3 * i + 2] = (unsigned char)ZuPixelBlue(pixels[i]);
        alpha[i] = (unsigned char)ZuPixelFourth(pixels[i]);
    }
    return wxBitmap(image, 32);
}

std::vector<DWORD> CEnBitmap::ReadPixels32() const
{
    return ZuBitmapToPixels(*this);
}

BOOL CEnBitmap::ApplyProcessors(const std::vector<C32BitImageProcessor*>& processors, const RECT* area)
{
    if (!IsOk()) return FALSE;
    if (processors.empty()) return TRUE;
    std::vector<DWORD> pixels = ReadPixels32();
    if (pixels.empty()) return FALSE;
    SIZE size{GetWidth(), GetHeight()};
    if (!ZuApplyProcessorChain(processors, area, pixels, size, m_crBackground)) return FALSE;
    wxBitmap result = ZuPixelsToBitmap(pixels, size);
    if (!result.IsOk()) return FALSE;
    wxBitmap::operator=(result);
    return TRUE;
}

COLORREF ZuButtonFaceColour()
{
    const wxColour c = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    return ZuRGB(c.Red(), c.Green(), c.Blue());
}

wxBitmap LoadIconOfSize(UINT id, wxSize size)
{
    static const bool pngReady = [] {
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
        return true;
    }();
    (void)pngReady;
    const CIconPng* png = ZuFindIconPng(id, std::max(size.x, size.y));
    if (!png || size.x <= 0 || size.y <= 0) return wxBitmap();
    wxMemoryInputStream stream(png->data, png->length);
    wxImage image(stream, wxBITMAP_TYPE_PNG);
    if (!image.IsOk()) return wxBitmap();
    if (image.GetWidth() != size.x || image.GetHeight() != size.y) image.Rescale(size.x, size.y, wxIMAGE_QUALITY_HIGH);
    if (!image.HasAlpha()) image.InitAlpha();
    return wxBitmap(image, 32);
}

wxBitmap LoadBitmapResource(UINT id)
{
    // Any size: the smallest entry of the id, at the size it was drawn.
    const CIconPng* png = ZuFindIconPng(id, 0);
    if (!png) return wxBitmap();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(png->data, png->length);
    wxImage image(stream, wxBITMAP_TYPE_PNG);
    if (!image.IsOk()) return wxBitmap();
    return wxBitmap(image, 32);
}

wxBitmap CreateProcessedIcon(const wxBitmap& icon, const std::vector<C32BitImageProcessor*>& processors)
{
    CEnBitmap bitmap(icon);
    bitmap.m_crBackground = 0xFFFFFF;
    if (!bitmap.ApplyProcessors(processors)) return wxBitmap();
    return bitmap;
}

wxBitmap CreateHotIcon(const wxBitmap& icon)
{
    const CProcessorChain chain = CProcessorChain::Hot();
    return CreateProcessedIcon(icon, chain.Get());
}
