// DNS answers over TCP with segments missing from the capture and segments out of order (scapy
// captures, tests/dns/data/dns_tcp_gaps.py), decoded frame by frame at the Ethernet root through
// the IP family and the DNS definitions, against tshark. After a gap the stream resumes where
// tshark's default reassembly resumes it: the answer in progress ends as partial and the next
// answer starts where that one's length says it ends, or with the octets after the gap; what the
// missing octets complete when they arrive late comes out where tshark's out-of-order reassembly
// puts it. Every answer is compared with tshark's field by field, and no answer comes out that
// tshark does not decode.
#include "tests/dns/DNSTestSupport.h"
#include "tests/ip/IPLayerSupport.h"

#include "fieldtypes/dns/DNSDomainName.h"
#include "protocols/dns/dns.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

namespace {

using iptest::CDecodedFrame;
using iptest::CStackDecoder;
using Strings = std::vector<std::string>;

// One DNS message as tshark shows it: its fields in order (every occurrence).
struct CSharkMessage
{
    int frame = 0;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string Get(const std::string& name, size_t occurrence = 0) const
    {
        for (const auto& [k, v] : fields)
            if (k == name && occurrence-- == 0) return v;
        return "<none>";
    }
    Strings All(const std::string& name) const
    {
        Strings out;
        for (const auto& [k, v] : fields)
            if (k == name) out.push_back(v);
        return out;
    }
};

// Per capture and reading ("default", "ooo"): tshark's messages in frame order.
using CSharkReadings = std::map<std::string, std::map<std::string, std::vector<CSharkMessage>>>;

CSharkReadings ParseReadings(const std::string& out)
{
    CSharkReadings r;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string tag, name, mode, key;
        int frame = 0;
        if (!(in >> tag >> name >> mode >> frame >> key) || tag != "DNS") continue;
        std::string value;
        std::getline(in, value);
        if (!value.empty() && value[0] == ' ') value.erase(0, 1);
        std::vector<CSharkMessage>& list = r[name][mode];
        if (key == "#")
            list.push_back(CSharkMessage{frame, {}});
        else if (!list.empty())
            list.back().fields.emplace_back(key, value);
    }
    return r;
}

std::string Hex16(int64_t v)
{
    char b[16];
    std::snprintf(b, sizeof b, "0x%04llx", static_cast<unsigned long long>(v));
    return b;
}

using dnstest::At;

int64_t Int(const CZuDV* v, const std::string& path)
{
    return dnstest::Num(v, path);
}

std::string NameText(const CZuDV* v)
{
    const auto* arr = v ? ZuAsArrayDV(const_cast<CZuDV*>(v)) : nullptr;
    if (!arr) return "<none>";
    const std::string text = CDNSDomainNameValBase::GetNameText(arr).GetString();
    return text.empty() ? "<Root>" : text;
}

// The octets of a decoded answer's message (after its length): the flags word is read there.
int64_t FlagsWord(const CZuDV* msg)
{
    CZuBitString bits;
    msg->Encode(bits, 0);
    return bits.GetLengthInBits() >= 48 ? static_cast<int64_t>(bits.GetBits(32, 16, 0)) : -1;
}

// Our reading of one answer in tshark's field names.
std::vector<std::pair<std::string, std::string>> OurFields(const CZuDV* msg)
{
    std::vector<std::pair<std::string, std::string>> f;
    f.emplace_back("dns.length", std::to_string(Int(msg, "Length")));
    f.emplace_back("dns.id", Hex16(Int(msg, "ID")));
    f.emplace_back("dns.flags", Hex16(FlagsWord(msg)));
    f.emplace_back("dns.count.queries", std::to_string(Int(msg, "QDCOUNT")));
    f.emplace_back("dns.count.answers", std::to_string(Int(msg, "ANCOUNT")));
    f.emplace_back("dns.count.auth_rr", std::to_string(Int(msg, "NSCOUNT")));
    f.emplace_back("dns.count.add_rr", std::to_string(Int(msg, "ARCOUNT")));
    for (int64_t i = 0; i < Int(msg, "QDCOUNT"); ++i) {
        const std::string q = "Question[" + std::to_string(i) + "].";
        f.emplace_back("dns.qry.name", NameText(At(msg, q + "QNAME")));
        f.emplace_back("dns.qry.type", std::to_string(Int(msg, q + "QTYPE")));
        f.emplace_back("dns.qry.class", Hex16(Int(msg, q + "QCLASS")));
    }
    for (int64_t i = 0; i < Int(msg, "ANCOUNT"); ++i) {
        const std::string r = "Answer[" + std::to_string(i) + "].";
        f.emplace_back("dns.resp.name", NameText(At(msg, r + "NAME")));
        f.emplace_back("dns.resp.type", std::to_string(Int(msg, r + "TYPE")));
        f.emplace_back("dns.resp.class", Hex16(Int(msg, r + "CLASS")));
        f.emplace_back("dns.resp.ttl", std::to_string(Int(msg, r + "TTL")));
        f.emplace_back("dns.resp.len", std::to_string(Int(msg, r + "RDLENGTH")));
        const CZuDV* strings = At(msg, r + "RDATA.TXT");
        const auto* arr = strings ? ZuAsArrayDV(const_cast<CZuDV*>(strings)) : nullptr;
        for (int32_t k = 0; arr && k < arr->GetSize(); ++k) {
            const CZuDV* s = arr->GetSubValAt(k);
            f.emplace_back("dns.txt.length", std::to_string(Int(s, "length")));
            std::string chars;
            if (const auto* text = ZuAsCharStrDV(At(s, "data")))
                for (int32_t c = 0; c < text->GetChars().GetLength(); ++c)
                    chars += static_cast<char>(text->GetChars().GetAt(c));
            f.emplace_back("dns.txt", chars);
        }
    }
    return f;
}

// The IP family and the DNS definitions on a registry of their own.
struct CIPAndDNS
{
    CIPAndDNS()
    {
        CPr_IPFamily::ConstructIPFamily(ip, 0);
        dns.PerformConstruction();
        reg.Finish();
    }
    CZuDataTypeRegistry reg{1};
    CPr_IPFamily ip{reg};
    CPr_DNS dns{ip};
};

class DNSOverTCPGaps : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!ZuTestToolAvailable("tshark")) return;
        std::string out;
        if (ZuTestRunTool("/usr/bin/python3", {"-c", "import scapy.all"}, "", out) != 0) return;
        s_dir = (std::filesystem::temp_directory_path() / "zu-dns-gaps-XXXXXX").string();
        if (!mkdtemp(s_dir.data())) {
            s_dir.clear();
            return;
        }
        s_status = ZuTestRunTool("timeout", {"120", "/usr/bin/python3", dnstest::DataDir() + "/dns_tcp_gaps.py", s_dir},
                                 "", out);
        s_readings = ParseReadings(out);
    }
    static void TearDownTestSuite()
    {
        if (!s_dir.empty()) std::filesystem::remove_all(s_dir);
    }
    void SetUp() override
    {
        if (s_dir.empty()) GTEST_SKIP() << "tshark or python3-scapy is not installed";
        ASSERT_EQ(s_status, 0) << "making the captures failed";
    }

    // Decodes the capture; per frame (from 1) the answers that came out of it.
    std::map<int, std::vector<const CZuDV*>> DecodeCapture(const std::string& name, std::vector<std::string>& rows)
    {
        uint32_t linkType = 0;
        const std::vector<iptest::Bytes> frames = iptest::ReadPcapRecords(s_dir + "/" + name + ".pcap", linkType);
        EXPECT_EQ(linkType, 1u);
        // A decoder of its own per capture (its streams start afresh); above TCP only DNS, as
        // the capture import's port map chooses it for port 53.
        m_decoders.push_back(std::make_unique<CStackDecoder>(m_set.reg));
        CStackDecoder& decoder = *m_decoders.back();
        CArrayEx<CZuPCO*> allowed;
        for (CZuPCO* p : {m_set.ip.m_pEthernet, m_set.ip.m_pIPv4, m_set.ip.m_pTCP, m_set.dns.m_pDNS})
            allowed.Add(p);
        decoder.SetAllowed(std::move(allowed));
        std::map<int, std::vector<const CZuDV*>> out;
        for (size_t k = 0; k < frames.size(); ++k) {
            const CDecodedFrame& d = decoder.Decode(m_set.ip.m_pEthernet, frames[k]);
            for (const iptest::CPdu& p : d.pdus)
                if (p.pco == "DNS") out[static_cast<int>(k + 1)].push_back(p.val);
            for (const std::string& r : d.pcoRows)
                rows.push_back(std::to_string(k + 1) + ": " + r);
        }
        return out;
    }

    void Compare(const std::string& name)
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(s_readings.count(name));
        const auto& readings = s_readings.at(name);
        // Where each answer comes out: in the frame tshark's default reassembly decodes it in, else
        // in the frame its out-of-order reassembly does.
        std::map<std::string, const CSharkMessage*> expected;
        for (const char* mode : {"ooo", "default"}) {
            const auto it = readings.find(mode);
            if (it == readings.end()) continue;
            for (const CSharkMessage& m : it->second)
                expected[m.Get("dns.id")] = &m;
        }
        std::vector<std::string> rows;
        const std::map<int, std::vector<const CZuDV*>> ours = DecodeCapture(name, rows);
        std::string dump;
        for (const std::string& r : rows)
            dump += r + "\n";
        SCOPED_TRACE(dump);
        std::map<std::string, int> seen;
        for (const auto& [frame, messages] : ours)
            for (const CZuDV* msg : messages) {
                const std::string id = Hex16(Int(msg, "ID"));
                SCOPED_TRACE("answer " + id + " in frame " + std::to_string(frame));
                ++seen[id];
                const auto e = expected.find(id);
                if (e == expected.end()) {
                    ADD_FAILURE() << "tshark decodes no such answer";
                    continue;
                }
                EXPECT_EQ(frame, e->second->frame);
                // Every field we read, with tshark's value (tshark's n-th occurrence of a name
                // for our n-th).
                std::map<std::string, size_t> occurrence;
                for (const auto& [field, value] : OurFields(msg))
                    EXPECT_EQ(value, e->second->Get(field, occurrence[field]++)) << field;
            }
        for (const auto& [id, m] : expected)
            EXPECT_EQ(seen[id], 1) << "answer " << id << " (tshark: frame " << m->frame << ")";
    }

    CIPAndDNS m_set;
    std::vector<std::unique_ptr<CStackDecoder>> m_decoders;

    static inline std::string s_dir;
    static inline int s_status = -1;
    static inline CSharkReadings s_readings;
};

TEST_F(DNSOverTCPGaps, AnswersAfterAGapResumeAsTsharkResumesThem)
{
    for (const char* name : {"gap_inside", "gap_whole", "gap_in_long"})
        Compare(name);
}

TEST_F(DNSOverTCPGaps, SegmentsOutOfOrderArePlacedBySequenceNumber)
{
    for (const char* name : {"gap_filled_late", "reorder_whole", "reorder_split", "reorder_three"})
        Compare(name);
}

} // namespace
