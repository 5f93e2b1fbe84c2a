// Edits a new DNS query through the field tree the way a user does (presence check boxes,
// typed values, a refused text, raw data) and prints the encoding the tree hands to the dialog
// after each step: "<step> <hex>", or the rows with --rows.
#include "tests/dns/DNSProviderSet.h"
#include "tests/ui_step_editors/pdu_wizard/RowPath.h"
#include "ui/step_editors/pdu_wizard/model/PacketTreeCore.h"

#include "datatypes/model/DV.h"
#include "stack/provider/Provider.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

class CQuietHost : public IZuPacketTreeHost
{
public:
    int MessageBox(const CString& text, UINT) override
    {
        std::fprintf(stderr, "box: %s\n", text.GetString());
        ++boxes;
        return IDYES;
    }
    void Beep() override {}
    void DontShowAgain(int, const CString&) override {}
    void ShowEncoding(const CZuBitString& bits, int32_t, int32_t) override { shown = bits; }
    void ShowEncodingMessage(const CString& text, bool) override
    {
        std::fprintf(stderr, "note: %s\n", text.GetString());
    }
    CZuBitString shown;
    int boxes = 0;
};

HTREEITEM Row(CZuPacketParasiticCore& core, std::initializer_list<const char*> names)
{
    HTREEITEM row = wizardtest::RowByNames(core, names);
    if (!row) {
        std::fprintf(stderr, "no row");
        for (const char* step : names)
            std::fprintf(stderr, " %s", step);
        std::fprintf(stderr, "\n");
        std::exit(2);
    }
    return row;
}

void Dump(CZuPacketParasiticCore& core, HTREEITEM row, int depth)
{
    for (; row; row = row->next) {
        std::printf("%*s%s | %s\n", depth * 2, "", row->text.GetString(), core.GetColumnText(row, 1).GetString());
        Dump(core, row->firstChild, depth + 1);
    }
}

void Print(const char* step, const CZuBitString& bits)
{
    std::printf("%s ", step);
    const BYTE* data = bits.GetData();
    for (UINT i = 0; i < bits.GetLengthInBytes(); ++i)
        std::printf("%02x", data[i]);
    std::printf("\n");
}

// Types text into the row's editor and ends the edit; false when the text was refused.
bool Type(CZuPacketParasiticCore& core, HTREEITEM row, const char* text)
{
    const CZuInPlaceEditor editor = core.BeginEdit(row);
    if (editor.kind == ZuInPlaceKind::None) {
        std::fprintf(stderr, "no editor for %s\n", row->text.GetString());
        std::exit(2);
    }
    core.OnEditTextChanged(text);
    const bool red = core.GetEditTextColor() != 0;
    const bool taken = core.EndEdit(true, false, text) == CZuPacketParasiticCore::ZuEndAnswer::Closed;
    if (red == taken) {
        std::fprintf(stderr, "colour and outcome disagree for %s\n", text);
        std::exit(2);
    }
    return taken;
}

} // namespace

int main(int argc, char** argv)
{
    const bool rows = argc > 1 && std::strcmp(argv[1], "--rows") == 0;
    ZuInstallStackHooks();
    dnstest::CDNSSet& s = dnstest::Set();
    CZuDV* value = s.Type(s.dns.m_pDNS, "Query")->CreateDV(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS, nullptr, -1).release();
    CTreeViewCore tree;
    CQuietHost host;
    CZuPacketParasiticCore core(tree, host);
    CString name = "q";
    core.m_dwFlags = ZU_WZ_ENCODING_PANEL;
    core.m_bEncodingPanel = true;
    core.m_strTypeLabel = "DNS.Query";
    core.m_pName = &name;
    core.m_ppValue = &value;
    core.Refresh(true);
    Print("new", host.shown);

    // The identifier, typed.
    Type(core, Row(core, {"ID"}), "4660");
    Print("id", host.shown);
    // Two labels of the name: each one's check box, then its text.
    core.TogglePresence(Row(core, {"Question", "[0]", "QNAME", "[0]"}));
    if (rows) Dump(core, core.GetRootRow(), 0);
    HTREEITEM label0 = Row(core, {"Question", "[0]", "QNAME", "[0]"});
    Type(core, label0->firstChild ? label0->firstChild : label0, "example");
    core.TogglePresence(Row(core, {"Question", "[0]", "QNAME", "[1]"}));
    HTREEITEM label1 = Row(core, {"Question", "[0]", "QNAME", "[1]"});
    Type(core, label1->firstChild ? label1->firstChild : label1, "com");
    Print("name", host.shown);
    // An invalid identifier is refused (red), a valid one taken.
    if (Type(core, Row(core, {"ID"}), "70000")) return 3;
    Print("refused", host.shown);
    Type(core, Row(core, {"ID"}), "4661");
    Print("valid", host.shown);
    // The question type from the combo's list: AAAA.
    HTREEITEM qtype = Row(core, {"Question", "[0]", "QTYPE"});
    CZuInPlaceEditor combo = core.BeginEdit(qtype);
    int aaaa = -1;
    for (size_t i = 0; i < combo.entries.size(); ++i)
        if (combo.entries[i] == "28 (AAAA)") aaaa = static_cast<int>(i);
    if (combo.kind != ZuInPlaceKind::Combo || aaaa < 0) {
        std::fprintf(stderr, "kind %d entries %zu first %s\n", static_cast<int>(combo.kind), combo.entries.size(),
                     combo.entries.empty() ? "" : combo.entries[0].GetString());
        return 4;
    }
    core.OnComboSelChange(aaaa);
    core.OnComboCloseUp(true);
    Print("qtype", host.shown);
    // The class overwritten with raw data, whose octets are then typed: CHAOS (3).
    tree.SetCaretKeepSelection(Row(core, {"Question", "[0]", "QCLASS"}));
    core.ToggleRawData();
    Print("raw", host.shown);
    HTREEITEM raw = Row(core, {"Question", "[0]", "QCLASS"});
    while (raw->firstChild && !(core.RowValue(raw) && core.RowValue(raw)->IsPrimitive()))
        raw = raw->firstChild;
    Type(core, raw, "00 03");
    Print("rawedit", host.shown);
    if (rows) Dump(core, core.GetRootRow(), 0);
    tree.DeleteAllItemsAndData();
    delete value;
    return host.boxes == 1 ? 0 : 5;
}
