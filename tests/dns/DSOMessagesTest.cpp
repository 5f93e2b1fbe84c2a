// The DNS Stateful Operations messages of "StatefulDNS", behind the two-octet length of DNS over a
// stream: the type the discriminator chooses, the fields of the primary TLV and of further TLVs,
// the header constraints, and encoding (decoded messages give their octets again; a new message
// gets its lengths).
#include "tests/dns/DNSProviderSet.h"

#include "datatypes/model/DVStrings.h"
#include "fieldtypes/fieldtypes.h"

#include <gtest/gtest.h>

using namespace dnstest;

namespace {

struct CField
{
    const char* path; // "-" as text: the member must be absent
    const char* text; // the start of the value's line
};

struct CCase
{
    const char* name; // the registered message type, or "" for none
    std::string hex;  // with the length prefix
    std::vector<CField> fields;
    bool fails = false; // a check of the message fails
};

const std::string kPushRecord1 = "016100 0001 0001 0000003c 0004 c0000201";
const std::string kPushRecord2 = "016200 001c 0001 0000003c 0010 20010db8000000000000000000000001";

std::string Squeezed(const std::string& spaced)
{
    std::string out;
    for (char c : spaced)
        if (c != ' ') out += c;
    return out;
}

const CCase kCases[] = {
    {"SUBSCRIBE Request",
     "0025 0001 3000 00000000 00000000 0040 000f 0161076578616d706c6500 0001 0001 0003 0002 0000",
     {{"MESSAGE ID", "1"},
      {"QR", "Query (0)"},
      {"OPCODE", "DNS Stateful Operations (6)"},
      {"DSO-TYPE", "SUBSCRIBE (64)"},
      {"DSO-LENGTH", "15"},
      {"DSO-DATA.NAME", "a.example"},
      {"DSO-DATA.TYPE", "1 (A)"},
      {"DSO-DATA.CLASS", "1 (Internet)"},
      {"Additional TLVs[0].DSO-TYPE", "3 (EncryptionPadding)"},
      {"Additional TLVs[0].DSO-LENGTH", "2"},
      {"Additional TLVs[1]", "-"}}},
    {"SUBSCRIBE Response", "000c 0001 b000 00000000 00000000", {{"QR", "Response (1)"}, {"RCODE", "0 (No Error)"}}},
    {"SUBSCRIBE Response", "000c 0001 b00b 00000000 00000000", {{"RCODE", "11 (DSOTYPENI)"}}},
    {"PUSH Message",
     "0032 0000 3000 00000000 00000000 0041 0022 " + kPushRecord1 + " 016100 0001 0001 0000003c 0004 c0000202",
     {{"DSO-LENGTH", "34"},
      {"DSO-DATA[0].NAME", "a"},
      {"DSO-DATA[0].TTL", "60"},
      {"DSO-DATA[0].RDLENGTH", "4"},
      {"DSO-DATA[1].RDATA.A", "192.0.2.2"},
      {"DSO-DATA[2]", "-"}}},
    {"PUSH Message",
     "0042 0000 3000 00000000 00000000 0041 002e " + kPushRecord1 + " " + kPushRecord2 + " 0003 0000",
     {{"DSO-DATA[1].RDATA.AAAA", "2001:db8::1"}, {"Additional TLVs[0].DSO-LENGTH", "0"}}},
    {"PUSH Message", "0010 0000 3000 00000000 00000000 0041 0000", {{"DSO-LENGTH", "0"}, {"DSO-DATA[0]", "-"}}},
    {"UNSUBSCRIBE Message",
     "0012 0000 3000 00000000 00000000 0042 0002 0001",
     {{"DSO-TYPE", "UNSUBSCRIBE (66)"}, {"SUBSCRIBE MESSAGE ID", "1"}}},
    {"RECONFIRM Message",
     "001b 0000 3000 00000000 00000000 0043 000b 016100 0001 0001 c0000201",
     {{"DSO-DATA.NAME", "a"}, {"DSO-DATA.CLASS", "1 (Internet)"}, {"DSO-DATA.RDATA.A", "192.0.2.1"}}},
    {"Keepalive Message",
     "0018 0001 3000 00000000 00000000 0001 0008 00003a98 00002710",
     {{"QR", "0 (Query)"}, {"DSO-DATA.INACTIVITY TIMEOUT", "15000"}, {"DSO-DATA.KEEPALIVE INTERVAL", "10000"}}},
    {"Keepalive Message",
     "001e 0001 b000 00000000 00000000 0001 0008 00007530 00004e20 0003 0002 0000",
     {{"QR", "1 (Response)"}, {"DSO-DATA.INACTIVITY TIMEOUT", "30000"}, {"Additional TLVs[0].DSO-DATA", ""}}},
    {"Retry Delay Message",
     "0014 0000 3000 00000000 00000000 0002 0004 00001388",
     {{"DSO-TYPE", "RetryDelay (2)"}, {"DSO-DATA.RETRY DELAY", "5000"}}},
    {"Encryption Padding Message", "0012 0001 b000 00000000 00000000 0003 0002 0000", {{"DSO-LENGTH", "2"}}},
    // A wrong OPCODE and a Z bit break their constraints.
    {"UNSUBSCRIBE Message", "0012 0000 2800 00000000 00000000 0042 0002 0001", {{"OPCODE", "?"}}, true},
    {"UNSUBSCRIBE Message", "0012 0000 3040 00000000 00000000 0042 0002 0001", {{"Z", "4"}}, true},
    {"UNSUBSCRIBE Message", "0012 0000 3000 00010000 00000000 0042 0002 0001", {{"QDCOUNT", "1"}}, true},
    // Unknown DSO-TYPEs.
    {"", "0010 0000 3000 00000000 00000000 0044 0000", {}},
    {"", "0010 0000 3000 00000000 00000000 0000 0000", {}},
};

std::string Line(const CZuDV* v)
{
    if (!v) return "<none>";
    if (auto* arr = ZuAsArrayDV(const_cast<CZuDV*>(v)); arr && dynamic_cast<CDNSDomainName*>(v->GetDTD()))
        return CDNSDomainNameValBase::GetNameText(arr).GetString();
    if (dynamic_cast<const CIPAddress*>(v->GetDTD())) return Shown(v);
    if (dynamic_cast<CZuDTDOctetStr*>(v->GetDTD()))
        return ToHex(*ZuAsFieldedDV(const_cast<CZuDV*>(v))->GetBitStorage());
    return Shown(v);
}

TEST(DSOMessages, TypesFieldsChecksAndOctetsAgain)
{
    CDNSSet& s = Set();
    CZuPCO* pco = s.dns.m_pStatefulDNS;
    for (const CCase& c : kCases) {
        const CZuBitString bits = Bits(FromHex(Squeezed(c.hex)));
        SCOPED_TRACE(testing::Message() << c.name << " " << Squeezed(c.hex));
        const CZuDTD* type = s.Choose(pco, bits, 0);
        if (!c.name[0]) {
            EXPECT_EQ(type, nullptr);
            continue;
        }
        ASSERT_EQ(type, s.Type(pco, c.name));
        int32_t end = 0;
        std::unique_ptr<CZuDV> v;
        try {
            v = s.Decode(type, bits, end, 0x2000);
        } catch (const CExceptionEx& e) {
            ADD_FAILURE() << e.GetErrorText().GetString();
            continue;
        }
        EXPECT_EQ(end, static_cast<int32_t>(bits.GetLengthInBits()));
        for (const CField& f : c.fields) {
            CZuDV* at = At(v.get(), f.path);
            if (std::string(f.text) == "-") {
                EXPECT_EQ(at, nullptr) << f.path;
                continue;
            }
            ASSERT_NE(at, nullptr) << f.path << " in " << Shown(v.get());
            EXPECT_EQ(Line(at).substr(0, std::strlen(f.text)), f.text) << f.path;
        }
        EXPECT_EQ(CheckFailure(v.get()).empty(), !c.fails) << CheckFailure(v.get());
        for (DWORD flags : {0x2000u, 0u}) {
            CZuBitString again;
            type->EncodeValSpecific(v.get(), again, flags);
            EXPECT_EQ(ToHex(again), ToHex(bits)) << "flags " << flags;
        }
    }
}

void SetNum(CZuDV* v, const char* path, int64_t n)
{
    auto* i = ZuAsIntegerDV(At(v, path));
    ASSERT_NE(i, nullptr) << path;
    i->SetVal(n);
}

// New messages: the header defaults, DSO-TYPE and the lengths written on encoding.
TEST(DSOMessages, NewMessagesGetTheirLengths)
{
    CDNSSet& s = Set();
    const CZuDTD* unsubscribe = s.Type(s.dns.m_pStatefulDNS, "UNSUBSCRIBE Message");
    auto v = NewDV(*unsubscribe, ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS);
    EXPECT_EQ(Num(v.get(), "DSO-TYPE"), 66);
    EXPECT_EQ(Num(v.get(), "OPCODE"), 6);
    EXPECT_EQ(Num(v.get(), "QR"), 0);
    SetNum(v.get(), "MESSAGE ID", 7);
    SetNum(v.get(), "RCODE", 0);
    SetNum(v.get(), "SUBSCRIBE MESSAGE ID", 1);
    EXPECT_EQ(CheckFailure(v.get()), "");
    CZuBitString bits;
    unsubscribe->EncodeValSpecific(v.get(), bits, 0);
    EXPECT_EQ(ToHex(bits), Squeezed("0012 0007 3000 00000000 00000000 0042 0002 0001"));

    // The names take the label rules of the mDNS and DNS Push record set: labels of up to 255
    // octets of any value.
    const CZuDTD* subscribe = s.Type(s.dns.m_pStatefulDNS, "SUBSCRIBE Request");
    auto q = NewDV(*subscribe, ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS);
    SetNum(q.get(), "MESSAGE ID", 2);
    SetNum(q.get(), "RCODE", 0);
    SetNum(q.get(), "DSO-DATA.TYPE", 1);
    EXPECT_EQ(Num(q.get(), "DSO-DATA.CLASS"), 1);
    for (const std::string& name : {std::string(100, 'x') + ".example", std::string("My Printer._ipp._tcp.local")}) {
        ASSERT_TRUE(At(q.get(), "DSO-DATA.NAME")->FromStr(name.c_str(), nullptr));
        EXPECT_EQ(CheckFailure(q.get()), "") << name;
    }

    const CZuDTD* response = s.Type(s.dns.m_pStatefulDNS, "SUBSCRIBE Response");
    auto r = NewDV(*response, ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS);
    EXPECT_EQ(Num(r.get(), "QR"), 1);
    SetNum(r.get(), "MESSAGE ID", 7);
    SetNum(r.get(), "RCODE", 0);
    CZuBitString rbits;
    response->EncodeValSpecific(r.get(), rbits, 0);
    EXPECT_EQ(ToHex(rbits), Squeezed("000c 0007 b000 00000000 00000000"));

    const CZuDTD* keepalive = s.Type(s.dns.m_pStatefulDNS, "Keepalive Message");
    auto k = NewDV(*keepalive, ZU_DV_SAMPLE | ZU_DV_MBR_DEFAULTS);
    SetNum(k.get(), "MESSAGE ID", 1);
    SetNum(k.get(), "RCODE", 0);
    SetNum(k.get(), "DSO-DATA.INACTIVITY TIMEOUT", 15000);
    SetNum(k.get(), "DSO-DATA.KEEPALIVE INTERVAL", 10000);
    CZuBitString kbits;
    keepalive->EncodeValSpecific(k.get(), kbits, 0);
    EXPECT_EQ(ToHex(kbits), Squeezed("0018 0001 3000 00000000 00000000 0001 0008 00003a98 00002710"));
}

} // namespace
