// The record types RP to IPSECKEY and the EDNS options decoded as tshark and dnspython read them:
// dnsmasq serves a record of every type and dig asks for each over UDP and TCP with EDNS; dig
// sends cookie, NSID, client-subnet, padding, keepalive and an unassigned option; dnspython makes
// queries with every named option. Each message decodes field for field alike in both record sets,
// and encoding it with "Preserve" gives the captured octets (data/dns_rr_oracle.py).
#include "tests/dns/DNSProviderSet.h"
#include "tests/support/TempFolder.h"

#include "datatypes/model/DVStrings.h"
#include "fieldtypes/fieldtypes.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

using namespace dnstest;

namespace {

struct CMessage
{
    std::string form;
    Bytes octets;
    std::map<std::string, std::string> shark;
    std::map<std::string, std::string> python;
};

std::vector<std::string> Split(const std::string& text, char sep)
{
    std::vector<std::string> out;
    std::string cell;
    std::istringstream in(text);
    while (std::getline(in, cell, sep))
        out.push_back(cell);
    if (!text.empty() && text.back() == sep) out.emplace_back();
    return out;
}

std::vector<CMessage> ParseMessages(const std::string& text)
{
    std::vector<CMessage> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> cells = Split(line, '\t');
        if (cells.size() == 3 && cells[0] == "MSG") {
            out.push_back({cells[1], FromHex(cells[2]), {}, {}});
        } else if (cells.size() >= 2 && (cells[0] == "T" || cells[0] == "P") && !out.empty()) {
            (cells[0] == "T" ? out.back().shark : out.back().python)[cells[1]] = cells.size() > 2 ? cells[2] : "";
        }
    }
    return out;
}

std::string ValueText(const CZuDV* v, const std::string& kind, const std::string& path)
{
    if (!v) return "<none>";
    auto* f = ZuAsFieldedDV(const_cast<CZuDV*>(v));
    if (kind == "int") return std::to_string(CZuDVRef(v, 1).GetVal64());
    if (kind == "name") {
        const auto* arr = ZuAsArrayDV(const_cast<CZuDV*>(v));
        return arr ? std::string(CDNSDomainNameValBase::GetNameText(arr).GetString()) : "?";
    }
    if (kind == "hex") return f ? ToHex(*f->GetBitStorage()) : "?";
    if (kind == "text" || kind == "charhex") {
        const auto* chars = ZuAsCharStrDV(const_cast<CZuDV*>(v));
        if (!chars) return "?";
        const std::string text = chars->GetChars().GetStr().GetString();
        if (kind == "text") return text;
        Bytes octets(text.begin(), text.end());
        return ToHex(Bits(octets));
    }
    if (kind == "ip") {
        const std::string shown = Shown(v);
        return shown.substr(0, shown.find(' '));
    }
    if (kind == "bitsip" && f) {
        // The prefix bits, completed with zero bits to a whole address.
        const bool v4 = path.find("v4") != std::string::npos;
        unsigned char addr[16] = {};
        const CZuBitString& bits = *f->GetBitStorage();
        for (UINT i = 0; i < bits.GetLengthInBits() && i < (v4 ? 32u : 128u); ++i)
            if (bits.GetBits(i, 1, 0)) addr[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
        char text[64];
        inet_ntop(v4 ? AF_INET : AF_INET6, addr, text, sizeof text);
        return text;
    }
    return "?";
}

// The values at the path below the value: "[*]" every element, "a/b" the first member present,
// "#ext" the generic options, "#codes" the option codes in the order received.
void Expand(const CZuDV* base, const std::string& path, const std::string& kind, std::vector<std::string>& out)
{
    if (path == "#codes") {
        std::vector<std::pair<int32_t, int64_t>> codes;
        const auto* sv = ZuAsStructDV(const_cast<CZuDV*>(base));
        if (!sv) return;
        auto take = [&](const CZuDV* option, const char* code) {
            if (option && option->HasEncPos())
                codes.emplace_back(option->GetEncPos().valuePos.first, Num(option, code));
        };
        for (int32_t i = 0; i < sv->GetMemberedDTD()->GetMbrCount(); ++i)
            if (const auto* arr = ZuAsArrayDV(sv->GetSubValAt(i)))
                for (int32_t k = 0; k < arr->GetSize(); ++k)
                    take(arr->GetSubValAt(k), "OPTION-CODE");
        if (const auto* ext = ZuAsArrayDV(sv->GetExtVal()))
            for (int32_t k = 0; k < ext->GetSize(); ++k)
                take(ext->GetSubValAt(k), "IEI");
        std::sort(codes.begin(), codes.end());
        for (const auto& c : codes)
            out.push_back(std::to_string(c.second));
        return;
    }
    if (path.rfind("#ext", 0) == 0) {
        const auto* sv = ZuAsStructDV(const_cast<CZuDV*>(base));
        if (sv && sv->GetExtVal()) Expand(sv->GetExtVal(), path.substr(4), kind, out);
        return;
    }
    const size_t star = path.find("[*]");
    if (star != std::string::npos) {
        const std::string prefix = path.substr(0, star);
        const int32_t n =
            prefix.empty()
                ? ZuAsArrayDV(const_cast<CZuDV*>(base)) ? ZuAsArrayDV(const_cast<CZuDV*>(base))->GetSize() : -1
                : Size(base, prefix);
        for (int32_t i = 0; i < n; ++i)
            Expand(base, prefix + "[" + std::to_string(i) + "]" + path.substr(star + 3), kind, out);
        return;
    }
    std::string p = path;
    if (!p.empty() && p[0] == '.') p.erase(0, 1);
    if (p.empty()) {
        out.push_back(ValueText(base, kind, p));
        return;
    }
    // Alternatives in the last step.
    const size_t dot = p.rfind('.');
    const std::string head = dot == std::string::npos ? "" : p.substr(0, dot + 1);
    for (const std::string& alt : Split(p.substr(head.size()), '/')) {
        const std::string full = head + alt;
        CZuDV* v = full.empty() ? const_cast<CZuDV*>(base) : At(base, full);
        if (v) {
            out.push_back(ValueText(v, kind, full));
            return;
        }
    }
}

// Our values under an oracle key "TYPE:path:kind", over every record of the type in order.
std::string Ours(const CZuDV* msg, const std::string& key)
{
    const std::vector<std::string> parts = Split(key, ':');
    if (parts.size() != 3) return "<bad key>";
    std::vector<std::string> values;
    for (const char* section : {"Answer", "Authority", "Additional"}) {
        for (int32_t i = 0; i < Size(msg, section); ++i) {
            const std::string r = std::string(section) + "[" + std::to_string(i) + "]";
            const char* name = ZuDNSTypeName(static_cast<uint32_t>(Num(msg, r + ".TYPE")));
            if (!name || parts[0] != name) continue;
            const CZuDV* rdata = At(msg, r + ".RDATA." + parts[0]);
            if (rdata) Expand(rdata, parts[1], parts[2], values);
        }
    }
    std::string joined;
    for (size_t i = 0; i < values.size(); ++i)
        joined += (i ? "|" : "") + values[i];
    return joined;
}

class DNSRecordOracles : public TempFolderTest
{
protected:
    bool Run(const std::string& what, std::vector<CMessage>& messages)
    {
        std::string out;
        int rc = 0;
        std::vector<std::string> args = {DataDir() + "/dns_rr_oracle.py", what, m_dir};
        if (!ZuTestToolAvailable("/usr/bin/python3")) return false;
        rc = ZuTestRunTool("/usr/bin/python3", args, "", out);
        if (rc == 77) return false;
        EXPECT_EQ(rc, 0) << out;
        messages = ParseMessages(out);
        return true;
    }

    // Decodes every message in both record sets and compares it with both readers; answers the
    // oracle keys compared, by reader.
    void Check(const std::vector<CMessage>& messages, std::set<std::string>& sharkKeys,
               std::set<std::string>& pythonKeys)
    {
        CDNSSet& s = Set();
        for (const CMessage& m : messages) {
            SCOPED_TRACE(testing::Message() << m.form << " " << ToHex(Bits(m.octets)));
            const CZuBitString bits = Bits(m.octets);
            const Bytes datagram = m.form == "tcp" ? Bytes(m.octets.begin() + 2, m.octets.end()) : m.octets;
            for (CZuPCO* pco : {s.dns.m_pDNS, s.dns.m_pMDNS}) {
                SCOPED_TRACE(pco->GetId());
                const bool stream = pco == s.dns.m_pDNS && m.form == "tcp";
                const CZuBitString in = stream ? bits : Bits(datagram);
                const CZuDTD* type = s.Choose(pco, in, stream ? 1 : 0);
                ASSERT_NE(type, nullptr);
                int32_t end = 0;
                std::unique_ptr<CZuDV> v;
                try {
                    v = s.Decode(type, in, end, 0x2000);
                } catch (const CExceptionEx& e) {
                    ADD_FAILURE() << e.GetErrorText().GetString();
                    continue;
                }
                EXPECT_EQ(end, static_cast<int32_t>(in.GetLengthInBits()));
                for (const auto* theirs : {&m.shark, &m.python})
                    for (const auto& [key, value] : *theirs) {
                        EXPECT_EQ(Ours(v.get(), key), value)
                            << key << (theirs == &m.shark ? " (tshark)" : " (dnspython)");
                        (theirs == &m.shark ? sharkKeys : pythonKeys).insert(key.substr(0, key.find(':')));
                    }
                CZuBitString again;
                type->EncodeValSpecific(v.get(), again, 0x2000);
                EXPECT_EQ(ToHex(again), ToHex(in));
            }
        }
    }
};

TEST_F(DNSRecordOracles, EveryTypeFromDnsmasqAsTsharkAndDnspythonReadIt)
{
    std::vector<CMessage> messages;
    if (!Run("zone", messages)) GTEST_SKIP() << "dnsmasq, dig, tcpdump or tshark cannot run here";
    int tcp = 0;
    for (const CMessage& m : messages)
        tcp += m.form == "tcp";
    EXPECT_GE(messages.size(), 112u);
    EXPECT_GE(tcp, 56);
    std::set<std::string> shark, python;
    Check(messages, shark, python);
    // Every type was compared with dnspython (or its RFC layout) and, where tshark decodes the
    // type, with tshark; every answer carries an OPT record whose options both read.
    for (const char* type : {"RP",   "AFSDB", "X25",   "ISDN", "RT",  "NSAP",   "NSAP-PTR", "SIG",   "KEY",     "PX",
                             "GPOS", "AAAA",  "LOC",   "NXT",  "EID", "NIMLOC", "SRV",      "ATMA",  "NAPTR",   "KX",
                             "CERT", "A6",    "DNAME", "SINK", "OPT", "APL",    "DS",       "SSHFP", "IPSECKEY"})
        EXPECT_EQ(python.count(type), 1u) << type;
    for (const char* type :
         {"RP",  "AFSDB", "X25",   "RT", "NSAP", "NSAP-PTR", "SIG",   "KEY", "PX",  "GPOS", "AAAA",  "LOC",
          "NXT", "SRV",   "NAPTR", "KX", "CERT", "A6",       "DNAME", "OPT", "APL", "DS",   "SSHFP", "IPSECKEY"})
        EXPECT_EQ(shark.count(type), 1u) << type;
}

TEST_F(DNSRecordOracles, EDNSOptionsOfDigAndDnspythonAsTsharkAndDnspythonReadThem)
{
    std::vector<CMessage> messages;
    if (!Run("edns", messages)) GTEST_SKIP() << "dnsmasq, dig, tcpdump or tshark cannot run here";
    ASSERT_GE(messages.size(), 5u);
    std::set<std::string> shark, python;
    Check(messages, shark, python);
    EXPECT_EQ(shark.count("OPT"), 1u);
    EXPECT_EQ(python.count("OPT"), 1u);
}

void SetNum(CZuDV* v, const std::string& path, int64_t n)
{
    auto* i = ZuAsIntegerDV(At(v, path));
    ASSERT_NE(i, nullptr) << path;
    i->SetVal(n);
}

void SetOctets(CZuDV* v, const std::string& path, const std::string& hex)
{
    auto* f = ZuAsFieldedDV(At(v, path));
    ASSERT_NE(f, nullptr) << path;
    const Bytes octets = FromHex(hex);
    const bool bits = f->GetDTD()->AsBitStr() != nullptr;
    f->SetSize(static_cast<int32_t>(octets.size()) * (bits ? 8 : 1));
    for (size_t k = 0; k < octets.size(); ++k)
        f->GetBitStorage()->SetBits(static_cast<UINT>(k * 8), octets[k], 8, 0);
}

void SetText(CZuDV* v, const std::string& path, const char* text)
{
    CZuDV* at = At(v, path);
    ASSERT_NE(at, nullptr) << path;
    at->FromStr(text, nullptr);
}

// A response that we build field by field: APL items, an IPSECKEY with a gateway name, a SIG and
// an OPT record with a cookie, a client subnet and a keepalive; tshark and dnspython read the
// octets we encode as we do.
TEST_F(DNSRecordOracles, TsharkAndDnspythonReadWhatWeBuild)
{
    CDNSSet& s = Set();
    const CZuDTD* type = s.Type(s.dns.m_pDNS, "Response");
    auto v = NewDV(*type, ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS);
    CZuDV* m = v.get();
    SetNum(m, "ID", 0x5151);
    for (const char* flag : {"AA", "TC", "RD", "RA", "RCODE", "QDCOUNT", "NSCOUNT"})
        SetNum(m, flag, 0);
    SetNum(m, "ANCOUNT", 3);
    SetNum(m, "ARCOUNT", 1);
    ZuAsArrayDV(At(m, "Answer"))->SetSize(3);
    ZuAsArrayDV(At(m, "Additional"))->SetSize(1);
    const int types[] = {42, 45, 24};
    for (int i = 0; i < 3; ++i) {
        const std::string r = "Answer[" + std::to_string(i) + "]";
        SetText(m, r + ".NAME", "rr.example");
        SetNum(m, r + ".TYPE", types[i]);
    }
    const std::string apl = "Answer[0].RDATA.APL";
    ZuAsArrayDV(At(m, apl))->SetSize(2);
    SetNum(m, apl + "[0].PREFIX", 21);
    SetNum(m, apl + "[0].N", 0);
    SetOctets(m, apl + "[0].AFDPART_IPv4", "c0a820");
    SetNum(m, apl + "[1].ADDRESSFAMILY", 2);
    SetNum(m, apl + "[1].PREFIX", 32);
    SetNum(m, apl + "[1].N", 1);
    SetOctets(m, apl + "[1].AFDPART_IPv6", "20010db8");
    const std::string key = "Answer[1].RDATA.IPSECKEY";
    SetNum(m, key + ".precedence", 10);
    SetNum(m, key + ".gateway type", 3);
    SetNum(m, key + ".algorithm type", 2);
    SetText(m, key + ".gateway", "gw.example");
    SetOctets(m, key + ".public key", "0102");
    const std::string sig = "Answer[2].RDATA.SIG";
    SetNum(m, sig + ".type covered", 1);
    SetNum(m, sig + ".algorithm", 8);
    SetNum(m, sig + ".label", 2);
    SetNum(m, sig + ".original TTL", 3600);
    SetNum(m, sig + ".signature expiration", 1775695872);
    SetNum(m, sig + ".signature inception", 1773266048);
    SetNum(m, sig + ".Key Tag", 12345);
    SetText(m, sig + ".signer's Name", "example");
    SetOctets(m, sig + ".signature", "0102");
    SetText(m, "Additional[0].NAME", "");
    SetNum(m, "Additional[0].TYPE", 41);
    SetNum(m, "Additional[0].CLASS", 1232);
    auto* opt = ZuAsStructuredDV(At(m, "Additional[0].RDATA.OPT"));
    ASSERT_NE(opt, nullptr);
    for (const char* option : {"COOKIE", "ECS", "edns tcp keepalive"})
        ZuAsArrayDV(opt->CreateSubValByName(option, ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS))->SetSize(1);
    SetOctets(opt, "COOKIE[0].Client Cookie", "0102030405060708");
    SetOctets(opt, "COOKIE[0].Server Cookie", "");
    SetNum(opt, "ECS[0].Data.FAMILY", 1);
    SetNum(opt, "ECS[0].Data.SCOPE PREFIX-LENGTH", 0);
    SetOctets(opt, "ECS[0].Data.ADDRESSv4", "c00002");
    ZuAsStructuredDV(At(opt, "edns tcp keepalive[0]"))->CreateSubValByName("TIMEOUT", 0);
    SetNum(opt, "edns tcp keepalive[0].TIMEOUT", 300);

    CZuBitString bits;
    type->EncodeValSpecific(m, bits, 0);
    std::string out;
    if (!ZuTestToolAvailable("/usr/bin/python3")) GTEST_SKIP() << "python3 cannot run here";
    const int rc =
        ZuTestRunTool("/usr/bin/python3", {DataDir() + "/dns_rr_oracle.py", "read", m_dir, ToHex(bits)}, "", out);
    if (rc == 77) GTEST_SKIP() << "tshark or dnspython cannot run here";
    ASSERT_EQ(rc, 0) << out;
    const std::vector<CMessage> messages = ParseMessages(out);
    ASSERT_EQ(messages.size(), 1u);
    const CMessage& got = messages[0];
    // What we built is what they read.
    const std::pair<const char*, const char*> expected[] = {
        {"APL:[*].PREFIX:int", "21|32"},
        {"APL:[*].AFDPART_IPv4/AFDPART_IPv6/AFDPART:hex", "c0a820|20010db8"},
        {"IPSECKEY:gateway:name", "gw.example"},
        {"SIG:signer's Name:name", "example"},
        {"SIG:signature inception:int", "1773266048"},
        {"OPT:COOKIE[*].Client Cookie:hex", "0102030405060708"},
        {"OPT:ECS[*].Data.SOURCE PREFIX-LENGTH:int", "24"},
        {"OPT:ECS[*].Data.ADDRESSv4:bitsip", "192.0.2.0"},
        {"OPT:edns tcp keepalive[*].TIMEOUT:int", "300"},
        {"OPT:#codes:int", "8|10|11"}, // member order
    };
    for (const auto& [k, value] : expected) {
        EXPECT_EQ(got.python.count(k) ? got.python.at(k) : "<none>", value) << k;
        EXPECT_EQ(Ours(m, k), value) << k;
    }
    for (const char* k : {"APL:[*].AFDLENGTH1/AFDLENGTH2/AFDLENGTH:int", "IPSECKEY:gateway:name",
                          "OPT:edns tcp keepalive[*].TIMEOUT:int", "OPT:ECS[*].Data.ADDRESSv4:bitsip"})
        EXPECT_EQ(got.shark.count(k), 1u) << k;
    std::set<std::string> shark, python;
    Check(messages, shark, python);
}

} // namespace
