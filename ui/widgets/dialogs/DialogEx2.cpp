#include "ui/widgets/dialogs/DialogEx2.h"

#include "ui/widgets/app/CommandIds.h"
#include "ui/widgets/menus/MenuIconizer.h"
#include "ui/widgets/model/MenuRules.h"

#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>
#include <wx/tooltip.h>
#include <wx/weakref.h>

#include <utility>
#include <vector>

#include <map>

namespace {
std::map<UINT, CDialogTemplate>& Templates()
{
    static std::map<UINT, CDialogTemplate> templates;
    return templates;
}

void ForEachDescendant(wxWindow* window, const std::function<void(wxWindow*)>& fn)
{
    for (wxWindow* child : window->GetChildren()) {
        if (child->IsTopLevel()) continue;
        fn(child);
        ForEachDescendant(child, fn);
    }
}
} // namespace

void CDialogEx2::RegisterTemplate(UINT id, CDialogTemplate dialogTemplate)
{
    Templates()[id] = std::move(dialogTemplate);
}

bool CDialogEx2::HasTemplate(UINT id)
{
    return Templates().count(id) != 0;
}

namespace {
// The static texts of a template higher than one line, with the size the template gave them.
// (Weak references: the dialog's set-up may replace a text by another control.)
using CWrappingTexts = std::vector<std::pair<wxWeakRef<wxStaticText>, wxSize>>;

void CollectWrappingTexts(wxWindow* window, CWrappingTexts& texts)
{
    for (wxWindow* child : window->GetChildren()) {
        if (child->IsTopLevel()) continue;
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            if (text->GetSize().y >= 2 * text->GetCharHeight() && text->GetSize().x > 0)
                texts.emplace_back(text, text->GetSize());
        CollectWrappingTexts(child, texts);
    }
}

// Wraps the words of each text at its template size where its text is wider.
void WrapStaticTexts(const CWrappingTexts& texts)
{
    for (const auto& [ref, size] : texts) {
        wxStaticText* text = ref.get();
        if (!text) continue;
        const wxString label = text->GetLabel();
        if (label.find('\n') != wxString::npos || text->GetTextExtent(label).x <= size.x) continue;
        // A text set after the template was made may have resized its control to one line.
        const wxFont font = text->GetFont();
        // The templates were laid out for a smaller dialog font: where the wrapped lines need more
        // height than the template gave, the text takes a font down to four fifths of the size.
        for (const double scale : {1.0, 0.9, 0.8}) {
            text->SetFont(font.Scaled(static_cast<float>(scale)));
            text->SetLabel(label);
            text->SetSize(size);
            text->Wrap(size.x);
            if (text->GetBestSize().y <= size.y) break;
        }
        text->SetSize(size);
    }
}
} // namespace

CDialogEx2::CDialogEx2(UINT nIDTemplate, wxWindow* parent) : m_nIDTemplate(nIDTemplate), m_pParentWnd(parent) {}

CDialogEx2::CDialogEx2() = default;

CDialogEx2::~CDialogEx2() = default;

bool CDialogEx2::Build(UINT nIDTemplate, wxWindow* parent)
{
    if (m_built) return true;
    auto it = Templates().find(nIDTemplate);
    if (it == Templates().end()) return false;
    const CDialogTemplate& t = it->second;
    long style = wxDEFAULT_DIALOG_STYLE;
    if (t.resizable) style |= wxRESIZE_BORDER;
    if (!wxDialog::Create(parent, wxID_ANY, wxString::FromUTF8(t.caption.GetString()), wxDefaultPosition, wxDefaultSize,
                          style))
        return false;
    m_built = true;
    m_nIDTemplate = nIDTemplate;
    if (m_nIDHelp == 0) m_nIDHelp = nIDTemplate;
    SetClientSize(t.clientSize);
    if (t.build) t.build(this);
    // A static text made higher than one line wraps its words at its width, as the templates'
    // texts do (also a text the dialog sets as it opens).
    CWrappingTexts wrapping;
    CollectWrappingTexts(this, wrapping);
    // OK and Cancel are the template's buttons 1 and 2, or the toolkit's own OK and Cancel where
    // a template made those: Escape reaches whichever Cancel the dialog has.
    const int ok = FindWindow(IDOK) || !FindWindow(wxID_OK) ? int(IDOK) : int(wxID_OK);
    const int cancel = FindWindow(IDCANCEL) || !FindWindow(wxID_CANCEL) ? int(IDCANCEL) : int(wxID_CANCEL);
    SetAffirmativeId(ok);
    SetEscapeId(cancel);
    Bind(wxEVT_MENU_OPEN, &CDialogEx2::OnMenuOpen, this);
    Bind(wxEVT_IDLE, &CDialogEx2::OnIdleEvent, this);
    OnInitDialog();
    WrapStaticTexts(wrapping);
    return true;
}

BOOL CDialogEx2::Create(UINT nIDTemplate, wxWindow* parent)
{
    return Build(nIDTemplate, parent) ? TRUE : FALSE;
}

int CDialogEx2::DoModal()
{
    if (!Build(m_nIDTemplate, m_pParentWnd)) return -1;
    return ShowModal();
}

CString CDialogEx2::GetToolTipText(UINT)
{
    return CString();
}

BOOL CDialogEx2::OnInitDialog()
{
    return TRUE;
}

wxString ZuWrapToolTipText(wxWindow* window, const wxString& text, int maxWidth)
{
    wxString out;
    wxStringTokenizer lines(text, "\n", wxTOKEN_RET_EMPTY_ALL);
    bool firstLine = true;
    while (lines.HasMoreTokens()) {
        if (!firstLine) out += '\n';
        firstLine = false;
        wxString line;
        wxStringTokenizer words(lines.GetNextToken(), " ", wxTOKEN_STRTOK);
        while (words.HasMoreTokens()) {
            const wxString word = words.GetNextToken();
            const wxString candidate = line.empty() ? word : line + " " + word;
            if (!line.empty() && window->GetTextExtent(candidate).x > maxWidth) {
                out += line + '\n';
                line = word;
            } else
                line = candidate;
        }
        out += line;
    }
    return out;
}

void CDialogEx2::EnableToolTips(BOOL enable)
{
    wxToolTip::Enable(enable != FALSE);
    wxToolTip::SetAutoPop(32000);
    const int maxWidth = wxSystemSettings::GetMetric(wxSYS_SCREEN_X, this) / 2;
    // The toolkit has no maximal tooltip width of its own here: the texts are wrapped below.
    ForEachDescendant(this, [this, maxWidth](wxWindow* child) {
        if (child->GetId() <= 0) return;
        const CString text = GetToolTipText(UINT(child->GetId()));
        if (text.IsEmpty())
            child->UnsetToolTip();
        else
            child->SetToolTip(ZuWrapToolTipText(child, wxString::FromUTF8(text.GetString()), maxWidth));
    });
}

void CDialogEx2::OnInitMenuPopup(wxMenu* menu, UINT index, BOOL sysMenu)
{
    if (sysMenu || !menu) return;
    for (size_t pos = 0; pos < menu->GetMenuItemCount(); ++pos) {
        wxMenuItem* item = menu->FindItemByPosition(pos);
        UINT firstSub = 0;
        if (item->IsSubMenu()) {
            wxMenu* sub = item->GetSubMenu();
            firstSub = sub->GetMenuItemCount() > 0 ? ZuFromWxId(sub->FindItemByPosition(0)->GetId()) : 0;
            if (sub->GetMenuItemCount() > 0 && sub->FindItemByPosition(0)->IsSeparator()) firstSub = 0;
        }
        const UINT itemId = item->IsSeparator() ? 0 : ZuFromWxId(item->GetId());
        const CMenuUpdateStep step = ZuMenuUpdateStep(itemId, item->IsSubMenu(), firstSub);
        if (step.skip) continue;
        const size_t countBefore = menu->GetMenuItemCount();
        wxUpdateUIEvent update(ZuToWxId(step.updateId));
        update.SetEventObject(this);
        const bool handled = GetEventHandler()->ProcessEvent(update);
        // The handler may have changed the menu: find the item again.
        if (menu->GetMenuItemCount() < countBefore) {
            const size_t deleted = countBefore - menu->GetMenuItemCount();
            pos = pos >= deleted ? pos - deleted : 0;
            while (pos < menu->GetMenuItemCount() && ZuFromWxId(menu->FindItemByPosition(pos)->GetId()) == itemId)
                ++pos;
            if (pos > 0) --pos;
            continue;
        }
        item = menu->FindItemByPosition(pos);
        if (handled) {
            if (update.GetSetEnabled()) item->Enable(update.GetEnabled());
            if (update.GetSetChecked() && item->IsCheckable()) item->Check(update.GetChecked());
            if (update.GetSetText() && !item->IsSubMenu()) item->SetItemLabel(update.GetText());
        } else if (step.disableWithoutHandler)
            item->Enable(false);
    }
    if (CMenuIconizer* iconizer = GetAppMenuIconizer()) iconizer->OnInitMenuPopup(menu, index, FALSE);
}

void CDialogEx2::OnMenuOpen(wxMenuEvent& event)
{
    OnInitMenuPopup(event.GetMenu(), 0, FALSE);
    event.Skip();
}

void CDialogEx2::OnIdleEvent(wxIdleEvent& event)
{
    OnIdleUpdate();
    event.Skip();
}
