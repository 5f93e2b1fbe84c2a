// The PDU wizard's field tree window over a new DNS query, for the scripted checks under X. It
// prints, one flushed line each:
//   state K=V;K=V;...   whenever something the checks look at changes: the encoding the tree
//                       handed out ("enc", hex), an open editor ("editor" 0/1) and whether its
//                       text is red ("red" 0/1), the texts of the ID and QCLASS Value cells
//                       ("id", "qclass"), the screen points of the ID and QTYPE Value cells
//                       ("idat", "qtypeat"), the open editor's place ("editrect"), of the first name label's presence
//                       icon ("labelat") and of the QCLASS Name cell ("qclassat"); with raw data under QCLASS the Value
//                       cell of its octets ("rawat", "-" while a row on the way is collapsed) and the Name cell of that
//                       collapsed row ("rawexpat")
//   message TEXT        each message box, before it shows
#include "stack/provider/Provider.h"
#include "tests/dns/DNSProviderSet.h"
#include "tests/ui_step_editors/pdu_wizard/ProgramOutput.h"
#include "tests/ui_step_editors/pdu_wizard/RowPath.h"
#include "ui/step_editors/pdu_wizard/HexEdit.h"
#include "ui/step_editors/pdu_wizard/PacketParasitic.h"
#include "ui/widgets/widgets.h"

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include <cstdio>
#include <string>

namespace {

using wizardtest::Hex;
using wizardtest::Say;

class CStateReporter : public wxTimer
{
public:
    explicit CStateReporter(CZuPacketParasitic& tree) : m_tree(tree) {}
    void Notify() override
    {
        CZuPacketParasiticCore& core = m_tree.Core();
        std::string state = "enc=" + m_encoding;
        state += ";editor=" + std::string(m_tree.IsEditing() ? "1" : "0");
        state += ";red=" + std::string(m_tree.Tree()->m_crEditText ? "1" : "0");
        if (wxWindow* editor = m_tree.GetEditor()) {
            const wxRect r = editor->GetRect();
            state += ";editrect=" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) +
                     "," + std::to_string(r.height) + (editor->IsShownOnScreen() ? "" : ",hidden");
        }
        HTREEITEM id = Row({"ID"}), q = Row({"Question", "[0]"});
        HTREEITEM qtype = Row({"Question", "[0]", "QTYPE"}), qclass = Row({"Question", "[0]", "QCLASS"});
        HTREEITEM label = Row({"Question", "[0]", "QNAME", "[0]"});
        if (id) state += ";id=" + std::string(core.GetColumnText(id, 1).GetString());
        if (qclass) state += ";qclass=" + std::string(core.GetColumnText(qclass, 1).GetString());
        state += ";idat=" + Point(id, 1, false) + ";qtypeat=" + Point(qtype, 1, false) +
                 ";labelat=" + Point(label, 0, true) + ";qclassat=" + Point(qclass, 0, false);
        state += ";expanded=" + std::string(q && (q->state & TVIS_EXPANDED) ? "1" : "0");
        // Raw data under QCLASS: the Value cell of its octets, and the Name cell of the first
        // collapsed row on the way down to them.
        HTREEITEM raw = qclass ? wizardtest::FirstPrimitiveBelow(m_tree.Core(), qclass) : nullptr;
        HTREEITEM collapsed = nullptr;
        for (HTREEITEM r = raw ? raw->parent : nullptr; r && r != qclass->parent; r = r->parent)
            if (!(r->state & TVIS_EXPANDED)) collapsed = r;
        state += ";rawat=" + (raw && !collapsed ? Point(raw, 1, false) : std::string("-"));
        state += ";rawexpat=" + (collapsed ? Point(collapsed, 0, false) : std::string("-"));
        if (state != m_last) {
            m_last = state;
            Say("state " + state);
        }
    }
    std::string m_encoding;

private:
    HTREEITEM Row(std::initializer_list<const char*> names) { return wizardtest::RowByNames(m_tree.Core(), names); }
    // The screen point inside a cell: its middle, or 8 pixels left of its right edge (the
    // presence icon).
    std::string Point(HTREEITEM row, int column, bool rightEdge)
    {
        RECT cell;
        if (!row || !m_tree.GetCellRect(row, column, &cell) || cell.bottom <= 0) return "-";
        const int x = rightEdge ? cell.right - 8 : (cell.left + cell.right) / 2;
        const wxPoint p = m_tree.GetTreeView()->ClientToScreen(wxPoint(x, (cell.top + cell.bottom) / 2));
        return std::to_string(p.x) + "," + std::to_string(p.y);
    }
    CZuPacketParasitic& m_tree;
    std::string m_last;
};

int SayingMessageBox(wxWindow* owner, const CString& text, UINT style)
{
    std::string oneLine = text.GetString();
    for (char& c : oneLine)
        if (c == '\n' || c == '\r') c = '|';
    Say("message " + oneLine);
    return AppMessageBox(owner, nullptr, text.GetString(), style, 0);
}

class CTreeProgramApp : public CWinAppEx2
{
public:
    bool OnInit() override
    {
        ZuInstallStackHooks();
        dnstest::CDNSSet& s = dnstest::Set();
        m_value = s.Type(s.dns.m_pDNS, "Query")->CreateDV(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS, nullptr, -1).release();
        auto* frame = new wxFrame(nullptr, wxID_ANY, "PDU field tree", wxPoint(0, 0), wxSize(760, 700));
        auto* tree = new CZuPacketParasitic;
        tree->Create(frame, 5);
        // The encoding the tree hands out, as the wizard's hex view shows it.
        auto* hex = new CHexEdit;
        hex->Create(frame, 1025, wxDefaultPosition, wxSize(-1, 90));
        hex->Core().m_bEditable = false;
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(hex, 0, wxEXPAND);
        sizer->Add(tree, 1, wxEXPAND);
        frame->SetSizer(sizer);
        m_reporter = new CStateReporter(*tree);
        tree->m_onShowEncoding = [this, hex](const CZuBitString& bits, int32_t first, int32_t last) {
            m_reporter->m_encoding = Hex(bits);
            hex->SetData(bits.GetData(), bits.GetLengthInBytes());
            if (first >= 0) hex->SetSel(first, last);
        };
        tree->m_onShowEncodingMessage = [this](const CString& text, bool) {
            m_reporter->m_encoding = std::string("note:") + text.GetString();
        };
        tree->m_messageBox = [tree](const CString& text, UINT style) { return SayingMessageBox(tree, text, style); };
        CZuPacketParasiticCore& core = tree->Core();
        core.m_dwFlags = ZU_WZ_ENCODING_PANEL;
        core.m_bEncodingPanel = true;
        core.m_strTypeLabel = "DNS.Query";
        core.m_pName = &m_name;
        core.m_ppValue = &m_value;
        core.m_pRegistry = &s.reg;
        tree->Refresh(true);
        frame->Show();
        frame->Layout();
        SetTopWindow(frame);
        // The question's rows are shown (what a user opens first).
        CallAfter([tree] {
            CZuPacketParasiticCore& c = tree->Core();
            HTREEITEM question = c.GetRootRow()->firstChild;
            while (question && question->text != "Question")
                question = question->next;
            if (question) {
                c.ExpandItem(question, TVE_EXPAND);
                c.ExpandItem(question->firstChild, TVE_EXPAND);
                for (HTREEITEM r = question->firstChild->firstChild; r; r = r->next)
                    if (r->text == "QNAME") c.ExpandItem(r, TVE_EXPAND);
            }
            tree->Tree()->Sync();
            tree->Refresh(false, nullptr);
        });
        m_reporter->Start(100);
        frame->Bind(wxEVT_CLOSE_WINDOW, [this, frame](wxCloseEvent&) {
            m_reporter->Stop();
            frame->Destroy();
        });
        return true;
    }
    int OnExit() override
    {
        delete m_reporter;
        delete m_value;
        return CWinAppEx2::OnExit();
    }

private:
    CStateReporter* m_reporter = nullptr;
    CZuDV* m_value = nullptr;
    CString m_name = "q";
};

} // namespace

wxIMPLEMENT_APP(CTreeProgramApp);
