// Messages of the peer scripts (data/dns_oracle.py, data/mdns_llmnr_peers.py) decoded at the PCOs
// of the DNS definitions and compared field for field with what tshark and dnspython read; encoding
// the decoded value with "Preserve" must give the octets again.
#pragma once

#include "tests/dns/DNSProviderSet.h"

#include "datatypes/model/DVStrings.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace dnstest {

// One message: "MSG <pco> <udp|tcp> HEX", then "T key values" (tshark) and "P key values" (dnspython).
struct CMessage
{
    std::string pco;
    std::string form;
    Bytes octets;
    std::map<std::string, std::string> shark;
    std::map<std::string, std::string> python;
};

inline std::vector<CMessage> ParseMessages(const std::string& text)
{
    std::vector<CMessage> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        if (tag == "MSG") {
            CMessage m;
            std::string hex;
            words >> m.pco >> m.form >> hex;
            m.octets = FromHex(hex);
            out.push_back(m);
        } else if ((tag == "T" || tag == "P") && !out.empty()) {
            std::string key;
            words >> key;
            std::string rest;
            std::getline(words, rest);
            if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
            (tag == "T" ? out.back().shark : out.back().python)[key] = rest;
        }
    }
    return out;
}

inline std::string NameText(const CZuDV* v)
{
    const auto* arr = ZuAsArrayDV(v);
    if (!arr) return "?";
    const std::string text = CDNSDomainNameValBase::GetNameText(arr).GetString();
    return text.empty() ? "<Root>" : text;
}

// Our reading of a decoded message under the keys of the oracle.
inline std::map<std::string, std::string> OurView(const CZuDV* v, bool mdns, bool llmnr)
{
    std::map<std::string, std::vector<std::string>> lists;
    auto add = [&](const char* key, const std::string& value) { lists[key].push_back(value); };
    auto n = [&](const std::string& path) { return std::to_string(Num(v, path)); };
    add("id", n("ID"));
    auto bit = [&](std::initializer_list<const char*> names) -> int64_t {
        for (const char* name : names)
            if (At(v, name)) return Num(v, name);
        return 0;
    };
    const int64_t flags = (Num(v, "QR") << 15) | (Num(v, "OPCODE") << 11) | (bit({"AA", "Reserved", "C"}) << 10) |
                          (Num(v, "TC") << 9) | (bit({"RD", "T"}) << 8) | (bit({"RA"}) << 7) | (Num(v, "Z") << 4) |
                          bit({"RCODE", "Reserved 2"});
    add("flags", std::to_string(flags));
    add("qd", n("QDCOUNT"));
    add("an", n("ANCOUNT"));
    add("ns", n("NSCOUNT"));
    add("ar", n("ARCOUNT"));
    for (int32_t i = 0; i < Size(v, "Question"); ++i) {
        const std::string q = "Question[" + std::to_string(i) + "].";
        add("qname", NameText(At(v, q + "QNAME")));
        add("qtype", n(q + "QTYPE"));
        if (mdns) add("qu", n(q + "QU"));
    }
    for (const char* section : {"Answer", "Authority", "Additional"}) {
        for (int32_t i = 0; i < Size(v, section); ++i) {
            const std::string r = std::string(section) + "[" + std::to_string(i) + "].";
            add("rname", NameText(At(v, r + "NAME")));
            const int64_t type = Num(v, r + "TYPE");
            add("rtype", std::to_string(type));
            add("ttl", n(r + "TTL"));
            add("rdlength", n(r + "RDLENGTH"));
            if (mdns) add("cacheflush", n(r + "cache-flush"));
            const char* name = ZuDNSTypeName(static_cast<uint32_t>(type));
            const std::string rd = r + "RDATA." + (name ? name : "?");
            switch (type) {
            case 1: {
                const std::string shown = Shown(At(v, rd));
                add("a", shown.substr(0, shown.find(' ')));
                break;
            }
            case 2: add("nsname", NameText(At(v, rd))); break;
            case 5: add("cname", NameText(At(v, rd))); break;
            case 12: add("ptr", NameText(At(v, rd))); break;
            case 15:
                add("mxpref", n(rd + ".PREFERENCE"));
                add("mx", NameText(At(v, rd + ".EXCHANGE")));
                break;
            case 16:
                for (int32_t k = 0; k < Size(v, rd); ++k) {
                    const auto* chars = ZuAsCharStrDV(At(v, rd + "[" + std::to_string(k) + "].data"));
                    add("txt", chars ? std::string(chars->GetChars().GetStr().GetString()) : std::string("?"));
                }
                break;
            case 6: add("serial", n(rd + ".SERIAL")); break;
            default: break;
            }
        }
    }
    if (llmnr) {
        add("conflict", n("C"));
        add("tentative", n("T"));
    }
    std::map<std::string, std::string> out;
    for (const auto& [key, values] : lists) {
        std::string joined;
        for (const std::string& s : values)
            joined += (joined.empty() ? "" : "|") + s;
        out[key] = joined;
    }
    return out;
}

// Decodes every message at its PCO and compares it with both readers; answers the count.
inline int CheckMessages(const std::vector<CMessage>& messages)
{
    CDNSSet& s = Set();
    int checked = 0;
    for (const CMessage& m : messages) {
        SCOPED_TRACE(testing::Message() << m.pco << " " << m.form << " " << ToHex(Bits(m.octets)));
        CZuPCO* pco = m.pco == "mDNS" ? s.dns.m_pMDNS : m.pco == "LLMNR" ? s.dns.m_pLLMNR : s.dns.m_pDNS;
        const CZuBitString bits = Bits(m.octets);
        const CZuDTD* type = s.Choose(pco, bits, m.form == "tcp" ? 1 : 0);
        EXPECT_NE(type, nullptr);
        if (!type) continue;
        int32_t end = 0;
        std::unique_ptr<CZuDV> v;
        try {
            v = s.Decode(type, bits, end, 0x2000);
        } catch (const CExceptionEx& e) {
            ADD_FAILURE() << e.GetErrorText().GetString();
            continue;
        }
        EXPECT_EQ(end, static_cast<int32_t>(bits.GetLengthInBits()));
        const auto ours = OurView(v.get(), m.pco == "mDNS", m.pco == "LLMNR");
        for (const auto* theirs : {&m.shark, &m.python})
            for (const auto& [key, value] : *theirs) {
                auto it = ours.find(key);
                EXPECT_TRUE(it != ours.end() && it->second == value)
                    << key << ": ours " << (it == ours.end() ? "<none>" : it->second) << ", theirs " << value;
            }
        CZuBitString again;
        type->EncodeValSpecific(v.get(), again, 0x2000);
        EXPECT_EQ(ToHex(again), ToHex(bits));
        ++checked;
    }
    return checked;
}

} // namespace dnstest
