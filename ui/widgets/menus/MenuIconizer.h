// Icons in menus: the image of each command (from the toolbars the iconizer knows, or an icon by
// id that a derived iconizer names) in its normal, disabled and hot forms, made once and cached,
// set on the items of a menu as it opens.
#pragma once

#include "platform/String.h"
#include "ui/widgets/images/ImageListEx.h"
#include "ui/widgets/model/MenuRules.h"

#include <wx/bitmap.h>
#include <wx/menu.h>

#include <unordered_map>
#include <vector>

class CToolBarEx;

class CMenuIconizer
{
public:
    explicit CMenuIconizer(wxSize iconSize);
    virtual ~CMenuIconizer();

    // Where the image of command id in the given form comes from: *pImage and *ppList an image
    // of a list (-1 and none when there is none), *pIconId an icon id to load instead (0 when
    // none), *pOwnCheckColumn the item keeps its check mark apart from its image, *pNoImage the
    // item has no image at all, *pStandsForSubmenu the image also stands for the sub-menu that
    // holds the command (pStandsForSubmenu may be none). The base looks through the toolbars for
    // form 0 only.
    virtual void GetCommandImage(UINT id, int form, int* pImage, CImageListEx** ppList, UINT* pIconId,
                                 BOOL* pOwnCheckColumn, BOOL* pNoImage, BOOL* pStandsForSubmenu);

    // Prepares a menu that opens: when some item has an image, every command item gets its image
    // in the form of its state; a system menu or a menu without images is left alone.
    void OnInitMenuPopup(wxMenu* menu, UINT index, BOOL sysMenu);
    // The image of a command in a form (kZuImageNormal, kZuImageDisabled, kZuImageHot); an
    // invalid bitmap when it has none.
    wxBitmap GetItemBitmap(UINT id, int form);

    int m_nRightGap = 3;
    SIZE m_sizeIcon;
    // Toolbars searched in order for a command's image; filled by the owner, not owned.
    std::vector<CToolBarEx*> m_toolbars;
    CImageListEx m_images;
    std::unordered_map<UINT, int> m_mapImageIndex;
    // Whether the last menu prepared shares one column between check marks and images.
    bool m_bLastSharedCheckColumn = false;

private:
    wxBitmap ImageForSubMenu(wxMenu* subMenu);

    // The image each item shows now.
    std::unordered_map<wxMenuItem*, wxBitmap> m_shown;
};

// The running application's iconizer, none when there is none.
CMenuIconizer* GetAppMenuIconizer();

// A menu with the removal of redundant separators.
class CMenu : public wxMenu
{
public:
    using wxMenu::wxMenu;
    // Removes separators that start or end a menu or follow another one, in sub-menus too.
    void RemoveRedundantSeparators() { RemoveRedundantSeparators(this); }
    static void RemoveRedundantSeparators(wxMenu* menu);
};

// The desktop's icon (16 x 16 when small, else 32 x 32) for files with the extension ("."
// included); a generic file icon when the extension is not a plain word or has no icon. No file
// is created.
wxBitmap GetFileTypeIcon(const CString& extension, BOOL small);
