// The push button with an icon: normal, hot and disabled forms made by the image processors, the
// image lists shared by every button that shows the same icon at the same size, an own caption
// colour and a command target. CSplitBtn adds a drop-down arrow zone (the rightmost 14 pixels)
// that opens a menu while the menu has items.
#pragma once

#include "platform/String.h"
#include "ui/widgets/images/ImageListEx.h"

#include <wx/button.h>
#include <wx/menu.h>

#include <map>
#include <memory>
#include <utility>

class CTAIButton : public wxButton
{
public:
    // The shared lists of one (icon, size): the six-state list of the themed look (normal, hot,
    // hot, disabled, normal, hot) and the three one-image lists of the unthemed look.
    struct CImageLists
    {
        std::unique_ptr<CImageListEx> pStates, pNormal, pHot, pDisabled;
    };

    CTAIButton() = default;
    CTAIButton(wxWindow* parent, int id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, int id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    // Shows icon iconId at size (no image for id 0 or an icon that does not exist).
    void SetImage(UINT iconId, SIZE size);
    // 0 turns the own caption colour off.
    void SetCaptionColor(COLORREF colour);
    // The handler that receives the button's clicks before its parent; none for the parent only.
    void SetCommandTarget(wxEvtHandler* target) { m_pCmdTarget = target; }
    bool Enable(bool enable = true) override;

    // The shared lists of (icon id, icon width); made empty on first lookup, kept for the process.
    static CImageLists& LookupImageLists(UINT iconId, int width);
    static size_t ImageListEntries() { return ImageListMap().size(); }

    BOOL m_bMouseActivate = TRUE;
    BOOL m_bThemed = FALSE;
    BOOL m_bHot = FALSE;
    UINT m_nIconID = 0;
    SIZE m_sizeIcon{0, 0};
    COLORREF m_crCaption = 0;
    wxEvtHandler* m_pCmdTarget = nullptr;
    // The list shown now (none without an image), for the tests.
    CImageListEx* GetShownList() const { return m_pShown; }

protected:
    void ShowList(CImageListEx* list);
    virtual void OnClicked(wxCommandEvent& event);

private:
    static std::map<std::pair<UINT, int>, CImageLists>& ImageListMap();
    void Init();
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);

    CImageListEx* m_pShown = nullptr;
    CImageLists* m_pLists = nullptr;
};

class CSplitBtn : public CTAIButton
{
public:
    CSplitBtn() = default;
    CSplitBtn(wxWindow* parent, int id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, int id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0);

    // MF_ flags of a menu item: checked, disabled, default.
    enum : UINT
    {
        MF_STRING = 0,
        MF_GRAYED = 0x1,
        MF_CHECKED = 0x8,
        MF_DEFAULT = 0x1000
    };
    BOOL AddMenuItem(UINT id, const CString& text, UINT flags);
    BOOL RemoveMenuItem(UINT id);
    // Whether a point (client coordinates) is on the arrow zone; never without items.
    bool IsOnArrow(const wxPoint& point) const;
    wxMenu& GetMenu() { return m_menu; }
    UINT GetDefaultItem() const { return m_nDefault; }

    BOOL m_bMenuShown = FALSE;
    BOOL m_bHasItems = FALSE;
    // How the menu is shown; tests replace it (the toolkit's pop-up is modal).
    std::function<void(wxMenu&, const wxPoint&)> m_showMenu;

private:
    void OnLeftDown(wxMouseEvent& event);
    void UpdateArrow();

    wxMenu m_menu;
    UINT m_nDefault = 0;
};

// The width of the split button's arrow zone.
constexpr int kZuSplitArrowWidth = 14;
