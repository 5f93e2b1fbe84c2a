// The toolbar that keeps a normal, a hot and a disabled image list made from icons by id; the
// disabled images are made by the image processors. The toolkit shows the normal and disabled
// images; the hot list serves the menu iconizer.
#pragma once

#include "platform/String.h"
#include "ui/widgets/images/ImageListEx.h"

#include <wx/toolbar.h>

#include <unordered_map>

// The toolbar's window id.
constexpr int AFX_IDW_TOOLBAR = 0xE800;

// Button styles.
constexpr UINT TBBS_BUTTON = 0x00;
constexpr UINT TBBS_CHECKBOX = 0x02;
// A button with a drop-down arrow beside it.
constexpr UINT TBBS_DROPDOWN = 0x08;

class CToolBarEx : public wxToolBar
{
public:
    CToolBarEx() = default;
    ~CToolBarEx() override;

    // Creates the toolbar (window id AFX_IDW_TOOLBAR) and its three image lists of iconSize;
    // disabledStyle is the disabled-variant type of buttons that ask for a processed image.
    BOOL CreateWithImages(wxWindow* parent, wxSize iconSize, int disabledStyle,
                          long style = wxTB_HORIZONTAL | wxTB_FLAT, long ctrlStyle = 0);
    // Appends the icon to the normal list, its hot form to the hot list, and to the disabled list
    // its processed form (processDisabled) or the plain icon.
    void AddCommandIcon(UINT iconId, BOOL processDisabled);
    // Appends a button for a command with the icon's images; answers the new button count.
    int AddButton(UINT cmdId, UINT iconId, const CString& text, BOOL processDisabled, UINT style = TBBS_BUTTON);
    // Appends a separator; answers the new button count. (The toolkit's own AddSeparator,
    // which answers the tool, stays as it is.)
    int AddSeparatorButton();
    // Finishes the toolbar: the image size is that of the first normal image.
    void ApplyImageLists();

    // The image index (in the three lists) of a command's button, -1 when there is none.
    int GetCommandImage(UINT cmdId) const;
    // The icon id of a command's button, 0 when there is none.
    UINT GetCommandIcon(UINT cmdId) const;
    int GetButtonCount() const { return m_nButtons; }
    // The rectangle of the item at that position (buttons and separators counted) in the
    // toolbar's client coordinates, as the toolkit laid it out; empty when it has no place yet.
    // Its buttons are wider than their images (the theme's padding), and a drop-down button
    // holds its arrow too.
    wxRect GetItemRect(int index) const;

    CImageListEx m_imagesNormal;
    CImageListEx m_imagesHot;
    CImageListEx m_imagesDisabled;
    int m_nDisabledStyle = 0;
    std::unordered_map<UINT, UINT> m_mapCommandIcon;

protected:
    // The toolkit greys disabled tools its own way, or not at all: a disabled button shows the
    // processed image of the disabled list instead.
    void DoEnableTool(wxToolBarToolBase* tool, bool enable) override;

private:
    std::unordered_map<UINT, int> m_mapCommandImage;
    int m_nButtons = 0;
};
