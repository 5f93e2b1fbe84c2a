// The extended combo box: an image per item, the edit field showing the image of the item that its
// text names (or one the owner chooses), a disabled look with greyed images, colours, a drop-down
// width fitted to the widest item, and focus callbacks for the owner. CEditEx is the edit field
// with a tooltip: a fixed text, or its own text when that does not fit.
#pragma once

#include "platform/String.h"
#include "ui/widgets/images/ImageListEx.h"
#include "ui/widgets/model/Geometry.h"

#include <wx/bmpcbox.h>
#include <wx/textctrl.h>

#include <functional>
#include <vector>

class CComboBoxExEx : public wxBitmapComboBox
{
public:
    CComboBoxExEx() = default;
    CComboBoxExEx(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                  long style = wxCB_DROPDOWN);
    bool Create(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxCB_DROPDOWN);

    // The images of the items (not owned).
    void SetImageList(CImageListEx* list);
    CImageListEx* GetImageList() const { return m_pImageList; }
    // Inserts an item with its image and data; position -1 appends. Answers its index.
    int AddItem(const char* text, int image, int position = -1, wxUIntPtr data = 0);
    wxUIntPtr GetItemParam(int index) const;
    int GetItemImage(int index) const;
    void DeleteItem(int index);

    void SetTextColor(COLORREF colour);
    void SetBkColor(COLORREF colour);
    // While locked, inserting items does not update the edit field's image; unlocking does.
    void LockImageSync(BOOL lock);
    // Finds the image of the edit field's text and shows it.
    void SyncEditImage();
    // The image the edit field shows, -1 for none.
    int GetEditImage() const { return m_nEditImage; }
    // The drop-down width that fits the widest item (at most four fifths of the screen).
    static int AdjustDropDownWidth(wxItemContainerImmutable* combo, wxWindow* window, bool withImages);
    int GetDropDownWidth() const { return m_nDropDownWidth; }

    bool Enable(bool enable = true) override;
    // The tooltip the edit field shows now (empty for none).
    wxString GetEditToolTip() const;

    CString m_strToolTip;
    COLORREF m_crText = 0;
    COLORREF m_crBk = COLORREF(-1);
    BOOL m_bNoImageSync = FALSE;
    BOOL m_bDisabledStyle = TRUE;
    std::function<void(CComboBoxExEx*)> m_pfnEditSetFocus;
    std::function<void(CComboBoxExEx*)> m_pfnEditKillFocus;
    std::function<int(const CString& text)> m_pfnImageForText;
    CImageListEx* m_pSavedImageList = nullptr;
    CImageListEx m_ilDisabled;

private:
    void ShowItemBitmaps();
    void UpdateToolTip();

    CImageListEx* m_pImageList = nullptr;
    CImageListEx* m_pShownList = nullptr;
    std::vector<int> m_images;
    int m_nEditImage = -1;
    int m_nDropDownWidth = 0;
    bool m_inSync = false;
};

class CEditEx : public wxTextCtrl
{
public:
    CEditEx() = default;
    CEditEx(wxWindow* parent, int id, const wxString& value = wxEmptyString, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, int id, const wxString& value = wxEmptyString, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);
    void SetToolTipText(const CString& text, BOOL balloon);
    // The tooltip shown now (empty for none).
    wxString GetCurrentToolTip() const;
    // Recomputes the tooltip (after the text or the size changed).
    void UpdateToolTip();

    CString m_strToolTip;
    BOOL m_bBalloon = FALSE;
    BOOL m_bNoSelectAll = FALSE;
};
