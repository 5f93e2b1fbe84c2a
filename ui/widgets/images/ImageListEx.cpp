#include "ui/widgets/images/ImageListEx.h"

#include "ui/widgets/images/EnBitmap.h"

#include <wx/settings.h>

BOOL CImageListEx::Create(int cx, int cy, UINT, int initial, int)
{
    if (!wxImageList::Create(cx, cy, true, initial)) return FALSE;
    m_sizeIcon = SIZE{cx, cy};
    return TRUE;
}

BOOL CImageListEx::CreateSmall(BOOL addDisabledVariant)
{
    m_bAddDisabledVariant = addDisabledVariant;
    return Create(16, 16, 0, 0, 1);
}

int CImageListEx::AddBitmap(const wxBitmap& bitmap)
{
    if (!bitmap.IsOk()) return -1;
    return Add(bitmap);
}

int CImageListEx::AddIconResource(UINT id)
{
    const wxBitmap icon = LoadIconOfSize(id, wxSize(m_sizeIcon.cx, m_sizeIcon.cy));
    const int index = AddBitmap(icon);
    if (index >= 0 && m_bAddDisabledVariant) AddProcessedIcon(icon, 2);
    return index;
}

int CImageListEx::AddProcessedIcon(const wxBitmap& icon, int type)
{
    if (!icon.IsOk()) return -1;
    const bool embossed = ZuIsEmbossedVariant(type, m_sizeIcon);
    const CProcessorChain chain = CProcessorChain::Disabled(embossed, ZuButtonFaceColour());
    const wxBitmap processed = CreateProcessedIcon(icon, chain.Get());
    if (!processed.IsOk()) return -1;
    if (!embossed) return AddBitmap(processed);
    const wxColour hi = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    const wxColour sh = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    const SIZE size{processed.GetWidth(), processed.GetHeight()};
    const std::vector<DWORD> drawn =
        ZuDrawDisabledEmbossed(ZuBitmapToPixels(processed), size, ZuRGB(hi.Red(), hi.Green(), hi.Blue()),
                               ZuRGB(sh.Red(), sh.Green(), sh.Blue()));
    return AddBitmap(ZuPixelsToBitmap(drawn, size));
}

int CImageListEx::AddProcessedIconResource(UINT id, int type)
{
    return AddProcessedIcon(LoadIconOfSize(id, wxSize(m_sizeIcon.cx, m_sizeIcon.cy)), type);
}

int CImageListEx::AddHotIconResource(UINT id)
{
    const wxBitmap icon = LoadIconOfSize(id, wxSize(m_sizeIcon.cx, m_sizeIcon.cy));
    if (!icon.IsOk()) return -1;
    return AddBitmap(CreateHotIcon(icon));
}

int CImageListEx::AddProcessedCopy(int index, CImageListEx* from, int type)
{
    CImageListEx* list = from ? from : this;
    if (index < 0 || index >= list->GetImageCount()) return -1;
    return AddProcessedIcon(list->GetBitmap(index), type);
}

int CImageListEx::AddHotCopy(int index, CImageListEx* from)
{
    CImageListEx* list = from ? from : this;
    if (index < 0 || index >= list->GetImageCount()) return -1;
    return AddBitmap(CreateHotIcon(list->GetBitmap(index)));
}

BOOL CImageListEx::ReplaceWithIcon(int index, wxImageList* from, int fromIndex)
{
    if (!from || fromIndex < 0 || fromIndex >= from->GetImageCount() || index < 0 || index >= GetImageCount())
        return FALSE;
    return Replace(index, from->GetBitmap(fromIndex)) ? TRUE : FALSE;
}

SIZE CImageListEx::GetImageSize(wxImageList* list, int index)
{
    int w = 0, h = 0;
    if (list && index >= 0 && index < list->GetImageCount()) list->GetSize(index, w, h);
    return SIZE{w, h};
}

int CImageListEx::GetImageCount() const
{
    return m_sizeIcon.cx == 0 ? 0 : wxImageList::GetImageCount();
}
