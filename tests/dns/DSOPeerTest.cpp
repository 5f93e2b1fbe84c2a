// DNS Push sessions with a fake peer (data/dso_peer.py: Python asyncio over TCP and over TLS on
// 127.0.0.1, since no Debian server speaks DSO): the Keepalive, SUBSCRIBE and UNSUBSCRIBE messages
// that we encode are read by the peer TLV for TLV, and the peer's Keepalive response, SUBSCRIBE
// response, PUSH and Retry Delay decode with our "StatefulDNS" types as tshark reads both
// directions (dns.dso.*, through the key log over TLS).
#include "tests/dns/DNSProviderSet.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include "datatypes/model/DVStrings.h"
#include "fieldtypes/fieldtypes.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace dnstest;

namespace {

void SetNum(CZuDV* v, const char* path, int64_t n)
{
    auto* i = ZuAsIntegerDV(At(v, path));
    ASSERT_NE(i, nullptr) << path;
    i->SetVal(n);
}

// A new message of the type with MESSAGE ID and RCODE set.
std::unique_ptr<CZuDV> NewMessage(const char* type, int64_t id)
{
    CDNSSet& s = Set();
    auto v = NewDV(*s.Type(s.dns.m_pStatefulDNS, type), ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS);
    SetNum(v.get(), "MESSAGE ID", id);
    SetNum(v.get(), "RCODE", 0);
    return v;
}

std::string Encoded(const char* type, const CZuDV* v)
{
    CDNSSet& s = Set();
    CZuBitString bits;
    s.Type(s.dns.m_pStatefulDNS, type)->EncodeValSpecific(v, bits, 0);
    return ToHex(bits);
}

// What one side says of a message: its id and its TLVs ("type:length" in order), then the
// keepalive timeouts and the retry delay ("-" when none).
struct CSeen
{
    std::string ids, tlvs, keepalive, retry;
};

void Join(std::string& list, const std::string& item)
{
    list += (list.empty() ? "" : ",") + item;
}

// Our reading of a stream: each message's type index, and what we read of it, by direction.
std::vector<int32_t> OurReading(const CZuBitString& stream, CSeen& seen, std::vector<std::unique_ptr<CZuDV>>& values)
{
    CDNSSet& s = Set();
    std::vector<int32_t> types;
    int32_t pos = 0;
    while (pos < static_cast<int32_t>(stream.GetLengthInBits())) {
        const int32_t start = pos;
        if (CPr_DNS::DSO_GetMsgLen(nullptr, stream, pos) != 2) break;
        CZuBitString one;
        stream.ExtractBits(static_cast<UINT>(start), one, static_cast<UINT>(pos - start));
        const int32_t index = s.dns.m_pStatefulDNS->GetTypeDiscrs()[0]->Get(one, nullptr);
        types.push_back(index);
        const CZuDTD* type = s.Choose(s.dns.m_pStatefulDNS, one, 0);
        if (!type) continue;
        int32_t end = 0;
        values.push_back(s.Decode(type, one, end, 0x2000));
        const CZuDV* v = values.back().get();
        EXPECT_EQ(end, static_cast<int32_t>(one.GetLengthInBits()));
        EXPECT_EQ(CheckFailure(v), "");
        Join(seen.ids, std::to_string(Num(v, "MESSAGE ID")));
        if (At(v, "DSO-TYPE"))
            Join(seen.tlvs, std::to_string(Num(v, "DSO-TYPE")) + ":" + std::to_string(Num(v, "DSO-LENGTH")));
        for (int32_t k = 0; k < std::max(0, Size(v, "Additional TLVs")); ++k) {
            const std::string t = "Additional TLVs[" + std::to_string(k) + "].";
            Join(seen.tlvs, std::to_string(Num(v, t + "DSO-TYPE")) + ":" + std::to_string(Num(v, t + "DSO-LENGTH")));
        }
        if (At(v, "DSO-DATA.INACTIVITY TIMEOUT")) {
            Join(seen.keepalive, std::to_string(Num(v, "DSO-DATA.INACTIVITY TIMEOUT")));
            Join(seen.keepalive, std::to_string(Num(v, "DSO-DATA.KEEPALIVE INTERVAL")));
        }
        if (At(v, "DSO-DATA.RETRY DELAY")) Join(seen.retry, std::to_string(Num(v, "DSO-DATA.RETRY DELAY")));
    }
    EXPECT_EQ(pos, static_cast<int32_t>(stream.GetLengthInBits()));
    if (seen.keepalive.empty()) seen.keepalive = "-";
    if (seen.retry.empty()) seen.retry = "-";
    return types;
}

class DSOPeer : public TempFolderTest, public testing::WithParamInterface<const char*>
{
};

TEST_P(DSOPeer, OurMessagesToThePeerAndItsAnswersReadAlike)
{
    auto keepalive = NewMessage("Keepalive Message", 1);
    SetNum(keepalive.get(), "DSO-DATA.INACTIVITY TIMEOUT", 15000);
    SetNum(keepalive.get(), "DSO-DATA.KEEPALIVE INTERVAL", 10000);
    auto* more = ZuAsArrayDV(At(keepalive.get(), "Additional TLVs"));
    ASSERT_NE(more, nullptr);
    more->SetSize(1);
    SetNum(keepalive.get(), "Additional TLVs[0].DSO-TYPE", 3);
    auto* padding = ZuAsFieldedDV(At(keepalive.get(), "Additional TLVs[0].DSO-DATA"));
    ASSERT_NE(padding, nullptr);
    padding->SetSize(4);
    auto subscribe = NewMessage("SUBSCRIBE Request", 2);
    ASSERT_TRUE(At(subscribe.get(), "DSO-DATA.NAME")->FromStr("_ipp._tcp.example", nullptr));
    SetNum(subscribe.get(), "DSO-DATA.TYPE", 1);
    auto unsubscribe = NewMessage("UNSUBSCRIBE Message", 3);
    SetNum(unsubscribe.get(), "SUBSCRIBE MESSAGE ID", 2);
    const std::vector<std::string> sent = {Encoded("Keepalive Message", keepalive.get()),
                                           Encoded("SUBSCRIBE Request", subscribe.get()),
                                           Encoded("UNSUBSCRIBE Message", unsubscribe.get())};

    if (!ZuTestToolAvailable("/usr/bin/python3")) GTEST_SKIP() << "python3 cannot run here";
    std::vector<std::string> args = {DataDir() + "/dso_peer.py", "session", m_dir, GetParam()};
    args.insert(args.end(), sent.begin(), sent.end());
    std::string out;
    const int rc = ZuTestRunTool("/usr/bin/python3", args, "", out);
    if (rc == 77) GTEST_SKIP() << "tcpdump, openssl or tshark cannot run here" << ZuTestToolSaid();
    ASSERT_EQ(rc, 0) << out;

    std::vector<std::string> peer;
    std::map<std::string, std::string> streams;
    std::map<std::string, CSeen> shark;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string what, a, b, c, d, e;
        words >> what >> a >> b >> c >> d >> e;
        if (what == "PEER") peer.push_back(a + " " + b);
        if (what == "STREAM") streams[a] = b;
        if (what == "DSOFRAME") {
            CSeen& seen = shark[a];
            Join(seen.ids, b);
            if (c != "-") Join(seen.tlvs, c);
            if (d != "-") Join(seen.keepalive, d);
            if (e != "-") Join(seen.retry, e);
        }
    }
    // The peer read our three messages with their TLVs.
    EXPECT_EQ(peer, (std::vector<std::string>{"1 1:8,3:4", "2 64:23", "3 66:2"}));
    std::map<std::string, CSeen> ours;
    std::vector<std::unique_ptr<CZuDV>> values;
    EXPECT_EQ(OurReading(Bits(FromHex(streams["c2s"])), ours["c2s"], values),
              (std::vector<int32_t>{CStatefulDNSTypeDiscr::kKeepaliveMessage, CStatefulDNSTypeDiscr::kSubscribeRequest,
                                    CStatefulDNSTypeDiscr::kUnsubscribeMessage}));
    EXPECT_EQ(OurReading(Bits(FromHex(streams["s2c"])), ours["s2c"], values),
              (std::vector<int32_t>{CStatefulDNSTypeDiscr::kKeepaliveMessage, CStatefulDNSTypeDiscr::kSubscribeResponse,
                                    CStatefulDNSTypeDiscr::kPushMessage, CStatefulDNSTypeDiscr::kRetryDelayMessage}));
    // The PUSH carries the A record of the subscribed name.
    const CZuDV* push = nullptr;
    for (const auto& v : values)
        if (At(v.get(), "DSO-DATA[0].RDATA")) push = v.get();
    ASSERT_NE(push, nullptr);
    const auto* name = ZuAsArrayDV(At(push, "DSO-DATA[0].NAME"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(CDNSDomainNameValBase::GetNameText(name).GetString()), "_ipp._tcp.example");
    EXPECT_EQ(Shown(At(push, "DSO-DATA[0].RDATA.A")).substr(0, 9), "192.0.2.9");
    if (shark.empty()) GTEST_SKIP() << "tshark read no DSO message";
    for (const char* dir : {"c2s", "s2c"}) {
        SCOPED_TRACE(dir);
        if (shark[dir].keepalive.empty()) shark[dir].keepalive = "-";
        if (shark[dir].retry.empty()) shark[dir].retry = "-";
        EXPECT_EQ(ours[dir].ids, shark[dir].ids);
        EXPECT_EQ(ours[dir].tlvs, shark[dir].tlvs);
        EXPECT_EQ(ours[dir].keepalive, shark[dir].keepalive);
        EXPECT_EQ(ours[dir].retry, shark[dir].retry);
    }
}

INSTANTIATE_TEST_SUITE_P(TCPAndTLS, DSOPeer, testing::Values("tcp", "tls"));

} // namespace
