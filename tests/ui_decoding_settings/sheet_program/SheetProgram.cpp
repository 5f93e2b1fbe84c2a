// The Decoding Settings sheet for the scripted checks under X: loads the settings file (under
// $XDG_CONFIG_HOME), shows the real sheet over the record and, after OK, saves the file and reads
// it back. It prints, one flushed line each:
//   state K=V;K=V;...   whenever something the checks look at changes: the DNS/UDP and NTP/UDP
//                       items ("dns", "ntp": the port list, "-" when disabled), the DNS/UDP
//                       Port(s) cell ("dnscell") and its screen point ("dnsat"), the NTP/UDP
//                       check box's screen point ("ntpcheck"), the open editor ("editor" 0/1),
//                       the current column ("column"), the first row ("first"), the Port(s)
//                       header's and the OK button's screen points ("portshead", "ok"), the
//                       page's buttons' points ("selectall", "checkall", "clearall",
//                       "defaults"), the DNS/TCP item ("dnstcp"), the checked rows ("checked")
//                       and whether the sheet has had an idle time since it was on the screen
//                       ("idle" 0/1: what it defers to then, such as sizing its columns, is done)
//   message TEXT        each message box, before it shows
//   help CONTEXT        each help request
//   result N            the sheet's answer (1 OK, 2 Cancel)
//   reloaded PORTS      after OK: the DNS/UDP item of the saved file as read back
//   lookup PORT NAME    after OK: the protocol that the read-back map gives a UDP packet from an
//                       ephemeral port to PORT (5300, 53, 5301)
#include "decoding_settings/decoding_settings.h"
#include "platform/Exceptions.h"
#include "ui/decoding_settings/FilterSheet.h"
#include "ui/decoding_settings/model/PortMapPageRules.h"
#include "ui/widgets/widgets.h"

#include <wx/frame.h>
#include <wx/timer.h>

#include <cstdio>
#include <string>

namespace {

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string ItemText(const IPPortMapSet& set, int32_t protocol, int transport)
{
    IPPortMapItem item;
    if (!ZuLookupPortItem(set, transport, protocol, item)) return "missing";
    if (!item.m_Enabled) return "-";
    return IPPortMapItem::FormatPorts(item).GetString();
}

int RowOf(CGridListCtrl& grid, uint32_t data)
{
    for (int r = 0; r < grid.GetItemCount(); ++r)
        if (grid.GetItemData(r) == data) return r;
    return -1;
}

std::string ScreenPoint(wxWindow* w, const wxPoint& p)
{
    const wxPoint s = w->ClientToScreen(p);
    return std::to_string(s.x) + "," + std::to_string(s.y);
}

// The screen point of a cell's middle (or of its left end with an offset).
std::string CellPoint(CGridListCtrl& grid, int row, int column, int fromLeft = -1)
{
    if (row < 0) return "none";
    const wxRect r = grid.CellToRect(row, column);
    const wxPoint p = grid.CalcScrolledPosition(
        wxPoint(fromLeft >= 0 ? r.x + fromLeft : r.x + std::min(r.width / 2, 60), r.y + r.height / 2));
    return ScreenPoint(grid.GetGridWindow(), p);
}

// Every message is printed, then shown by the workbench's message box.
int SayingMessageBox(const char* text, UINT type, int)
{
    Say(std::string("message ") + (text ? text : ""));
    return AppMessageBox(nullptr, ZuGetWinAppEx2(), text, type, 0);
}

class CStateReporter : public wxTimer
{
public:
    CStateReporter(CFilterSheet& sheet, IPPortMapSet& set) : m_sheet(sheet), m_set(set)
    {
        m_sheet.Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
            if (m_sheet.IsShownOnScreen()) m_idle = true;
            e.Skip();
        });
    }
    void Notify() override
    {
        if (!m_sheet.IsShown()) return;
        CGridListCtrl& grid = m_sheet.GetPortMapPage()->GetGrid();
        const int dns = RowOf(grid, ZuPortMapRowData(IPP_DNS, IPT_UDP));
        const int ntp = RowOf(grid, ZuPortMapRowData(IPP_NTP, IPT_UDP));
        std::string first = "none";
        if (grid.GetItemCount() > 0)
            first = std::string(grid.GetItemText(0, kZuPortMapColProtocol).GetString()) + "/" +
                    grid.GetItemText(0, kZuPortMapColTransport).GetString();
        const wxRect head(grid.CellToRect(0, kZuPortMapColPorts).x, 0, grid.GetColSize(kZuPortMapColPorts),
                          grid.GetColLabelSize());
        wxWindow* ok = m_sheet.FindWindow(wxID_OK);
        auto middle = [this](int id) {
            wxWindow* w = m_sheet.FindWindow(id);
            return ScreenPoint(w, wxPoint(w->GetSize().x / 2, w->GetSize().y / 2));
        };
        int checked = 0;
        for (int r = 0; r < grid.GetItemCount(); ++r)
            checked += grid.GetCheck(r) ? 1 : 0;
        const std::string line =
            "state dns=" + ItemText(m_set, IPP_DNS, IPT_UDP) + ";ntp=" + ItemText(m_set, IPP_NTP, IPT_UDP) +
            ";dnscell=" + grid.GetItemText(dns, kZuPortMapColPorts).GetString() +
            ";dnsat=" + CellPoint(grid, dns, kZuPortMapColPorts) +
            ";ntpcheck=" + CellPoint(grid, ntp, kZuPortMapColCheck, 10) + ";editor=" + (grid.GetEditor() ? "1" : "0") +
            ";column=" + std::to_string(grid.GetCurrentColumn()) + ";first=" + first +
            ";portshead=" + ScreenPoint(grid.GetGridColLabelWindow(), wxPoint(head.x + 20, head.height / 2)) +
            ";ok=" + ScreenPoint(ok, wxPoint(ok->GetSize().x / 2, ok->GetSize().y / 2)) +
            ";selectall=" + middle(CDecodingIPPortMap::kSelectAllId) +
            ";checkall=" + middle(CDecodingIPPortMap::kCheckId) + ";clearall=" + middle(CDecodingIPPortMap::kClearId) +
            ";defaults=" + middle(CDecodingIPPortMap::kDefaultsId) + ";dnstcp=" + ItemText(m_set, IPP_DNS, IPT_TCP) +
            ";checked=" + std::to_string(checked) + ";idle=" + (m_idle ? "1" : "0");
        if (line != m_last) Say(line);
        m_last = line;
    }

private:
    CFilterSheet& m_sheet;
    IPPortMapSet& m_set;
    std::string m_last;
    bool m_idle = false;
};

} // namespace

class CSheetProgramApp : public CWinAppEx2
{
public:
    bool OnInit() override
    {
        ZuSetMessageBoxHook(&SayingMessageBox);
        ZuSetFilterSheetHelpOpener([](unsigned context) { Say(wxString::Format("help 0x%x", context).ToStdString()); });
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Decoding settings program", wxPoint(0, 0), wxSize(300, 120));
        frame->Show();
        SetTopWindow(frame);
        CallAfter([frame] {
            CDecodingSettings settings;
            ZuLoadDecodingSettingsFile(settings);
            int result = 0;
            {
                CFilterSheet sheet("Decoding Settings", settings, frame);
                CStateReporter reporter(sheet, settings.m_IPPortMaps);
                reporter.Start(100);
                result = sheet.DoModal() == wxID_OK ? 1 : 2;
                reporter.Stop();
            }
            Say("result " + std::to_string(result));
            if (result == 1 && ZuSaveDecodingSettingsFile(settings)) {
                CDecodingSettings reread;
                CString error;
                if (ZuLoadDecodingSettings(reread, GetDecodingSettingsPath().GetString(), error)) {
                    Say("reloaded " + ItemText(reread.m_IPPortMaps, IPP_DNS, IPT_UDP));
                    for (int32_t port : {5300, 53, 5301}) {
                        int transport = IPT_UDP;
                        const int32_t p = ZuFindIPProtocol(reread.m_IPPortMaps, transport, 40000, port);
                        Say("lookup " + std::to_string(port) + " " + ZuGetIPProtocolName(p).GetString());
                    }
                } else
                    Say(std::string("reload failed ") + error.GetString());
            }
            frame->Destroy();
        });
        return true;
    }
};

wxIMPLEMENT_APP(CSheetProgramApp);
