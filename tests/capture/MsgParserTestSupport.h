// The captured-frame decoder's tests: the IP family with the DNS and NTP definitions, messages
// made from frames, and a comparable picture of one decode (rows, codes, addresses, the values
// of the PDU tree) for the sequential pass and the re-decode of a message.
#pragma once

#include "capture/parser/MsgParser.h"
#include "tests/capture/UpperProtocolSet.h"
#include "tests/support/TempFolder.h"

#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ValRef.h"
#include "decoding_settings/portmap/DefaultPorts.h"
#include "protocols/dns/dns.h"
#include "protocols/ntp_quic_mime/NTPProvider.h"
#include "stack/provider/Encoco.h"
#include "stack/provider/ProviderState.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace msgparsertest {

using CUpperSet = CUpperProtocolSet;

// One set for the tests that share it, made on first use.
inline CUpperSet& SharedUpperSet()
{
    static CUpperSet set;
    return set;
}

// A fixture with a folder of its own and the shared set's registry current.
class CUpperSetTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ZuSetCurrentRegistry(&SharedUpperSet().reg);
    }
    void TearDown() override
    {
        ZuSetCurrentRegistry(nullptr);
        TempFolderTest::TearDown();
    }
};

// A captured frame as the trace store makes it (the caller keeps the one count it takes).
inline stock_msg* MakeFrameMsg(const std::vector<uint8_t>& frame, int32_t linkType, int32_t number,
                               uint32_t wireLength = kNoWireLength, uint32_t seconds = 1000)
{
    auto* msg = new stock_msg();
    msg->AddRef();
    msg->m_Header[0] = zu_msg_kind::frame;
    msg->SetMessageNumber(number);
    msg->Set32(zu_msg_header::frameNumber, number + 1);
    msg->Set32(zu_msg_header::timeSeconds, static_cast<int32_t>(seconds));
    msg->Set32(zu_msg_header::timeNanoseconds, 0);
    msg->SetRaw(frame.data(), static_cast<int>(frame.size()), false);
    msg->m_LinkType = linkType;
    msg->m_WireLength = wireLength;
    return msg;
}

struct CMsgReleaser
{
    void operator()(stock_msg* m) const { stock_msg::Release(m); }
};
using MsgPtr = std::unique_ptr<stock_msg, CMsgReleaser>;

// Every value of a tree with its name path, kind and value text, one line each, depth first.
inline void DescribeValues(const CZuPDUNode& node, const CZuTree<CZuPCO*>& pcos, std::ostringstream& os, int depth)
{
    for (int64_t i = 0; i < node.GetChildCount(); ++i) {
        const CZuPDUNode* child = node.GetChild(i);
        const CZuTree<CZuPCO*>* pco = i < pcos.GetChildCount() ? pcos.GetChild(i) : nullptr;
        os << std::string(depth, ' ') << (pco && pco->GetValue() ? pco->GetValue()->GetIdText() : "?") << ": ";
        if (const CZuDV* v = child->GetValue()) os << v->GetDisplayText(TRUE).GetString();
        os << "\n";
        if (pco) DescribeValues(*child, *pco, os, depth + 1);
    }
}

// What one decode gave: the rows with their column texts, the codes, addresses, decoder code,
// counts and the values of the PDU tree.
inline std::string DescribeDecode(const stock_msg& msg, const std::vector<int32_t>& codes,
                                  const CZuProvider::CDecodedMessage& record)
{
    std::ostringstream os;
    os << "codes";
    for (int32_t c : codes)
        os << " " << c;
    os << "\nsource " << msg.m_Addr1.ToString(true).GetString() << " destination "
       << msg.m_Addr2.ToString(true).GetString() << " errors " << msg.m_ErrorCount << " warnings " << msg.m_WarningCount
       << " summary length " << msg.m_SummaryLength << "\n";
    if (const CViewList* rows = msg.GetRows())
        for (const view_data& r : *rows) {
            os << r.kind << "/" << r.level << "/" << r.flags << "/" << r.dwMessageNumber << " " << r.text.GetString()
               << " [" << r.nFirstBit << "," << r.nLastBit << "] " << r.strBitPattern.GetString();
            if (r.pTexts)
                for (const CString& t : r.pTexts->texts)
                    os << "|" << t.GetString();
            os << "\n";
        }
    DescribeValues(record.values, record.pcos, os, 0);
    return os.str();
}

// The number of records in the encoding context's TLS key list.
inline int32_t KeyCount(CZuEncoco* encoco)
{
    if (!encoco) return -1;
    CZuDV* tls = CZuDVRef(encoco, 0).GetSubValByName("TLS").GetVal();
    auto* st = ZuAsStructuredDV(tls);
    const int32_t k = st ? st->FindMbrIdx("Keys") : -1;
    CZuDV* keys = k >= 0 ? st->GetOrCreateSubVal(k, ZU_DV_MBR_DEFAULTS) : nullptr;
    auto* list = ZuAsArrayDV(keys);
    return list ? list->GetSize() : -1;
}

} // namespace msgparsertest
