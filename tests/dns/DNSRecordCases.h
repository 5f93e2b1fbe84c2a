// Record cases of the DNS tests: one answer of a type with its RDATA, decoded in both record sets,
// its fields compared by path and the whole response encoded again.
#pragma once

#include "tests/dns/DNSProviderSet.h"

#include "datatypes/model/DVStrings.h"
#include "fieldtypes/fieldtypes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace dnstest {

inline std::string Squeezed(const std::string& hex)
{
    std::string out;
    for (char c : hex)
        if (c != ' ') out += c;
    return out;
}

// A response with one answer of the type and RDATA.
inline std::string Response(int type, const std::string& spaced)
{
    const std::string rdata = Squeezed(spaced);
    char head[80];
    std::snprintf(head, sizeof head, "000084000000000100000000016100%04x00010000003c%04x", type,
                  static_cast<unsigned>(rdata.size() / 2));
    return head + rdata;
}

inline std::string Hex(const CZuDV* v)
{
    auto* f = ZuAsFieldedDV(const_cast<CZuDV*>(v));
    return f ? ToHex(*f->GetBitStorage()) : "<none>";
}

inline std::string Text(const CZuDV* v)
{
    if (!v) return "<none>";
    if (auto* arr = ZuAsArrayDV(const_cast<CZuDV*>(v)); arr && dynamic_cast<CDNSDomainName*>(v->GetDTD()))
        return CDNSDomainNameValBase::GetNameText(arr).GetString();
    if (auto* chars = ZuAsCharStrDV(const_cast<CZuDV*>(v))) return chars->GetChars().GetStr().GetString();
    if (dynamic_cast<const CIPAddress*>(v->GetDTD())) return Shown(v);
    if (ZuAsFieldedDV(const_cast<CZuDV*>(v))) return Hex(v);
    return Shown(v);
}

// The mnemonic of the TYPE member at the path, as the record set names it.
inline std::string TypeName(const CZuDV* v, const std::string& path)
{
    const std::string line = Shown(At(v, path));
    const size_t open = line.find('(');
    return open == std::string::npos ? line : line.substr(open + 1, line.find(')', open) - open - 1);
}

struct CField
{
    const char* path; // below the RDATA of the type; "-": the member must be absent
    const char* text; // the name, characters, octets in hex or the value's line (its start)
};

struct CCase
{
    int type;
    const char* rdata;
    std::vector<CField> fields;
    bool fails = false; // a check of the record fails
};

// Decodes each case in both sets: the fields at their paths, no failed check, and the octets again
// with and without "Preserve".
inline void CheckRecordCases(const CCase* cases, size_t count)
{
    CDNSSet& s = Set();
    for (CZuPCO* pco : {s.dns.m_pDNS, s.dns.m_pMDNS}) {
        for (size_t k = 0; k < count; ++k) {
            const CCase& c = cases[k];
            const std::string rdata = Squeezed(c.rdata);
            SCOPED_TRACE(testing::Message() << pco->GetId() << " TYPE " << c.type << " " << rdata);
            const CZuBitString bits = Bits(FromHex(Response(c.type, rdata)));
            int32_t end = 0;
            std::unique_ptr<CZuDV> v;
            try {
                v = s.Decode(s.Type(pco, "Response"), bits, end, 0x2000);
            } catch (const CExceptionEx& e) {
                ADD_FAILURE() << e.GetErrorText().GetString();
                continue;
            }
            EXPECT_EQ(end, static_cast<int32_t>(bits.GetLengthInBits()));
            const std::string base = "Answer[0].RDATA." + TypeName(v.get(), "Answer[0].TYPE");
            for (const CField& f : c.fields) {
                const char* rel = f.path[0] == '~' ? f.path + 1 : f.path;
                const std::string path = !rel[0] ? base : base + (rel[0] == '[' ? "" : ".") + rel;
                CZuDV* at = At(v.get(), path);
                if (std::string(f.text) == "-") {
                    EXPECT_EQ(at, nullptr) << path;
                    continue;
                }
                ASSERT_NE(at, nullptr) << path << " in " << Shown(v.get());
                // A path after "~": the value's line with its decorations holds the text.
                if (f.path[0] == '~') {
                    CString line(Shown(at).c_str());
                    at->GetDTD()->FormatValDecorations(at, line, 0);
                    EXPECT_NE(std::string(line.GetString()).find(f.text), std::string::npos) << path << ": " << line;
                    continue;
                }
                const std::string text = Text(at);
                EXPECT_EQ(text.substr(0, std::strlen(f.text)), f.text) << path;
            }
            // The label rules are met in both sets; only the cases marked so fail a check.
            EXPECT_EQ(CheckFailure(At(v.get(), "Answer[0]")).empty(), !c.fails);
            for (DWORD flags : {0x2000u, 0u}) {
                CZuBitString again;
                s.Type(pco, "Response")->EncodeValSpecific(v.get(), again, flags);
                EXPECT_EQ(ToHex(again), ToHex(bits)) << "flags " << flags;
            }
        }
    }
}

// A new response of the set's PCO with one answer of the type; rdata: its RDATA value.
inline std::unique_ptr<CZuDV> NewRecord(const CZuPCO* pco, int type, CZuDV*& rdata)
{
    CDNSSet& s = Set();
    auto v = NewDV(*s.Type(pco, "Response"), ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS);
    ZuAsArrayDV(At(v.get(), "Answer"))->SetSize(1);
    ZuAsIntegerDV(At(v.get(), "Answer[0].TYPE"))->SetVal(type);
    rdata = At(v.get(), "Answer[0].RDATA." + TypeName(v.get(), "Answer[0].TYPE"));
    return v;
}

} // namespace dnstest
