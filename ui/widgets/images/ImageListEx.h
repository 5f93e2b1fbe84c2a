// The image list of the program's trees, lists, toolbars and menus: icons by id at the list's
// size, with their disabled and hot forms made by the image processors.
#pragma once

#include "ui/widgets/model/Geometry.h"

#include <wx/imaglist.h>

class CImageListEx : public wxImageList
{
public:
    CImageListEx() = default;

    // Creates the list; on success the icon size becomes (cx, cy). flags and grow are kept for
    // the callers' sake: every list holds 32-bit images with a mask.
    BOOL Create(int cx, int cy, UINT flags = 0, int initial = 0, int grow = 1);
    // A 16 x 16 list; with addDisabledVariant each AddIconResource also adds the disabled form
    // (type 2) right behind its icon.
    BOOL CreateSmall(BOOL addDisabledVariant);

    // Appends icon id (and its disabled form when the list adds them); answers the icon's index.
    int AddIconResource(UINT id);
    // Appends a disabled form of the icon: type 0 faded, 1 embossed, 2 embossed on a 16 x 16
    // list, else faded. Answers its index, -1 on failure.
    int AddProcessedIcon(const wxBitmap& icon, int type);
    int AddProcessedIconResource(UINT id, int type);
    int AddHotIconResource(UINT id);
    // From image index of another list (this one when none).
    int AddProcessedCopy(int index, CImageListEx* from, int type);
    int AddHotCopy(int index, CImageListEx* from);
    // Image index becomes a copy of image fromIndex of from.
    BOOL ReplaceWithIcon(int index, wxImageList* from, int fromIndex);
    static SIZE GetImageSize(wxImageList* list, int index);
    // 0 for a list not created yet.
    int GetImageCount() const override;

    SIZE m_sizeIcon{0, 0};
    BOOL m_bAddDisabledVariant = FALSE;

private:
    int AddBitmap(const wxBitmap& bitmap);
};
