#include "ui/panes/DataTypeAnnotator.h"

#include "engine/core/Engine.h"
#include "ui/panes/DataTypeBrowser.h"

#include "ui/panes/PaneWindowHelpers.h"

#include <wx/dcmemory.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/sizer.h>

namespace {

wxColour FromColorRef(DWORD c)
{
    return wxColour(static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>((c >> 8) & 0xFF),
                    static_cast<unsigned char>((c >> 16) & 0xFF));
}

// Twips in the tenths of a millimetre of the rich-text layout.
int TwipsToTenthsMM(int twips)
{
    return twips * 254 / 1440;
}

} // namespace

bool CZuAnnotationView::Create(wxWindow* parent, wxWindowID id)
{
    if (!wxRichTextCtrl::Create(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxRE_MULTILINE | wxRE_READONLY | wxVSCROLL | wxBORDER_THEME))
        return false;
    Bind(
        wxEVT_MENU, [](wxCommandEvent&) { wxBell(); }, wxID_CUT);
    Bind(
        wxEVT_MENU, [](wxCommandEvent&) { wxBell(); }, wxID_PASTE);
    Bind(
        wxEVT_MENU, [](wxCommandEvent&) { wxBell(); }, wxID_CLEAR);
    return true;
}

bool CZuDataTypeAnnotator::Create(wxWindow* parent, wxWindowID id)
{
    if (!wxPanel::Create(parent, id)) return false;
    m_background = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    m_pTabs = new wxNotebook(this, wxID_ANY);
    for (int i = 0; i < ZU_ANNOT_PAGE_COUNT; ++i) {
        auto* page = new CZuAnnotationView;
        page->Create(m_pTabs, 6 + i);
        page->SetName(kZuAnnotPageTitles[i]);
        page->SetBackgroundColour(m_background);
        page->SetMargins(10, 10);
        m_pages[i] = page;
        m_pTabs->AddPage(page, kZuAnnotPageTitles[i], i == 0);
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pTabs, 1, wxEXPAND);
    SetSizer(sizer);
    ZuHideWhileTooLow(this, m_pTabs);
    for (CZuAnnotationView* page : m_pages)
        page->Clear();
    m_nProgramKind = 7;
    return true;
}

void CZuDataTypeAnnotator::SetBaseFont(const CZuCharFormat& format)
{
    // Character format bits: bold effect, the face name and the height (in twips) given.
    constexpr uint32_t kBold = 0x1, kMaskFace = 0x20000000, kMaskSize = 0x80000000, kMaskBold = 0x1;
    m_bBaseFontBold = (format.dwMask & kMaskBold) && (format.dwEffects & kBold);
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    const std::string face(format.szFaceName.data(), strnlen(format.szFaceName.data(), format.szFaceName.size()));
    if ((format.dwMask & kMaskFace) && !face.empty()) font.SetFaceName(wxString::FromUTF8(face.c_str()));
    if ((format.dwMask & kMaskSize) && format.yHeight >= 20 && format.yHeight <= 20 * 72)
        font.SetPointSize(format.yHeight / 20);
    font.SetWeight(m_bBaseFontBold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    for (CZuAnnotationView* page : m_pages) {
        page->SetFont(font);
    }
}

void CZuDataTypeAnnotator::Write(CZuAnnotationView& page, const std::vector<CZuAnnotRun>& runs, CDTBTreeView* tree)
{
    for (const CZuAnnotRun& r : runs) {
        if (r.picture >= 0) {
            wxImageList* list = tree ? (r.pictureOfState ? tree->GetStateImageList() : tree->GetImageList()) : nullptr;
            if (!list || r.picture >= list->GetImageCount()) continue;
            wxBitmap bmp(16, 17);
            {
                wxMemoryDC dc(bmp);
                dc.SetBackground(wxBrush(m_background));
                dc.Clear();
                list->Draw(r.picture, dc, 0, 0, wxIMAGELIST_DRAW_TRANSPARENT);
            }
            page.WriteImage(bmp, wxBITMAP_TYPE_PNG);
            continue;
        }
        wxRichTextAttr attr;
        const bool bold = r.bold != m_bBaseFontBold;
        attr.SetFontWeight(bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
        if (r.colour) attr.SetTextColour(FromColorRef(r.colour));
        attr.SetFontUnderlined(r.underline);
        if (r.startIndent) attr.SetLeftIndent(TwipsToTenthsMM(r.startIndent));
        if (r.spaceAfter) attr.SetParagraphSpacingAfter(TwipsToTenthsMM(r.spaceAfter));
        page.BeginStyle(attr);
        wxString text = wxString::FromUTF8(static_cast<const char*>(r.text));
        text.Replace("\r\n", "\n");
        page.WriteText(text);
        page.EndStyle();
    }
}

void CZuDataTypeAnnotator::ShowAnnotation(const CDTBItemData* payload, CDTBTreeView* tree, HTREEITEM item)
{
    wxWindow* active = m_pTabs->GetCurrentPage();
    if (active) active->Freeze();
    for (CZuAnnotationView* page : m_pages)
        page->Clear();
    const CZuEngine* engine = CZuEngine::GetCurrent();
    m_nProgramKind = ZuAnnotationProgramKind(engine ? engine->GetFlags() : 0);
    if (payload) {
        CZuAnnotItem about;
        about.inTree = tree && item;
        if (item) {
            about.stateImage = static_cast<int>(ZuGetStateImage(item));
            about.image = item->image;
        }
        const CZuAnnotation text = ZuBuildAnnotation(payload, about);
        for (int i = 0; i < ZU_ANNOT_PAGE_COUNT; ++i)
            Write(*m_pages[i], text.pages[static_cast<size_t>(i)], tree);
    }
    for (CZuAnnotationView* page : m_pages) {
        page->SetInsertionPoint(0);
        page->ShowPosition(0);
    }
    if (active) {
        active->Thaw();
        active->Refresh();
    }
}
