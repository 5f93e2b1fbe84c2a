#include "ui/widgets/controls/ComboBoxExEx.h"

#include "ui/widgets/model/ListRules.h"

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/tooltip.h>

namespace {
wxColour ToColour(COLORREF c)
{
    return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

int TextExtent(wxWindow* window, const wxString& text)
{
    wxClientDC dc(window);
    dc.SetFont(window->GetFont());
    return dc.GetTextExtent(text).x;
}
} // namespace

CComboBoxExEx::CComboBoxExEx(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, pos, size, style);
}

bool CComboBoxExEx::Create(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style)
{
    if (!wxBitmapComboBox::Create(parent, id, wxEmptyString, pos, size, 0, nullptr, style)) return false;
    m_pSavedImageList = nullptr;
    Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
        e.Skip();
        if (!HasFlag(wxCB_READONLY)) SyncEditImage();
        UpdateToolTip();
    });
    Bind(wxEVT_COMBOBOX_CLOSEUP, [this](wxCommandEvent& e) {
        e.Skip();
        SyncEditImage();
        // A text that the list put in whole gets the caret at its end.
        long from = 0, to = 0;
        GetSelection(&from, &to);
        if (from == 0 && to == 0) SetInsertionPointEnd();
    });
    Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent& e) {
        e.Skip();
        if (m_pSavedImageList && !m_pShownList) {
            m_pShownList = m_pSavedImageList;
            ShowItemBitmaps();
        }
        m_nDropDownWidth = AdjustDropDownWidth(this, this, m_pImageList != nullptr);
    });
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        if (m_pfnEditSetFocus) m_pfnEditSetFocus(this);
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        if (m_pfnEditKillFocus) m_pfnEditKillFocus(this);
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        UpdateToolTip();
    });
    return true;
}

void CComboBoxExEx::SetImageList(CImageListEx* list)
{
    m_pImageList = list;
    m_pShownList = list;
    m_pSavedImageList = nullptr;
    m_ilDisabled.RemoveAll();
    ShowItemBitmaps();
}

void CComboBoxExEx::ShowItemBitmaps()
{
    for (unsigned i = 0; i < GetCount(); ++i) {
        const int image = m_images[i];
        const bool show = m_pShownList && image >= 0 && image < m_pShownList->GetImageCount();
        SetItemBitmap(i, show ? m_pShownList->GetBitmap(image) : wxNullBitmap);
    }
}

int CComboBoxExEx::AddItem(const char* text, int image, int position, wxUIntPtr data)
{
    const wxString label = wxString::FromUTF8(text ? text : "");
    const bool show = m_pShownList && image >= 0 && image < m_pShownList->GetImageCount();
    const wxBitmap bitmap = show ? m_pShownList->GetBitmap(image) : wxNullBitmap;
    int index;
    if (position < 0 || unsigned(position) >= GetCount()) {
        index = Append(label, bitmap, reinterpret_cast<void*>(data));
        m_images.push_back(image);
    } else {
        index = Insert(label, bitmap, unsigned(position), reinterpret_cast<void*>(data));
        m_images.insert(m_images.begin() + position, image);
    }
    if (!m_bNoImageSync) SyncEditImage();
    return index;
}

void CComboBoxExEx::DeleteItem(int index)
{
    if (index < 0 || unsigned(index) >= GetCount()) return;
    Delete(unsigned(index));
    m_images.erase(m_images.begin() + index);
}

wxUIntPtr CComboBoxExEx::GetItemParam(int index) const
{
    if (index < 0 || unsigned(index) >= GetCount()) return 0;
    return reinterpret_cast<wxUIntPtr>(GetClientData(unsigned(index)));
}

int CComboBoxExEx::GetItemImage(int index) const
{
    return index >= 0 && size_t(index) < m_images.size() ? m_images[size_t(index)] : -1;
}

void CComboBoxExEx::SetTextColor(COLORREF colour)
{
    m_crText = colour;
    if (colour) SetForegroundColour(ToColour(colour));
}

void CComboBoxExEx::SetBkColor(COLORREF colour)
{
    m_crBk = colour;
    SetBackgroundColour(colour == COLORREF(-1) ? wxNullColour : ToColour(colour));
}

void CComboBoxExEx::LockImageSync(BOOL lock)
{
    m_bNoImageSync = lock;
    if (!lock) SyncEditImage();
}

void CComboBoxExEx::SyncEditImage()
{
    if (HasFlag(wxCB_READONLY) || m_inSync) return;
    m_inSync = true;
    std::vector<CString> items;
    items.reserve(GetCount());
    for (unsigned i = 0; i < GetCount(); ++i)
        items.emplace_back(GetString(i).utf8_str().data());
    const CString text(GetValue().Left(255).utf8_str().data());
    const int found = ZuFindComboItem(items, text);
    int image = -1;
    if (found >= 0) {
        image = m_images[size_t(found)];
    } else if (m_pfnImageForText) {
        image = m_pfnImageForText(text);
    }
    if (image >= 0) {
        if (!m_pShownList && m_pSavedImageList) m_pShownList = m_pSavedImageList;
    } else if (m_pShownList && m_pShownList->GetImageCount() > 0) {
        // A text that names no item shows no image.
        if (!m_pSavedImageList) m_pSavedImageList = m_pShownList;
    }
    m_nEditImage = image;
    m_inSync = false;
}

int CComboBoxExEx::AdjustDropDownWidth(wxItemContainerImmutable* combo, wxWindow* window, bool withImages)
{
    int widest = 0;
    for (unsigned i = 0; i < combo->GetCount(); ++i)
        widest = std::max(widest, TextExtent(window, combo->GetString(i)));
    const int index = wxDisplay::GetFromWindow(window);
    const int screen = wxDisplay(index == wxNOT_FOUND ? 0u : unsigned(index)).GetGeometry().GetWidth();
    return ZuDropDownWidth(widest, withImages, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, window),
                           TextExtent(window, "0"), screen);
}

bool CComboBoxExEx::Enable(bool enable)
{
    if (!enable) {
        CImageListEx* list = m_pShownList ? m_pShownList : m_pSavedImageList;
        if (list && list != &m_ilDisabled && list->GetImageCount() > 0) {
            if (m_ilDisabled.GetImageCount() == 0) {
                const SIZE size = CImageListEx::GetImageSize(list, 0);
                m_ilDisabled.Create(size.cx, size.cy);
                for (int i = 0; i < list->GetImageCount(); ++i)
                    m_ilDisabled.AddProcessedIcon(list->GetBitmap(i), m_bDisabledStyle ? 2 : 0);
            }
            if (!m_pSavedImageList) m_pSavedImageList = list;
            m_pShownList = &m_ilDisabled;
            ShowItemBitmaps();
        }
    } else if (m_pSavedImageList) {
        m_pShownList = m_pSavedImageList;
        m_pSavedImageList = nullptr;
        ShowItemBitmaps();
    }
    return wxBitmapComboBox::Enable(enable);
}

wxString CComboBoxExEx::GetEditToolTip() const
{
    const CString tip = ZuEditToolTip(m_strToolTip, CString(GetValue().utf8_str().data()),
                                      TextExtent(const_cast<CComboBoxExEx*>(this), GetValue()),
                                      GetClientSize().x - GetBitmapSize().x - 24);
    return wxString::FromUTF8(tip.GetString());
}

void CComboBoxExEx::UpdateToolTip()
{
    const wxString tip = GetEditToolTip();
    if (tip.empty())
        UnsetToolTip();
    else if (GetToolTipText() != tip)
        SetToolTip(tip);
}

// ---- Edit ----

CEditEx::CEditEx(wxWindow* parent, int id, const wxString& value, const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, value, pos, size, style);
}

bool CEditEx::Create(wxWindow* parent, int id, const wxString& value, const wxPoint& pos, const wxSize& size,
                     long style)
{
    if (!wxTextCtrl::Create(parent, id, value, pos, size, style)) return false;
    Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
        e.Skip();
        UpdateToolTip();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        UpdateToolTip();
    });
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        for (wxWindow* w = GetParent(); w && !w->IsTopLevel(); w = w->GetParent())
            if (auto* combo = dynamic_cast<CComboBoxExEx*>(w)) {
                if (combo->m_pfnEditSetFocus) combo->m_pfnEditSetFocus(combo);
                break;
            }
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        for (wxWindow* w = GetParent(); w && !w->IsTopLevel(); w = w->GetParent())
            if (auto* combo = dynamic_cast<CComboBoxExEx*>(w)) {
                if (combo->m_pfnEditKillFocus) combo->m_pfnEditKillFocus(combo);
                break;
            }
    });
    UpdateToolTip();
    return true;
}

void CEditEx::SetToolTipText(const CString& text, BOOL balloon)
{
    m_strToolTip = text;
    m_bBalloon = balloon;
    UpdateToolTip();
}

wxString CEditEx::GetCurrentToolTip() const
{
    const CString tip = ZuEditToolTip(m_strToolTip, CString(GetValue().utf8_str().data()),
                                      TextExtent(const_cast<CEditEx*>(this), GetValue()), GetClientSize().x);
    return wxString::FromUTF8(tip.GetString());
}

void CEditEx::UpdateToolTip()
{
    const wxString tip = GetCurrentToolTip();
    if (tip.empty()) {
        if (GetToolTip()) UnsetToolTip();
        return;
    }
    if (GetToolTipText() != tip) {
        wxToolTip::SetAutoPop(32000);
        SetToolTip(tip);
    }
}
