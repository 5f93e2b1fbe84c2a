#include "ui/widgets/images/ToolBarEx.h"

#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/images/EnBitmap.h"

CToolBarEx::~CToolBarEx() = default;

BOOL CToolBarEx::CreateWithImages(wxWindow* parent, wxSize iconSize, int disabledStyle, long style, long ctrlStyle)
{
    m_nDisabledStyle = disabledStyle;
    if (!Create(parent, ZuToWxId(AFX_IDW_TOOLBAR), wxDefaultPosition, wxDefaultSize, style | ctrlStyle)) return FALSE;
    SetToolBitmapSize(iconSize);
    m_imagesNormal.Create(iconSize.x, iconSize.y);
    m_imagesHot.Create(iconSize.x, iconSize.y);
    m_imagesDisabled.Create(iconSize.x, iconSize.y);
    return TRUE;
}

void CToolBarEx::AddCommandIcon(UINT iconId, BOOL processDisabled)
{
    const int index = m_imagesNormal.AddIconResource(iconId);
    if (index < 0) return;
    m_imagesHot.AddHotCopy(index, &m_imagesNormal);
    if (processDisabled)
        m_imagesDisabled.AddProcessedCopy(index, &m_imagesNormal, m_nDisabledStyle);
    else
        m_imagesDisabled.Add(m_imagesNormal.GetBitmap(index));
}

int CToolBarEx::AddButton(UINT cmdId, UINT iconId, const CString& text, BOOL processDisabled, UINT style)
{
    AddCommandIcon(iconId, processDisabled);
    const int image = m_imagesNormal.GetImageCount() - 1;
    const wxBitmap normal = image >= 0 ? m_imagesNormal.GetBitmap(image) : wxBitmap();
    const wxBitmap disabled =
        image >= 0 && image < m_imagesDisabled.GetImageCount() ? m_imagesDisabled.GetBitmap(image) : wxBitmap();
    const wxString label = wxString::FromUTF8(text.GetString());
    const wxItemKind kind = (style & TBBS_CHECKBOX)   ? wxITEM_CHECK
                            : (style & TBBS_DROPDOWN) ? wxITEM_DROPDOWN
                                                      : wxITEM_NORMAL;
    AddTool(ZuToWxId(cmdId), label, normal, disabled, kind, label);
    m_mapCommandIcon[cmdId] = iconId;
    m_mapCommandImage[cmdId] = image;
    return ++m_nButtons;
}

int CToolBarEx::AddSeparatorButton()
{
    wxToolBar::AddSeparator();
    return ++m_nButtons;
}

void CToolBarEx::ApplyImageLists()
{
    if (m_imagesNormal.GetImageCount() > 0) {
        const SIZE image = CImageListEx::GetImageSize(&m_imagesNormal, 0);
        SetToolBitmapSize(wxSize(image.cx, image.cy));
    }
    Realize();
}

int CToolBarEx::GetCommandImage(UINT cmdId) const
{
    auto it = m_mapCommandImage.find(cmdId);
    return it == m_mapCommandImage.end() ? -1 : it->second;
}

UINT CToolBarEx::GetCommandIcon(UINT cmdId) const
{
    auto it = m_mapCommandIcon.find(cmdId);
    return it == m_mapCommandIcon.end() ? 0 : it->second;
}

void CToolBarEx::DoEnableTool(wxToolBarToolBase* tool, bool enable)
{
    wxToolBar::DoEnableTool(tool, enable);
    const int image = GetCommandImage(ZuFromWxId(tool->GetId()));
    if (image < 0 || image >= m_imagesDisabled.GetImageCount() || image >= m_imagesNormal.GetImageCount()) return;
    SetToolNormalBitmap(tool->GetId(), enable ? m_imagesNormal.GetBitmap(image) : m_imagesDisabled.GetBitmap(image));
}
