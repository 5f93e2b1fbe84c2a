// DNS messages made by dnspython decode to the names that dnspython and tshark read from the
// same octets, NSEC type bit maps show dnspython's type names, and every name decoded with
// "Preserve" is written again as the same octets.
#include "FieldTestTypes.h"

#include "datatypes/model/ValueCasts.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <sstream>

using namespace ftest;

namespace {

struct OracleMsg
{
    bool tcp = false;
    std::vector<int> octets;
    std::vector<std::string> names, typeLists, shark, sharkTypes;
};

int RunOracle(std::string& out)
{
    FILE* p = popen("timeout 120 /usr/bin/python3 -B data/dns_oracle.py 2>&1", "r");
    if (!p) return -1;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<OracleMsg> Parse(const std::string& text)
{
    std::vector<OracleMsg> msgs;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto sp = line.find(' ');
        const std::string tag = line.substr(0, sp), rest = sp == std::string::npos ? "" : line.substr(sp + 1);
        if (tag == "MSG") {
            msgs.emplace_back();
            msgs.back().tcp = rest.rfind("tcp ", 0) == 0;
            msgs.back().octets = FromHex(rest.substr(4));
        } else if (msgs.empty()) {
            continue;
        } else if (tag == "NAME") {
            msgs.back().names.push_back(rest);
        } else if (tag == "TYPES") {
            msgs.back().typeLists.push_back(rest);
        } else if (tag == "TSHARKTYPE") {
            msgs.back().sharkTypes.push_back(rest);
        } else if (tag == "TSHARK") {
            msgs.back().shark.push_back(rest);
        }
    }
    return msgs;
}

class Walker
{
public:
    Walker(const OracleMsg& m) : m_msg(m), m_bits(FromOctets(m.octets)), m_base(m.tcp ? 16 : 0)
    {
        m_tcp.AddMbr(CZuIdentified("Length"), &m_u16, TRUE, nullptr);
        m_tcp.AddMbr(CZuIdentified("Name"), &m_name, FALSE, nullptr);
        m_block.AddMbr(CZuIdentified("Window Block"), &m_u8, FALSE, nullptr);
        m_block.AddMbr(CZuIdentified("Bit Maps"), &m_map, FALSE, nullptr);
    }

    int Octet(int o) const { return m_msg.octets[static_cast<size_t>(o + m_base / 8)]; }
    int U16(int o) const { return Octet(o) << 8 | Octet(o + 1); }

    // Decodes the name at octet o of the DNS message; answers the octet after it.
    int Name(int o, bool owner)
    {
        auto root = NewDV(m_tcp);
        if (m_base) SetInt(root.get(), "Length", static_cast<int64_t>(m_msg.octets.size()) - 2);
        CZuDV* v = Sub(root.get(), "Name");
        const int32_t start = m_base + o * 8;
        int32_t pos = start;
        m_name.DecodeValSpecific(v, m_bits, pos, 0x2000);
        const std::string text(CDNSDomainNameValBase::GetNameText(ZuAsArrayDV(v)));
        names.push_back(text);
        if (owner) owners.push_back(text);
        // Written again after the same octets with "Preserve": the same octets.
        CZuBitString again;
        m_bits.ExtractBits(0, again, static_cast<UINT>(start));
        m_name.EncodeValSpecific(v, again, 0x2000);
        CZuBitString orig;
        m_bits.ExtractBits(0, orig, static_cast<UINT>(pos));
        EXPECT_EQ(Octets(again), Octets(orig)) << text;
        return (pos - m_base) / 8;
    }

    void BitMaps(int o, int end)
    {
        while (o + 2 <= end) {
            const int window = Octet(o), len = Octet(o + 1);
            auto v = NewDV(m_block);
            SetInt(v.get(), "Window Block", window);
            auto* map = ZuAsBitStrDV(Sub(v.get(), "Bit Maps"));
            for (int i = 0; i < len; ++i)
                map->AppendBits(static_cast<uint64_t>(Octet(o + 2 + i)), 8, 0);
            CString line;
            m_map.FormatValDecorations(map, line, 0);
            typeLines.push_back(std::string(line));
            o += 2 + len;
        }
    }

    void Walk()
    {
        const int counts[4] = {U16(4), U16(6), U16(8), U16(10)};
        int o = 12;
        for (int i = 0; i < counts[0]; ++i)
            o = Name(o, true) + 4;
        for (int i = 0; i < counts[1] + counts[2] + counts[3]; ++i) {
            o = Name(o, true);
            const int type = U16(o), rdlen = U16(o + 8), r = o + 10;
            switch (type) {
            case 2:
            case 5:
            case 12: Name(r, false); break;
            case 15: Name(r + 2, false); break;
            case 47: BitMaps(Name(r, false), r + rdlen); break;
            case 38: {
                const int prefix = Octet(r);
                if (prefix > 0) Name(r + 1 + (128 - prefix + 7) / 8, false);
                break;
            }
            case 250: Name(r, false); break;
            default: break;
            }
            o = r + rdlen;
        }
    }

    std::vector<std::string> names, owners, typeLines;

private:
    const OracleMsg& m_msg;
    CZuBitString m_bits;
    int32_t m_base;
    CDNSDomainName m_name{1, 1, 63, 1, 1};
    CZuDTDInteger m_u16{FALSE, 16, TRUE, 0};
    CZuDTDInteger m_u8{FALSE, 8, TRUE, 0};
    CDNSFlagBits m_map;
    CZuDTDStruct m_tcp, m_block;
};

TEST(DNSOracle, NamesAndTypeMapsMatchDnspythonAndTshark)
{
    std::string out;
    const int rc = RunOracle(out);
    if (rc == 77) GTEST_SKIP() << "dnspython, scapy or tshark is not installed";
    ASSERT_EQ(rc, 0) << out;
    const auto msgs = Parse(out);
    ASSERT_EQ(msgs.size(), 8u) << out;
    for (const OracleMsg& m : msgs) {
        Walker w(m);
        w.Walk();
        EXPECT_EQ(w.names, m.names);
        EXPECT_EQ(w.owners, m.shark);
        std::vector<std::string> want;
        for (const std::string& list : m.typeLists) {
            std::string line;
            std::istringstream words(list);
            std::string word;
            while (words >> word)
                line += (line.empty() ? "" : ", ") + word;
            want.push_back(" (" + line + ")");
        }
        EXPECT_EQ(w.typeLines, want);
        // tshark's bit-map lines name the same types.
        std::string ours, theirs;
        for (const std::string& line : w.typeLines)
            ours += (ours.empty() ? "" : ", ") + line.substr(2, line.size() - 3);
        for (const std::string& t : m.sharkTypes)
            theirs += (theirs.empty() ? "" : ", ") + t;
        EXPECT_EQ(ours, theirs);
    }
}

} // namespace
