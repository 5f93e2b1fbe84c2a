// The PDU wizard dialog on a new DNS query, for the scripted checks under X: it prints "state"
// lines (mode, the shown encoding, the tree's ID, QTYPE and QCLASS texts, the screen points of
// the mode buttons, the hex view and OK) whenever they change, and "done" with the answer and
// the value's encoding when the dialog ends.
#include "stack/provider/Provider.h"
#include "stack/provider/ProviderState.h"
#include "tests/dns/DNSProviderSet.h"
#include "tests/ntp_quic_mime/MIMEGrammarTestUtil.h"
#include "tests/ui_step_editors/pdu_wizard/ProgramOutput.h"
#include "tests/ui_step_editors/pdu_wizard/RowPath.h"
#include "ui/step_editors/pdu_wizard/DVEditor.h"
#include "ui/step_editors/pdu_wizard/HexEdit.h"
#include "ui/step_editors/pdu_wizard/MsgSeqMsgType.h"
#include "ui/step_editors/pdu_wizard/PacketParasitic.h"
#include "ui/widgets/controls/ComboBoxExEx.h"
#include "ui/widgets/widgets.h"

#include <wx/timer.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using wizardtest::Hex;
using wizardtest::Say;

std::string Centre(wxWindow* w)
{
    if (!w || !w->IsShownOnScreen()) return "-";
    const wxRect r = w->GetScreenRect();
    return std::to_string(r.x + r.width / 2) + "," + std::to_string(r.y + r.height / 2);
}

class CReporter : public wxTimer
{
public:
    explicit CReporter(CZuDVEditor& wizard) : m_wizard(wizard) {}
    void Notify() override
    {
        CZuDVEditorCore* core = m_wizard.Core();
        if (!core) return;
        std::string state = "mode=" + std::to_string(core->GetMode());
        state += ";enc=" + Hex(core->GetShownEncoding());
        CZuPacketParasiticCore& tree = m_wizard.Tree()->Core();
        auto text = [&tree](HTREEITEM row) { return std::string(row ? tree.GetColumnText(row, 1).GetString() : "-"); };
        state += ";id=" + text(wizardtest::RowByNames(tree, {"ID"}));
        state += ";qtype=" + text(wizardtest::RowByNames(tree, {"Question", "[0]", "QTYPE"}));
        state += ";qclass=" + text(wizardtest::RowByNames(tree, {"Question", "[0]", "QCLASS"}));
        state += ";editenc=" + Centre(m_wizard.FindWindow(1150));
        state += ";editdec=" + Centre(m_wizard.FindWindow(1149));
        state += ";hex=" + Centre(m_wizard.HexView());
        state += ";ok=" + Centre(m_wizard.FindWindow(IDOK));
        state += ";treeeditable=" + std::string(tree.m_bEditable ? "1" : "0");
        RECT cell;
        if (HTREEITEM root = tree.GetRootRow(); root && m_wizard.Tree()->GetCellRect(root, 1, &cell)) {
            const wxPoint p = m_wizard.Tree()->GetTreeView()->ClientToScreen(
                wxPoint(std::min<int>((cell.left + cell.right) / 2, cell.left + 40), (cell.top + cell.bottom) / 2));
            state += ";rootat=" + std::to_string(p.x) + "," + std::to_string(p.y);
        }
        state += ";label=" + std::string(tree.m_strTypeLabel.GetString());
        std::string chooser = "-";
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* c = dynamic_cast<CZuMsgSeqMsgType*>(w); c && c->IsShown())
                chooser = std::string(c->Core().m_strPCO.GetString()) + "/" + c->Core().m_strType.GetString() + "/" +
                          c->Core().m_strName.GetString() + "/" + std::to_string(c->Core().GetTypeList().size());
        state += ";chooser=" + chooser;
        int32_t selStart = 0, selEnd = 0;
        if (m_wizard.HexView()) m_wizard.HexView()->GetSel(selStart, selEnd);
        state += ";hexsel=" + std::to_string(selStart) + "-" + std::to_string(selEnd);
        HTREEITEM caret = m_wizard.Tree()->GetTreeView()->Tree().GetCaret();
        state += ";caret=" + std::string(caret ? caret->text.GetString() : "-");
        state += ";astext=" + std::string(core->IsAsText() ? "1" : "0");
        if (CEditEx* text = m_wizard.TextView(); text && text->IsShown()) {
            long from = 0, to = 0;
            text->GetSelection(&from, &to);
            std::string selected(text->GetStringSelection().utf8_str().data());
            for (char& c : selected)
                if (c == '\r' || c == '\n' || c == ';' || c == '=') c = '|';
            state += ";textsel=" + std::to_string(from) + "-" + std::to_string(to) + ";seltext=" + selected;
        }
        if (state != m_last) {
            m_last = state;
            Say("state " + state);
        }
    }

private:
    CZuDVEditor& m_wizard;
    std::string m_last;
};

class CWizardProgramApp : public CWinAppEx2
{
public:
    bool OnInit() override
    {
        ZuInstallStackHooks();
        dnstest::CDNSSet& s = dnstest::Set();
        ZuSetCurrentRegistry(&s.reg);
        // WIZARD_PDU=mime: the MIME entity instead of the DNS query.
        const char* pdu = std::getenv("WIZARD_PDU");
        const bool mime = pdu && std::string(pdu) == "mime";
        CString label = "DNS.Query";
        if (mime) {
            // A text-based PDU: a MIME entity decoded from its text.
            CIMFMessage* entity = mimetest::Built().m_BodyType->GetEntityType();
            m_value = mimetest::NewVal(entity).release();
            const std::string message = "MIME-Version: 1.0\r\nContent-Description: greeting\r\n"
                                        "Content-Type: text/plain\r\n\r\nhello\r\n";
            const CZuBitString bits(message.data(), static_cast<int>(message.size()));
            CZuExceptions errors;
            int32_t pos = 0;
            entity->AsDTD()->Decode(m_value, bits, pos, &errors, 0);
            label = "MIME.Entity";
        } else {
            m_value = s.Type(s.dns.m_pDNS, "Query")->CreateDV(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS, nullptr, -1).release();
        }
        CallAfter([this, label] {
            CString name = "q";
            CZuDVEditor wizard("Send", ZU_WZ_ENCODING_PANEL | ZU_WZ_CHANGE_TYPE | ZU_WZ_CHANGE_NAME, label, &name,
                               &m_value, nullptr, nullptr, nullptr, nullptr, nullptr, CString(), nullptr, nullptr);
            CReporter reporter(wizard);
            reporter.Start(100);
            const int answer = wizard.DoModal();
            reporter.Stop();
            CZuBitString bits;
            if (m_value) m_value->EncodeInto(bits, 0);
            Say("done answer=" + std::to_string(answer) + ";enc=" + Hex(bits));
            delete m_value;
            m_value = nullptr;
            ExitMainLoop();
        });
        return true;
    }

private:
    CZuDV* m_value = nullptr;
};

} // namespace

wxIMPLEMENT_APP(CWizardProgramApp);
