#include "ui/widgets/images/ToolBarEx.h"

#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/images/EnBitmap.h"

#include <dlfcn.h>

namespace {

// The GTK entry points of the item geometry, looked up in the toolkit the process already has
// loaded (the program compiles against no GTK headers of its own).
struct CGtkToolbarEntries
{
    using BinChildFn = void* (*)(void* bin);
    using NthItemFn = void* (*)(void* toolbar, int n);
    using TranslateFn = int (*)(void* from, void* to, int x, int y, int* outX, int* outY);
    using ExtentFn = int (*)(void* widget);
    BinChildFn binChild = nullptr;
    NthItemFn nthItem = nullptr;
    TranslateFn translate = nullptr;
    ExtentFn width = nullptr;
    ExtentFn height = nullptr;
    bool Complete() const { return binChild && nthItem && translate && width && height; }
};

const CGtkToolbarEntries& GtkToolbarEntries()
{
    static const CGtkToolbarEntries entries = [] {
        CGtkToolbarEntries e;
#ifdef __WXGTK__
        e.binChild = reinterpret_cast<CGtkToolbarEntries::BinChildFn>(dlsym(RTLD_DEFAULT, "gtk_bin_get_child"));
        e.nthItem = reinterpret_cast<CGtkToolbarEntries::NthItemFn>(dlsym(RTLD_DEFAULT, "gtk_toolbar_get_nth_item"));
        e.translate =
            reinterpret_cast<CGtkToolbarEntries::TranslateFn>(dlsym(RTLD_DEFAULT, "gtk_widget_translate_coordinates"));
        e.width = reinterpret_cast<CGtkToolbarEntries::ExtentFn>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_width"));
        e.height =
            reinterpret_cast<CGtkToolbarEntries::ExtentFn>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_height"));
#endif
        return e;
    }();
    return entries;
}

} // namespace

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

wxRect CToolBarEx::GetItemRect(int index) const
{
    if (index < 0 || size_t(index) >= GetToolsCount()) return wxRect();
    const CGtkToolbarEntries& gtk = GtkToolbarEntries();
    // The toolkit's window holds its toolbar widget, whose items stand in the toolbar's order.
    void* outer = GetHandle();
    if (!gtk.Complete() || !outer) return wxRect();
    void* toolbar = gtk.binChild(outer);
    void* item = toolbar ? gtk.nthItem(toolbar, index) : nullptr;
    int x = 0, y = 0;
    if (!item || !gtk.translate(item, outer, 0, 0, &x, &y)) return wxRect();
    return wxRect(x, y, gtk.width(item), gtk.height(item));
}
