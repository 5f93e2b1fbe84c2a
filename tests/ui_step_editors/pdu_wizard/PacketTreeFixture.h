// The field tree of a DNS message without a window: the DNS set, a headless tree and a host
// that records what the tree asks for and answers message boxes from a queue.
#pragma once

#include "datatypes/paths/ValRef.h"
#include "stack/provider/Provider.h"
#include "tests/dns/DNSProviderSet.h"
#include "tests/ui_step_editors/pdu_wizard/RowPath.h"
#include "ui/step_editors/pdu_wizard/model/PacketTreeCore.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace wizardtest {

class CRecordingHost : public IZuPacketTreeHost
{
public:
    int MessageBox(const CString& text, UINT style) override
    {
        boxes.push_back(std::string(text.GetString()));
        styles.push_back(style);
        if (answers.empty()) return IDOK;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Beep() override { ++beeps; }
    void DontShowAgain(int id, const CString& text) override { notes.emplace_back(id, std::string(text.GetString())); }
    void ShowEncoding(const CZuBitString& bits, int32_t first, int32_t last) override
    {
        shown = bits;
        highlight = {first, last};
        ++encodingsShown;
    }
    void ShowEncodingMessage(const CString& text, bool error) override
    {
        message = text.GetString();
        messageIsError = error;
    }

    std::vector<std::string> boxes;
    std::vector<UINT> styles;
    std::deque<int> answers;
    int beeps = 0;
    std::vector<std::pair<int, std::string>> notes;
    CZuBitString shown;
    std::pair<int32_t, int32_t> highlight{-1, -1};
    int encodingsShown = 0;
    std::string message;
    bool messageIsError = false;
};

// A tree over one value of a DNS type (the fixture owns the value through the caller's pointer).
class PacketTree : public ::testing::Test
{
protected:
    void Open(const char* typeName, const char* pcoName = nullptr, DWORD flags = ZU_WZ_ENCODING_PANEL)
    {
        dnstest::CDNSSet& s = dnstest::Set();
        const CZuPCO* pco = pcoName ? s.reg.FindPCO(pcoName) : s.dns.m_pDNS;
        const CZuDTD* type = s.Type(pco, typeName);
        ASSERT_NE(type, nullptr);
        value = type->CreateDV(ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS, nullptr, -1).release();
        OpenValue(flags, CString(pco->GetIdText()) + "." + typeName);
    }
    void OpenValue(DWORD flags, const CString& label)
    {
        ZuInstallStackHooks();
        core.m_dwFlags = flags;
        core.m_bEncodingPanel = (flags & ZU_WZ_ENCODING_PANEL) != 0;
        core.m_strTypeLabel = label;
        core.m_pName = &name;
        core.m_ppValue = &value;
        core.m_pRegistry = &dnstest::Set().reg;
        for (UINT id = ZU_ICON_OPTIONAL_ABSENT; id <= ZU_ICON_ALTERNATIVE_ON; ++id)
            core.SetPresenceIconIndex(id, static_cast<int>(100 + id - ZU_ICON_OPTIONAL_ABSENT));
        core.Refresh(true);
    }
    void TearDown() override
    {
        tree.DeleteAllItemsAndData();
        delete value;
    }

    // The row reached by names from the root row ("Question", "[0]", "QNAME").
    HTREEITEM Row(std::initializer_list<const char*> names) { return RowByNames(core, names); }
    CZuDV* At(const std::string& path) const { return dnstest::At(value, path); }
    std::string Hex() const { return dnstest::ToHex(core.m_encoding); }
    std::string Text(HTREEITEM row, int column) const { return core.GetColumnText(row, column).GetString(); }

    CTreeViewCore tree;
    CRecordingHost host;
    CZuPacketParasiticCore core{tree, host};
    CString name = "q";
    CZuDV* value = nullptr;
};

} // namespace wizardtest
