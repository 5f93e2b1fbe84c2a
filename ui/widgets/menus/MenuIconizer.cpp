#include "ui/widgets/menus/MenuIconizer.h"

#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/app/WinAppEx2.h"
#include "ui/widgets/images/ToolBarEx.h"
#include "ui/widgets/menus/MenuItemImage.h"
#include "ui/widgets/model/ViewRules.h"

#include <wx/artprov.h>
#include <wx/iconloc.h>
#include <wx/image.h>
#include <wx/mimetype.h>

CMenuIconizer::CMenuIconizer(wxSize iconSize) : m_sizeIcon{iconSize.x, iconSize.y} {}

CMenuIconizer::~CMenuIconizer() = default;

void CMenuIconizer::GetCommandImage(UINT id, int form, int* pImage, CImageListEx** ppList, UINT* pIconId,
                                    BOOL* pOwnCheckColumn, BOOL* pNoImage, BOOL* pStandsForSubmenu)
{
    *pImage = -1;
    *ppList = nullptr;
    *pIconId = 0;
    *pOwnCheckColumn = FALSE;
    *pNoImage = FALSE;
    if (pStandsForSubmenu) *pStandsForSubmenu = FALSE;
    if (id == 0) {
        *pNoImage = TRUE;
        return;
    }
    if (form != kZuImageNormal) return;
    for (CToolBarEx* toolbar : m_toolbars) {
        const int image = toolbar ? toolbar->GetCommandImage(id) : -1;
        if (image >= 0) {
            *pImage = image;
            *ppList = &toolbar->m_imagesNormal;
            return;
        }
    }
}

wxBitmap CMenuIconizer::GetItemBitmap(UINT id, int form)
{
    if (id == 0 || id == 0xFFFFFFFF) return wxBitmap();
    int image = -1;
    CImageListEx* list = nullptr;
    UINT iconId = 0;
    BOOL own = FALSE, none = FALSE;
    GetCommandImage(id, form, &image, &list, &iconId, &own, &none, nullptr);
    if (image >= 0 && list) return list->GetBitmap(image);
    if (iconId == 0) {
        if (form == kZuImageNormal) return wxBitmap();
        GetCommandImage(id, kZuImageNormal, &image, &list, &iconId, &own, &none, nullptr);
        if (iconId == 0 && (image < 0 || !list)) return wxBitmap();
    }
    const UINT key = ZuMenuImageKey(id, form);
    if (auto it = m_mapImageIndex.find(key); it != m_mapImageIndex.end()) return m_images.GetBitmap(it->second);
    if (m_images.m_sizeIcon.cx == 0) m_images.Create(m_sizeIcon.cx, m_sizeIcon.cy);
    int index = -1;
    if (iconId != 0 && image < 0) {
        if (form == kZuImageNormal)
            index = m_images.AddIconResource(iconId);
        else if (form == kZuImageDisabled)
            index = m_images.AddProcessedIconResource(iconId, 1);
        else
            index = m_images.AddHotIconResource(iconId);
    } else if (image >= 0 && list) {
        // An image of another size is shown as it is, in every form.
        if (CImageListEx::GetImageSize(list, image) != m_sizeIcon) return list->GetBitmap(image);
        index = form == kZuImageDisabled ? m_images.AddProcessedCopy(image, list, 1) : m_images.AddHotCopy(image, list);
    }
    if (index < 0) return wxBitmap();
    m_mapImageIndex[key] = index;
    return m_images.GetBitmap(index);
}

wxBitmap CMenuIconizer::ImageForSubMenu(wxMenu* subMenu)
{
    for (wxMenuItem* item : subMenu->GetMenuItems()) {
        if (item->IsSeparator() || item->IsSubMenu()) continue;
        int image = -1;
        CImageListEx* list = nullptr;
        UINT iconId = 0;
        BOOL own = FALSE, none = FALSE, stands = FALSE;
        GetCommandImage(ZuFromWxId(item->GetId()), kZuImageNormal, &image, &list, &iconId, &own, &none, &stands);
        if (stands && ((image >= 0 && list) || iconId != 0))
            return GetItemBitmap(ZuFromWxId(item->GetId()), kZuImageNormal);
    }
    return wxBitmap();
}

void CMenuIconizer::OnInitMenuPopup(wxMenu* menu, UINT, BOOL sysMenu)
{
    if (sysMenu || !menu || menu->GetMenuItemCount() == 0) return;
    std::vector<CMenuItemImageInfo> infos;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        CMenuItemImageInfo info;
        if (!item->IsSeparator() && !item->IsSubMenu() && item->GetId() != 0) {
            int image = -1;
            CImageListEx* list = nullptr;
            UINT iconId = 0;
            BOOL own = FALSE, none = FALSE;
            GetCommandImage(ZuFromWxId(item->GetId()), kZuImageNormal, &image, &list, &iconId, &own, &none, nullptr);
            info.noImage = none || (image < 0 && iconId == 0);
            info.ownCheckColumn = own;
        }
        infos.push_back(info);
    }
    const CMenuIconPlan plan = ZuPlanMenuIcons(infos);
    if (!plan.attachImages) return;
    m_bLastSharedCheckColumn = plan.sharedCheckColumn;
    for (size_t pos = 0; pos < menu->GetMenuItemCount(); ++pos) {
        wxMenuItem* item = menu->FindItemByPosition(pos);
        if (item->IsSeparator() || item->GetKind() != wxITEM_NORMAL) continue;
        wxBitmap bitmap;
        if (item->IsSubMenu())
            bitmap = ImageForSubMenu(item->GetSubMenu());
        else
            bitmap = GetItemBitmap(ZuFromWxId(item->GetId()), item->IsEnabled() ? kZuImageNormal : kZuImageDisabled);
        if (!bitmap.IsOk()) continue;
        // The toolkit shows a bitmap only on items that had one when they were added: an item
        // whose image changes is put back into its place with the new one.
        auto it = m_shown.find(item);
        if (it != m_shown.end() && it->second.IsSameAs(bitmap)) continue;
        menu->Remove(item);
        item->SetBitmap(bitmap);
        const bool enabled = item->IsEnabled();
        menu->Insert(pos, item);
        item->Enable(enabled);
        ZuShowMenuItemImageAlways(item);
        m_shown[item] = bitmap;
    }
}

CMenuIconizer* GetAppMenuIconizer()
{
    CWinAppEx2* app = ZuGetWinAppEx2();
    return app ? app->GetMenuIconizer() : nullptr;
}

namespace {
class CWxMenuItems : public IMenuItems
{
public:
    explicit CWxMenuItems(wxMenu* menu) : m_menu(menu) {}
    int GetCount() override { return int(m_menu->GetMenuItemCount()); }
    bool IsSeparator(int i) override { return m_menu->FindItemByPosition(size_t(i))->IsSeparator(); }
    bool HasSubMenu(int i) override { return m_menu->FindItemByPosition(size_t(i))->IsSubMenu(); }
    void CleanSubMenu(int i) override
    {
        CMenu::RemoveRedundantSeparators(m_menu->FindItemByPosition(size_t(i))->GetSubMenu());
    }
    void Delete(int i) override { m_menu->Destroy(m_menu->FindItemByPosition(size_t(i))); }

private:
    wxMenu* m_menu;
};
} // namespace

void CMenu::RemoveRedundantSeparators(wxMenu* menu)
{
    if (!menu) return;
    CWxMenuItems items(menu);
    ZuRemoveRedundantSeparators(items);
}

wxBitmap GetFileTypeIcon(const CString& extension, BOOL small)
{
    const int side = small ? 16 : 32;
    const char* ext = extension.GetString();
    if (*ext == '.') ++ext;
    if (ZuIsPlainFileExtension(ext) && wxTheMimeTypesManager) {
        std::unique_ptr<wxFileType> type(wxTheMimeTypesManager->GetFileTypeFromExtension(wxString::FromUTF8(ext)));
        wxIconLocation location;
        if (type && type->GetIcon(&location) && location.IsOk()) {
            wxImage image;
            if (image.LoadFile(location.GetFileName()) && image.IsOk()) {
                image.Rescale(side, side, wxIMAGE_QUALITY_HIGH);
                return wxBitmap(image, 32);
            }
        }
    }
    return wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_MENU, wxSize(side, side));
}
