// What the oracle scripts print (data/dns_rr_oracle.py, data/dns_sec_oracle.py) and how our decoded
// messages are compared with it: for each message the octets, then what tshark and dnspython read
// under keys "TYPE:path:kind" (see the scripts). Each message is decoded in both record sets,
// compared key by key, and encoded again with "Preserve" to its octets.
#pragma once

#include "tests/dns/DNSProviderSet.h"

#include "datatypes/model/DVStrings.h"
#include "fieldtypes/fieldtypes.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

namespace dnstest::oracle {

struct CMessage
{
    std::string form;
    Bytes octets;
    std::map<std::string, std::string> shark;
    std::map<std::string, std::string> python;
};

inline std::vector<std::string> Split(const std::string& text, char sep)
{
    std::vector<std::string> out;
    std::string cell;
    std::istringstream in(text);
    while (std::getline(in, cell, sep))
        out.push_back(cell);
    if (!text.empty() && text.back() == sep) out.emplace_back();
    return out;
}

inline std::vector<CMessage> ParseMessages(const std::string& text)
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

inline std::string ValueText(const CZuDV* v, const std::string& kind, const std::string& path)
{
    if (!v) return "<none>";
    auto* f = ZuAsFieldedDV(const_cast<CZuDV*>(v));
    if (kind == "int") return std::to_string(CZuDVRef(v, 1).GetVal64());
    if (kind == "name") {
        const auto* arr = ZuAsArrayDV(const_cast<CZuDV*>(v));
        return arr ? std::string(CDNSDomainNameValBase::GetNameText(arr).GetString()) : "?";
    }
    if (kind == "hex") return f ? ToHex(*f->GetBitStorage()) : "?";
    if (kind == "ascii") {
        if (!f) return "?";
        std::string text;
        const CZuBitString& bits = *f->GetBitStorage();
        for (UINT i = 0; i + 8 <= bits.GetLengthInBits(); i += 8)
            text += static_cast<char>(bits.GetBits(i, 8, 0));
        return text;
    }
    if (kind == "text" || kind == "charhex") {
        const auto* chars = ZuAsCharStrDV(const_cast<CZuDV*>(v));
        if (!chars) return "?";
        const CZuCharString& all = chars->GetChars();
        std::string text;
        for (int32_t i = 0; i < all.GetLength(); ++i)
            text += static_cast<char>(all.GetAt(i));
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
// "#ext" the generic options, "#codes" the option codes and "#keys" the service-parameter keys in
// the order received.
inline void Expand(const CZuDV* base, const std::string& path, const std::string& kind, std::vector<std::string>& out)
{
    if (path == "#codes" || path == "#keys") {
        const char* const idMember = path == "#codes" ? "OPTION-CODE" : "SvcParamKey";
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
                    take(arr->GetSubValAt(k), idMember);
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
    if (const size_t hash = path.find(".#"); hash != std::string::npos) {
        if (CZuDV* inner = At(base, path.substr(0, hash))) Expand(inner, path.substr(hash + 1), kind, out);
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
inline std::string Ours(const CZuDV* msg, const std::string& key)
{
    const std::vector<std::string> parts = Split(key, ':');
    if (parts.size() != 3) return "<bad key>";
    std::vector<std::string> values;
    for (const char* section : {"Answer", "Authority", "Additional"}) {
        for (int32_t i = 0; i < Size(msg, section); ++i) {
            const std::string r = std::string(section) + "[" + std::to_string(i) + "]";
            const std::string line = Shown(At(msg, r + ".TYPE"));
            const size_t open = line.find('(');
            const std::string name =
                open == std::string::npos ? line : line.substr(open + 1, line.find(')', open) - open - 1);
            if (parts[0] != name) continue;
            const CZuDV* rdata = At(msg, r + ".RDATA." + parts[0]);
            if (rdata) Expand(rdata, parts[1], parts[2], values);
        }
    }
    std::string joined;
    for (size_t i = 0; i < values.size(); ++i)
        joined += (i ? "|" : "") + values[i];
    return joined;
}

// Decodes every message in both record sets and compares it with both readers; answers the
// oracle keys compared, by reader.
inline void CheckWithOracles(const std::vector<CMessage>& messages, std::set<std::string>& sharkKeys,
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
                    EXPECT_EQ(Ours(v.get(), key), value) << key << (theirs == &m.shark ? " (tshark)" : " (dnspython)");
                    (theirs == &m.shark ? sharkKeys : pythonKeys).insert(key.substr(0, key.find(':')));
                }
            CZuBitString again;
            type->EncodeValSpecific(v.get(), again, 0x2000);
            EXPECT_EQ(ToHex(again), ToHex(in));
        }
    }
}

} // namespace dnstest::oracle
