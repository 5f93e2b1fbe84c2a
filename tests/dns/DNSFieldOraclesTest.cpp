// The DNS field types and stream framing against independent readers: dig and a dnspython server
// over TCP (message boundaries as tshark reassembles them), dnspython's type bit maps, TSIG
// errors and dynamic updates, A6 records crafted with struct, and hand-made DSO sessions, each
// read by tshark from the same octets (data/dns_oracle.py).
#include "fieldtypes/dns/DNSDomainName.h"
#include "fieldtypes/dns/DNSRecordFields.h"
#include "fieldtypes/fieldtypes.h"
#include "protocols/dns/dns.h"
#include "tests/dns/DNSTestSupport.h"
#include "tests/dns/DSOTestTypes.h"
#include "tests/support/TempFolder.h"

#include "datatypes/model/DVStrings.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace dnstest;

namespace {

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

class DNSFieldOracles : public TempFolderTest
{
protected:
    // The oracle's lines, each cut into words; false (skip) when it cannot run here.
    bool Run(const std::string& what, std::vector<std::vector<std::string>>& lines)
    {
        std::string out;
        int rc = 0;
        if (!RunOracle({what, m_dir}, out, rc)) return false;
        EXPECT_EQ(rc, 0) << out;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(Words(line));
        return true;
    }
};

// The ids of the messages that TCP_GetMsgLen cuts from a stream.
std::vector<std::string> FramedIds(const CZuBitString& stream, int32_t& end)
{
    std::vector<std::string> ids;
    int32_t pos = 0;
    for (;;) {
        const int32_t start = pos;
        if (CPr_DNS::TCP_GetMsgLen(nullptr, stream, pos) != 2) break;
        if (pos - start >= 32) ids.push_back(std::to_string(stream.GetBits(static_cast<UINT>(start + 16), 16, 0)));
    }
    end = pos;
    return ids;
}

TEST_F(DNSFieldOracles, TCPFramingCutsTheMessagesTsharkReassembles)
{
    std::vector<std::vector<std::string>> lines;
    if (!Run("tcp-stream", lines)) GTEST_SKIP() << "dig, tcpdump or tshark cannot run here";
    std::map<std::string, std::string> streams;
    std::map<std::string, std::vector<std::string>> ids;
    for (const auto& w : lines) {
        if (w.size() >= 4 && w[0] == "STREAM") streams[w[1] + " " + w[2]] = w[3];
        if (w.size() >= 3 && w[0] == "IDS") ids[w[1] + " " + w[2]] = std::vector<std::string>(w.begin() + 3, w.end());
    }
    // dig's connection and the hand client's, both ways.
    ASSERT_GE(streams.size(), 4u);
    for (const auto& [key, hex] : streams) {
        SCOPED_TRACE(key);
        const CZuBitString stream = Bits(FromHex(hex));
        int32_t end = 0;
        const std::vector<std::string> ours = FramedIds(stream, end);
        EXPECT_EQ(end, static_cast<int32_t>(stream.GetLengthInBits()));
        EXPECT_GE(ours.size(), 3u);
        EXPECT_EQ(ours, ids[key]);
    }
}

// An element of "Type Bit Maps": window, length, the bits.
struct CBitMaps
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDMembered::CSizeDepLinear octets{8, 1, 0};
    CPad<CZuDTDStruct> block{0, 0, 0, 0, 0};
    CSpreadArray maps{&block};
    CBitMaps()
    {
        block.AddMbr(CZuIdentified("Window Block"), &u8, FALSE, nullptr);
        block.AddMbr(CZuIdentified("Bitmap Length"), &u8, FALSE, nullptr);
        block.AddSizedMbr(CZuIdentified("Bit Maps"), CDNSFlagBits::Default(), "Bitmap Length", &octets);
    }
};

TEST_F(DNSFieldOracles, TypeBitMapsNameTheTypesDnspythonAndTsharkShow)
{
    std::vector<std::vector<std::string>> lines;
    if (!Run("bitmaps", lines)) GTEST_SKIP() << "tshark cannot run here";
    CBitMaps t;
    int checked = 0;
    for (size_t i = 0; i + 2 < lines.size(); ++i) {
        const auto& w = lines[i];
        if (w.size() < 3 || w[0] != "BITMAP") continue;
        SCOPED_TRACE(w[1]);
        const CZuBitString bits = Bits(FromHex(w[2]));
        auto v = NewDV(t.maps);
        int32_t pos = 0;
        t.maps.DecodeValSpecific(v.get(), bits, pos, 0);
        EXPECT_EQ(pos, static_cast<int32_t>(bits.GetLengthInBits()));
        std::string names;
        for (int32_t k = 0; k < Size(v.get(), ""); ++k) {
            CZuDV* map = At(v.get(), "[" + std::to_string(k) + "].Bit Maps");
            ASSERT_NE(map, nullptr);
            EXPECT_EQ(CheckFailure(map), "");
            CString line;
            CDNSFlagBits::Default()->FormatValDecorations(map, line, 0);
            std::string text = line.GetString();
            ASSERT_GE(text.size(), 3u);
            text = text.substr(2, text.size() - 3);
            for (size_t c; (c = text.find(", ")) != std::string::npos;)
                text.replace(c, 2, " ");
            names += (names.empty() ? "" : " ") + text;
        }
        const auto& dnspython = lines[i + 1];
        const auto& shark = lines[i + 2];
        auto joined = [](const std::vector<std::string>& l) {
            std::string s;
            for (size_t k = 1; k < l.size(); ++k)
                s += (k > 1 ? " " : "") + l[k];
            return s;
        };
        EXPECT_EQ(names, "A AAAA URI");
        EXPECT_EQ(names, joined(dnspython));
        EXPECT_EQ(names, joined(shark));
        ++checked;
    }
    EXPECT_EQ(checked, 2);
}

// The TSIG RDATA with its extended RCODE.
struct CTSIG
{
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDInteger u48{FALSE, 48, TRUE, 0};
    CDNSDomainName name{1, 1, 63, 0, 1};
    CZuDTDOctetStr octets;
    CDNSExtendedRCODE error{FALSE, 16, TRUE, 0};
    CZuDTDMembered::CSizeDepLinear octetSize{1, 1, 0};
    CZuDTDStruct rdata;
    CTSIG()
    {
        const char* names[] = {"No error", "Format error", "Server failure", "Name error", "Not implemented", "Refused",
                               "YXDomain", "YXRRSet",      "NXRRSet",        "NotAuth",    "NotZone"};
        for (int i = 0; i < 11; ++i)
            error.AddNamedVal(i, CZuIdentified(names[i]));
        rdata.AddMbr(CZuIdentified("Algorithm Name"), &name, FALSE, nullptr);
        rdata.AddMbr(CZuIdentified("Time Signed"), &u48, FALSE, nullptr);
        rdata.AddMbr(CZuIdentified("Fudge"), &u16, FALSE, nullptr);
        rdata.AddMbr(CZuIdentified("MAC Size"), &u16, FALSE, nullptr);
        rdata.AddSizedMbr(CZuIdentified("MAC"), &octets, "MAC Size", &octetSize);
        rdata.AddMbr(CZuIdentified("Original ID"), &u16, FALSE, nullptr);
        rdata.AddMbr(CZuIdentified("Error"), &error, FALSE, nullptr);
        rdata.AddMbr(CZuIdentified("Other Len"), &u16, FALSE, nullptr);
        rdata.AddSizedMbr(CZuIdentified("Other Data"), &octets, "Other Len", &octetSize);
    }
};

TEST_F(DNSFieldOracles, TSIGErrorsShowAsNumbers)
{
    std::vector<std::vector<std::string>> lines;
    if (!Run("tsig", lines)) GTEST_SKIP() << "tshark cannot run here";
    CTSIG t;
    int checked = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const auto& w = lines[i];
        if (w.size() < 3 || w[0] != "TSIG") continue;
        SCOPED_TRACE(w[1]);
        const CZuBitString bits = Bits(FromHex(w[2]));
        auto v = NewDV(t.rdata);
        int32_t pos = 0;
        t.rdata.DecodeValSpecific(v.get(), bits, pos, 0);
        EXPECT_EQ(pos, static_cast<int32_t>(bits.GetLengthInBits()));
        EXPECT_EQ(std::to_string(Num(v.get(), "Error")), w[1]);
        ASSERT_GE(lines[i + 1].size(), 2u);
        EXPECT_EQ(std::to_string(Num(v.get(), "Error")), lines[i + 1][1]);
        EXPECT_EQ(Shown(At(v.get(), "Error")), w[1]);
        ++checked;
    }
    EXPECT_EQ(checked, 3);
}

// A dynamic update: header, one zone entry, one update record.
struct CUpdate
{
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDInteger u32{FALSE, 32, TRUE, 0};
    CDNSDomainName zone{1, 1, 63, 0, 1};
    CDNSDomainName owner{1, 1, 63, 0, 1};
    CDNSRecord rr;
    CZuDTDStruct msg;
    CUpdate()
    {
        rr.AddMbr(CZuIdentified("NAME"), &owner, FALSE, nullptr);
        rr.AddMbr(CZuIdentified("TYPE"), &u16, FALSE, nullptr);
        rr.AddMbr(CZuIdentified("CLASS"), &u16, FALSE, nullptr);
        rr.AddMbr(CZuIdentified("TTL"), &u32, FALSE, nullptr);
        rr.AddLenMember(CZuIdentified("RDLENGTH"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
        rr.AddRDATAMbr(CZuIdentified("RDATA"), CIPv4Address::GetShared());
        for (const char* m : {"ID", "Flags", "ZOCOUNT", "PRCOUNT", "UPCOUNT", "ADCOUNT"})
            msg.AddMbr(CZuIdentified(m), &u16, FALSE, nullptr);
        msg.AddMbr(CZuIdentified("ZNAME"), &zone, FALSE, nullptr);
        msg.AddMbr(CZuIdentified("ZTYPE"), &u16, FALSE, nullptr);
        msg.AddMbr(CZuIdentified("ZCLASS"), &u16, FALSE, nullptr);
        msg.AddMbr(CZuIdentified("Update"), &rr, FALSE, nullptr);
    }
};

TEST_F(DNSFieldOracles, DeleteRRsetDecodesWithoutRDATA)
{
    std::vector<std::vector<std::string>> lines;
    if (!Run("update", lines)) GTEST_SKIP() << "tshark cannot run here";
    ASSERT_GE(lines.size(), 2u);
    ASSERT_EQ(lines[0].size(), 2u);
    CUpdate t;
    const CZuBitString bits = Bits(FromHex(lines[0][1]));
    auto v = NewDV(t.msg);
    int32_t pos = 0;
    t.msg.DecodeValSpecific(v.get(), bits, pos, 0);
    EXPECT_EQ(pos, static_cast<int32_t>(bits.GetLengthInBits()));
    EXPECT_EQ(Num(v.get(), "UPCOUNT"), 1);
    EXPECT_EQ(Num(v.get(), "Update.TYPE"), 1);
    EXPECT_EQ(Num(v.get(), "Update.CLASS"), 255);
    EXPECT_EQ(std::to_string(Num(v.get(), "Update.RDLENGTH")), lines[1].size() > 1 ? lines[1][1] : "?");
    EXPECT_EQ(At(v.get(), "Update.RDATA"), nullptr);
    EXPECT_EQ(std::string(CDNSDomainNameValBase::GetNameText(ZuAsArrayDV(At(v.get(), "Update.NAME")))), "www.example");
}

struct CA6
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CDNSDomainName name{1, 1, 63, 0, 1};
    CZuDCInteger zero{0};
    CZuDCNot notZero{&zero};
    CZuDTDStruct rdata;
    CA6()
    {
        rdata.AddMbr(CZuIdentified("Prefix len"), &u8, FALSE, nullptr);
        rdata.AddMbr(CZuIdentified("Address suffix"), CDNSIPv6Suffix::Default(), FALSE, nullptr);
        rdata.AddCondMbr(CZuIdentified("Prefix name"), &name, "Prefix len", &notZero, nullptr);
    }
};

TEST_F(DNSFieldOracles, A6SuffixSizesFollowThePrefixAsTsharkReadsThem)
{
    std::vector<std::vector<std::string>> lines;
    if (!Run("a6", lines)) GTEST_SKIP() << "tshark cannot run here";
    CA6 t;
    const std::map<std::string, int32_t> sizes = {{"0", 16}, {"1", 16}, {"64", 8}, {"120", 1}, {"127", 1}, {"128", 0}};
    int checked = 0;
    for (const auto& w : lines) {
        if (w.size() < 5 || w[0] != "A6") continue;
        SCOPED_TRACE(w[1]);
        const Bytes rdata = FromHex(w[2]);
        const CZuBitString bits = Bits(rdata);
        auto v = NewDV(t.rdata);
        int32_t pos = 0;
        t.rdata.DecodeValSpecific(v.get(), bits, pos, 0);
        EXPECT_EQ(pos, static_cast<int32_t>(bits.GetLengthInBits()));
        EXPECT_EQ(std::to_string(Num(v.get(), "Prefix len")), w[3]);
        const int32_t size = Size(v.get(), "Address suffix");
        EXPECT_EQ(size, sizes.at(w[1]));
        EXPECT_EQ(CheckFailure(v.get()), "");
        // tshark's suffix: the address whose last octets are ours.
        const std::string ours = w[2].substr(2, static_cast<size_t>(size) * 2);
        if (size > 0)
            EXPECT_EQ(w[4].substr(w[4].size() - ours.size()), ours);
        else
            EXPECT_EQ(w[4], "-");
        ++checked;
    }
    EXPECT_EQ(checked, 6);
}

using CDSO = CDSOTestTypes;

TEST_F(DNSFieldOracles, DSOSessionsReadAlikeByTsharkAndUs)
{
    std::vector<std::vector<std::string>> lines;
    if (!Run("dso", lines)) GTEST_SKIP() << "tcpdump or tshark cannot run here";
    CDSO t;
    CStatefulDNSTypeDiscr discr;
    std::map<std::string, std::string> ourIds, ourTLVs, sharkIds, sharkTLVs;
    std::map<std::string, std::vector<int32_t>> types;
    auto add = [](std::string& list, const std::string& item) {
        if (item.empty()) return;
        list += (list.empty() ? "" : ",") + item;
    };
    for (const auto& w : lines) {
        if (w.size() >= 3 && w[0] == "STREAM") {
            const CZuBitString stream = Bits(FromHex(w[2]));
            int32_t pos = 0;
            for (;;) {
                const int32_t start = pos;
                if (CPr_DNS::DSO_GetMsgLen(nullptr, stream, pos) != 2) break;
                CZuBitString one;
                stream.ExtractBits(static_cast<UINT>(start), one, static_cast<UINT>(pos - start));
                types[w[1]].push_back(discr.Get(one, nullptr));
                auto v = NewDV(t.msg);
                int32_t at = 0;
                t.msg.DecodeValSpecific(v.get(), one, at, 0);
                EXPECT_EQ(at, static_cast<int32_t>(one.GetLengthInBits()));
                add(ourIds[w[1]], std::to_string(Num(v.get(), "ID")));
                for (int32_t k = 0; k < Size(v.get(), "TLVs"); ++k) {
                    const std::string tl = "TLVs[" + std::to_string(k) + "].";
                    add(ourTLVs[w[1]], std::to_string(Num(v.get(), tl + "DSO-TYPE")) + ":" +
                                           std::to_string(Num(v.get(), tl + "DSO-LENGTH")));
                }
            }
            EXPECT_EQ(pos, static_cast<int32_t>(stream.GetLengthInBits()));
        }
        if (w.size() >= 3 && w[0] == "DSOFRAME") {
            add(sharkIds[w[1]], w[2]);
            if (w.size() >= 4) add(sharkTLVs[w[1]], w[3]);
        }
    }
    if (sharkIds.empty()) GTEST_SKIP() << "the capture holds no DSO message";
    for (const char* dir : {"c2s", "s2c"}) {
        SCOPED_TRACE(dir);
        EXPECT_EQ(ourIds[dir], sharkIds[dir]);
        EXPECT_EQ(ourTLVs[dir], sharkTLVs[dir]);
    }
    // Keepalive 5, SUBSCRIBE 0, UNSUBSCRIBE 3; keepalive response 5, retry delay 6, the
    // header-only SUBSCRIBE response 1, PUSH 2.
    EXPECT_EQ(types["c2s"], (std::vector<int32_t>{5, 0, 3}));
    EXPECT_EQ(types["s2c"], (std::vector<int32_t>{5, 6, 1, 2}));
}

} // namespace
