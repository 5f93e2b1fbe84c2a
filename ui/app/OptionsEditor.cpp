#include "ui/app/OptionsEditor.h"

#include "platform/MessageBoxStyles.h"
#include "transport/interfaces/EthernetCapturing.h"
#include "ui/widgets/app/WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/listctrl.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kReset = 3, kSample = 1001, kChooseFont = 1002, kBrowseCompare = 1005;
constexpr int kShowTypeNames = 1024, kCheckAll = 1025, kReFilter = 1026;
constexpr int kInterfaceList = 1162;

void RegisterOptionsTemplate()
{
    static bool done = false;
    if (done) return;
    done = true;
    CDialogEx2::RegisterTemplate(
        IDD_OPTIONS,
        CDialogTemplate{
            "Options", wxSize(520, 470), true, [](wxWindow* d) {
                auto group = [d](int id, const char* text, int y, int h) {
                    new wxStaticBox(d, id, text, wxPoint(8, y), wxSize(504, h));
                };
                group(1152, "Code Editor", 6, 70);
                new wxTextCtrl(d, kSample, "", wxPoint(18, 30), wxSize(440, 34), wxTE_READONLY | wxTE_RICH2);
                new wxButton(d, kChooseFont, "...", wxPoint(466, 32), wxSize(36, 28));
                group(1153, "Object Browser", 80, 44);
                new wxCheckBox(d, kShowTypeNames, "Show type names", wxPoint(18, 98));
                group(1115, "QDL && Packet Sequencer", 128, 44);
                new wxCheckBox(d, kCheckAll, "Check ambiguities in 'Receive' Blocks", wxPoint(18, 146));
                group(1154, "Output", 176, 44);
                new wxCheckBox(d, kReFilter, "Re-filter trace after changing detail level", wxPoint(18, 194));
                group(1155, "Remote Execution", 224, 30);
                group(1158, "Compare", 258, 40);
                new wxButton(d, kBrowseCompare, "...", wxPoint(466, 266), wxSize(36, 26));
                group(1161, "Network Interfaces", 302, 124);
                new wxListCtrl(d, kInterfaceList, wxPoint(18, 320), wxSize(484, 100), wxLC_REPORT | wxBORDER_SUNKEN);
                new wxButton(d, IDOK, "OK", wxPoint(250, 434), wxSize(80, 28));
                new wxButton(d, IDCANCEL, "Cancel", wxPoint(340, 434), wxSize(80, 28));
                new wxButton(d, kReset, "&Reset", wxPoint(430, 434), wxSize(80, 28));
            }});
}

wxCheckBox* Check(wxWindow* d, int id)
{
    return wxDynamicCast(d->FindWindow(id), wxCheckBox);
}

CString MacText(const CZuAdapterInfo& a)
{
    CString text;
    for (int32_t i = 0; i < a.macLength && i < 8; ++i) {
        CString part;
        part.Format(i ? "-%02X" : "%02X", a.mac[i]);
        text += part;
    }
    return text;
}

} // namespace

CZuOptionsEditor::CZuOptionsEditor(const CZuSettings& settings, wxWindow* parent)
    : CResizableDialog((RegisterOptionsTemplate(), IDD_OPTIONS), parent), m_settings(settings)
{
}

BOOL CZuOptionsEditor::OnInitDialog()
{
    // The groups of this edition: two hidden, the others removed with the room they took.
    for (int id : {1153, 1154})
        if (wxWindow* w = FindWindow(id)) w->Hide();
    for (int id : {1152, 1115, 1155, 1158, 1161})
        if (wxWindow* w = FindWindow(id)) HideControlAndCollapse(w);
    m_pList = wxDynamicCast(FindWindow(kInterfaceList), wxListCtrl);
    if (m_pList) AddAnchor(m_pList, SIZE{0, 0}, SIZE{100, 100});
    for (int id : {IDOK, IDCANCEL})
        if (wxWindow* w = FindWindow(id)) AddAnchor(w, SIZE{100, 100});
    CResizableDialog::OnInitDialog();
    if (m_pList) {
        for (const char* column : {"Name", "Description", "Status", "MAC Addres", "IP Addresses"})
            m_pList->AppendColumn(column);
        std::vector<CZuAdapterInfo> adapters;
        if (ZuReadSystemAdapters(adapters)) {
            for (const CZuAdapterInfo& a : adapters) {
                const long row = m_pList->InsertItem(m_pList->GetItemCount(), ZuWx(a.name));
                m_pList->SetItem(row, 1, ZuWx(a.friendlyName));
                m_pList->SetItem(row, 2, a.operUp ? "Up" : "Down");
                m_pList->SetItem(row, 3, ZuWx(MacText(a)));
                CString ips;
                for (const CSockAddr& ip : a.unicast) {
                    if (!ips.IsEmpty()) ips += ", ";
                    ips += ip.ToString(false);
                }
                m_pList->SetItem(row, 4, ZuWx(ips));
            }
        }
    }
    UpdateData(false);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnReset(); }, kReset);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnChooseFont(); }, kChooseFont);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseCompareApplication(); }, kBrowseCompare);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent& e) {
            UpdateData(true);
            e.Skip();
        },
        IDOK);
    if (wxWindow* sample = FindWindow(kSample)) sample->SetLabel("Sample");
    ShowSampleFont();
    EnableToolTips(TRUE);
    return TRUE;
}

int CZuOptionsEditor::GetInterfaceCount() const
{
    return m_pList ? m_pList->GetItemCount() : 0;
}

CString CZuOptionsEditor::GetToolTipText(UINT nID)
{
    switch (nID) {
    case kCheckAll:
        return "Check all ambiguities in 'Receive' at the editing phase, for every possible transport layer";
    case kReFilter: return "Re-filter existing log records after after changing log detail level";
    default: return CString();
    }
}

void CZuOptionsEditor::UpdateData(bool save)
{
    struct Bound
    {
        int id;
        int32_t* value;
    } bound[] = {{kShowTypeNames, &m_settings.ShowTypeNames},
                 {kCheckAll, &m_settings.CheckAllReceiveAmbiguities},
                 {kReFilter, &m_settings.ReFilterLog}};
    for (const Bound& b : bound) {
        wxCheckBox* box = Check(this, b.id);
        if (!box) continue;
        if (save)
            *b.value = box->GetValue() ? 1 : 0;
        else
            box->SetValue(*b.value != 0);
    }
}

void CZuOptionsEditor::ShowSampleFont()
{
    wxWindow* sample = FindWindow(kSample);
    if (!sample) return;
    const CZuCharFormat& f = m_settings.Font;
    // The height is kept in twentieths of a point.
    const int points = f.yHeight > 0 ? f.yHeight / 20 : 10;
    wxFont font(wxFontInfo(points)
                    .FaceName(wxString::FromUTF8(f.szFaceName.data()))
                    .Bold(f.dwEffects & 1)
                    .Italic(f.dwEffects & 2));
    sample->SetFont(font);
    if (auto* text = wxDynamicCast(sample, wxTextCtrl)) text->ChangeValue("Sample");
}

void CZuOptionsEditor::OnReset()
{
    m_settings.SetDefaults();
    UpdateData(false);
    ShowSampleFont();
}

void CZuOptionsEditor::OnChooseFont()
{
    CZuCharFormat& f = m_settings.Font;
    wxFontData data;
    data.EnableEffects(false);
    data.SetInitialFont(
        wxFont(wxFontInfo(f.yHeight > 0 ? f.yHeight / 20 : 10).FaceName(wxString::FromUTF8(f.szFaceName.data()))));
    wxFontDialog dlg(this, data);
    if (dlg.ShowModal() != wxID_OK) return;
    const wxFont chosen = dlg.GetFontData().GetChosenFont();
    const std::string face = chosen.GetFaceName().utf8_str().data();
    f.szFaceName.fill(0);
    std::memcpy(f.szFaceName.data(), face.data(), std::min(face.size(), f.szFaceName.size() - 1));
    f.yHeight = chosen.GetPointSize() * 20;
    f.dwEffects = (f.dwEffects & ~3u) | (chosen.GetWeight() >= wxFONTWEIGHT_BOLD ? 1u : 0u) |
                  (chosen.GetStyle() == wxFONTSTYLE_ITALIC ? 2u : 0u);
    m_settings.NormalizeFont();
    ShowSampleFont();
}

void CZuOptionsEditor::OnBrowseCompareApplication()
{
    UpdateData(true);
    wxFileDialog dlg(this, "Open", wxEmptyString, ZuWx(m_settings.CompareApplication),
                     "Executables (*.exe)|*.exe|All files (*.*)|*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dlg.ShowModal() != wxID_OK) return;
    m_settings.CompareApplication = ZuText(dlg.GetPath());
    UpdateData(false);
}

bool ZuRunOptionsDialog(CZuSettings& settings, wxWindow* parent)
{
    CZuOptionsEditor dlg(settings, parent);
    if (dlg.DoModal() != IDOK) return false;
    if (dlg.m_settings.IsEqual(settings)) return false;
    settings = dlg.m_settings;
    settings.Save();
    return true;
}
