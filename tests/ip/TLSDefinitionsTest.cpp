// The TLS record layers, the group "TLS", the cipher-suite names, 'DNS Service' and the TCP and
// UDP binders: what the construction makes, how records are routed by version and inner content
// type, and the length callbacks that cut records and handshake messages out of a stream.
#include "tests/ip/TLSTestFamily.h"

#include "datatypes/encoding/WireCoding.h"
#include "datatypes/model/DVStrings.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/values/Equality.h"
#include "fieldtypes/sizes/ConsistentTypes.h"
#include "fieldtypes/tls/TLSRecord.h"
#include "foundation/bits/TextStyle.h"
#include "protocols/ip/IPFamilyInternal.h"
#include "transport/tls/TLSConnections.h"
#include "transport/transceivers/DNSServiceTransceiver.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeinfo>
#include <vector>

using namespace iptest;

namespace {

using Strings = std::vector<std::string>;

Strings MemberNames(const CZuDTD* type)
{
    Strings names;
    const CZuDTDMembered* m = const_cast<CZuDTD*>(type)->AsMembered();
    for (int32_t i = 0; m && i < m->GetMbrCount(); ++i)
        names.emplace_back(static_cast<const char*>(m->GetMbr(i).GetId()));
    return names;
}

std::string NameOf(const CZuDTDInteger* type, int64_t value)
{
    CZuDVInteger v(value);
    const int32_t i = type->GetNamedValIdx(&v);
    if (i >= 0) return type->GetNamedVal(i).ident.GetIdText();
    const CZuIdentified* range = type->FindNamedRange(value);
    return range ? range->GetIdText() : "";
}

const CZuDTDInteger* MemberInt(const CZuDTD* type, const char* name)
{
    const CZuDTDMembered* m = const_cast<CZuDTD*>(type)->AsMembered();
    const int32_t i = m ? m->GetMbrIdxByName(name) : -1;
    return i >= 0 ? dynamic_cast<const CZuDTDInteger*>(m->GetMbr(i).pDTD) : nullptr;
}

bool Valid(const CZuDV* v)
{
    try {
        ZuValidate(v, 0);
        return true;
    } catch (const CExceptionEx&) {
        return false;
    }
}

bool ValidInt(const CZuDTDInteger* type, int64_t value)
{
    try {
        std::unique_ptr<CZuDV> v(type->CreateDV(3, nullptr, -1));
        ZuAsIntegerDV(v.get())->SetVal(value);
        return Valid(v.get());
    } catch (const CExceptionEx&) {
        return false;
    }
}

int32_t IndexOf(const CZuDataTypeRegistry& reg, const char* id)
{
    for (int32_t i = 0; i < reg.GetPCOCount(); ++i)
        if (std::string(reg.GetPCO(i)->GetIdText()) == id) return i;
    return -1;
}

} // namespace

// Construction

TEST(TLSDefinitions, DNSServiceAndTLSPCOsFollowInOrder)
{
    CFamily f;
    const int32_t dns = IndexOf(f.reg, "DNS Service");
    ASSERT_GE(dns, 0);
    EXPECT_EQ(IndexOf(f.reg, "TLS 1.0"), dns + 1);
    EXPECT_EQ(IndexOf(f.reg, "TLS 1.1"), dns + 2);
    EXPECT_EQ(IndexOf(f.reg, "TLS 1.2"), dns + 3);
    EXPECT_EQ(f.ip.m_pDNSService, f.reg.GetPCO(dns));
    EXPECT_EQ(f.ip.m_pTLS12, f.reg.GetPCO(dns + 3));

    struct CRow
    {
        CZuPCO* pco;
        const char* alias;
        const char* doc;
        int64_t first, last;
    };
    const CRow rows[] = {
        {f.ip.m_pTLS10, "Transport Layer Security version 1.0", "RFC 2246 - The TLS Protocol Version 1.0", 8327, 8330},
        {f.ip.m_pTLS11, "Transport Layer Security version 1.1", "RFC 4346 - The TLS Protocol Version 1.1", 8331, 8335},
        {f.ip.m_pTLS12, "Transport Layer Security version 1.2", "RFC 5246 - The TLS Protocol Version 1.2", 8336, 8340},
    };
    for (const CRow& r : rows) {
        SCOPED_TRACE(r.pco->GetIdText());
        EXPECT_EQ(std::string(static_cast<const char*>(r.pco->GetAlias())), r.alias);
        EXPECT_STREQ(static_cast<const char*>(r.pco->GetDocName()), r.doc);
        EXPECT_EQ(r.pco->GetFlags() & 0x3000000, 0u);
        EXPECT_EQ(r.pco->GetEncocoGroupDescr(), f.ip.m_pTLSGroup);
        EXPECT_EQ(r.pco->GetSegRules().GetSize(), 1);
        EXPECT_EQ(r.pco->GetTypeDiscrs().GetSize(), 1);
        ASSERT_GE(r.pco->GetEventSets().GetSize(), 1);
        EXPECT_EQ(r.pco->GetEventSets()[0]->GetRange().min, r.first);
        EXPECT_EQ(r.pco->GetEventSets()[0]->GetRange().max, r.last);
        ASSERT_EQ(r.pco->GetRegisteredTypeCount(), 4);
        const char* const names[] = {"Change Cipher Spec", "Alert", "Handshake", "Application Data"};
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_STREQ(r.pco->GetRegisteredType(i)->GetIdText(), names[i]);
            EXPECT_EQ(r.pco->GetRegisteredType(i)->GetRegFlags(), 48u);
        }
    }
    // Each layer has its own record types.
    EXPECT_NE(f.ip.m_pTLS10->GetRegisteredType(2)->GetType(), f.ip.m_pTLS12->GetRegisteredType(2)->GetType());
    EXPECT_EQ(f.ip.m_pTLS10->GetEventSets().GetSize(), 1);
    EXPECT_EQ(f.ip.m_pTLS12->GetEventSets().GetSize(), 2);
}

TEST(TLSDefinitions, RecordLayouts)
{
    CFamily f;
    auto type = [&](CZuPCO* pco, const char* name) { return pco->FindRegisteredType(name)->GetType(); };
    const Strings head{"Content Type", "Version", "Length"};
    auto with = [&](Strings more) {
        Strings all = head;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    for (CZuPCO* pco : {f.ip.m_pTLS10, f.ip.m_pTLS11, f.ip.m_pTLS12}) {
        SCOPED_TRACE(pco->GetIdText());
        EXPECT_EQ(MemberNames(type(pco, "Change Cipher Spec")), with({"Cipher Message Type"}));
        EXPECT_EQ(MemberNames(type(pco, "Alert")), with({"AlertLevel", "AlertDescription", "Data"}));
        EXPECT_EQ(MemberNames(type(pco, "Handshake")), with({"Cipher parameters", "Data (ciphered)", "Data (clear)"}));
        const auto* hs = dynamic_cast<const CTLSPDU*>(type(pco, "Handshake"));
        ASSERT_NE(hs, nullptr);
        EXPECT_EQ(hs->GetEncodedMbrCount(), 5);
        EXPECT_TRUE(hs->GetMbr(4).pAttrs && (hs->GetMbr(4).pAttrs->dwAttrs & ZU_MBR_AUTOCALC));
        const CZuDTDInteger* ct = MemberInt(type(pco, "Alert"), "Content Type");
        EXPECT_TRUE(ct->IsConfinedToNamed());
        EXPECT_EQ(NameOf(ct, 21), "Alert");
        const CZuDTDInteger* version = MemberInt(type(pco, "Alert"), "Version");
        EXPECT_FALSE(version->IsConfinedToNamed());
        EXPECT_EQ(NameOf(version, 0x0301 + (pco == f.ip.m_pTLS11) + 2 * (pco == f.ip.m_pTLS12)), pco->GetIdText());
    }
    EXPECT_EQ(MemberNames(type(f.ip.m_pTLS11, "Application Data")),
              with({"Cipher parameters", "Data (ciphered)", "Data (clear)"}));
    EXPECT_EQ(MemberNames(type(f.ip.m_pTLS12, "Application Data")),
              with({"Cipher parameters", "Data (ciphered)", "Data (clear)", "Content type (encapsulated)", "Alert"}));
    const CZuDTD* inner = type(f.ip.m_pTLS12, "Application Data")->AsMembered()->GetMbr(7).pDTD;
    EXPECT_EQ(MemberNames(inner), (Strings{"AlertLevel", "AlertDescription", "Data"}));

    // Alert names: the registry of RFC 5246, 101 and above unknown.
    const CZuDTDInteger* level = MemberInt(type(f.ip.m_pTLS12, "Alert"), "AlertLevel");
    const CZuDTDInteger* descr = MemberInt(type(f.ip.m_pTLS12, "Alert"), "AlertDescription");
    const std::pair<int64_t, const char*> cases[] = {{0, "close_notify"},
                                                     {41, "no_certificate_RESERVED"},
                                                     {100, "no_renegotiation"},
                                                     {101, "unknown value"},
                                                     {109, "unknown value"},
                                                     {255, "unknown value"},
                                                     {86, ""}};
    for (const auto& [v, name] : cases)
        EXPECT_EQ(NameOf(descr, v), name) << v;
    EXPECT_EQ(NameOf(level, 1), "warning");
    EXPECT_EQ(NameOf(level, 2), "fatal");
    EXPECT_EQ(NameOf(level, 3), "unknown value");
    EXPECT_EQ(NameOf(level, 0), "");
}

TEST(TLSDefinitions, CipherSuitesAndCompressionMethods)
{
    CFamily f;
    const CZuDTDInteger* suites = f.ip.m_pTLSCipherSuite;
    EXPECT_EQ(suites->GetNamedValCount(), 321);
    EXPECT_FALSE(suites->IsConfinedToNamed());
    int32_t count = 0;
    const CZuTLSCipherSuiteName* table = ZuTLSCipherSuiteNames(count);
    ASSERT_EQ(count, 321);
    for (int32_t i = 1; i < count; ++i)
        EXPECT_LT(table[i - 1].value, table[i].value);
    // The value ranges and their row counts.
    const std::pair<int64_t, int64_t> ranges[] = {{0x0001, 0x001B}, {0x001E, 0x0046}, {0x0067, 0x006D},
                                                  {0x0084, 0x00C5}, {0x00FF, 0x00FF}, {0x1301, 0x1303},
                                                  {0x5600, 0x5600}, {0xC001, 0xC0AF}};
    const int expected[] = {27, 41, 7, 66, 1, 3, 1, 175};
    for (size_t r = 0; r < std::size(ranges); ++r) {
        int n = 0;
        for (int32_t i = 0; i < count; ++i)
            n += table[i].value >= ranges[r].first && table[i].value <= ranges[r].second;
        EXPECT_EQ(n, expected[r]) << r;
    }
    const std::pair<int64_t, const char*> names[] = {
        {0x1301, "TLS_AES_128_GCM_SHA256"},
        {0x1304, ""},
        {0xCCA8, ""},
        {0x0000, ""},
        {0xC0B0, ""},
        {0xC0AA, "TLS_PSK_DHE_WITH_AES_128_CCM_8"},
        {0xC0AB, "TLS_PSK_DHE_WITH_AES_256_CCM_8"},
        {0x00FF, "TLS_EMPTY_RENEGOTIATION_INFO_SCSV"},
        {0x5600, "TLS_FALLBACK_SCSV"},
        {0x001B, "TLS_DH_anon_WITH_3DES_EDE_CBC_SHA"},
        {0x006E, ""},
        {0x00C6, ""},
    };
    for (const auto& [v, name] : names)
        EXPECT_EQ(NameOf(suites, v), name) << std::hex << v;
    EXPECT_STREQ(static_cast<const char*>(suites->GetNamedVal(0).ident.GetDocName()), "The TLS Protocol");
    // An unnamed suite is a valid value; beyond 16 bits is not.
    EXPECT_TRUE(ValidInt(suites, 0xCCA8));
    EXPECT_FALSE(ValidInt(suites, 0x10000));

    const CZuDTDInteger* methods = f.ip.m_pTLSCompressionMethod;
    EXPECT_EQ(methods->GetNamedValCount(), 2);
    EXPECT_EQ(NameOf(methods, 0), "null");
    EXPECT_EQ(NameOf(methods, 1), "DEFLATE");
    EXPECT_EQ(NameOf(methods, 64), "");
}

TEST(TLSDefinitions, DNSServicePrimitives)
{
    CFamily f;
    CZuPCO* p = f.ip.m_pDNSService;
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(static_cast<const char*>(p->GetAlias()), "");
    ASSERT_EQ(p->GetRegisteredTypeCount(), 2);
    EXPECT_STREQ(p->GetRegisteredType(0)->GetIdText(), "DNS Request");
    EXPECT_EQ(p->GetRegisteredType(0)->GetRegFlags(), 16u);
    EXPECT_STREQ(p->GetRegisteredType(1)->GetIdText(), "DNS Confirm");
    EXPECT_EQ(p->GetRegisteredType(1)->GetRegFlags(), 32u);
    ASSERT_EQ(p->GetTransceivers().GetSize(), 1);
    EXPECT_EQ(p->GetTransceivers()[0], &CDNSServiceTransceiver::GetShared());
    EXPECT_TRUE(p->GetTransformersDown().IsEmpty());
    EXPECT_EQ(MemberNames(f.ip.m_pDNSRequest), (Strings{"Family", "Host Name"}));
    EXPECT_EQ(MemberNames(f.ip.m_pDNSConfirm), (Strings{"Host Name", "Addresses"}));
    // "Family": only 2 and 23, default 2.
    const CZuDTDInteger* family = MemberInt(f.ip.m_pDNSRequest, "Family");
    EXPECT_TRUE(ValidInt(family, 2));
    EXPECT_TRUE(ValidInt(family, 23));
    EXPECT_FALSE(ValidInt(family, 10));
    std::unique_ptr<CZuDV> req(f.ip.m_pDNSRequest->CreateDV(ZU_DV_MBR_DEFAULTS, nullptr, -1));
    static_cast<CZuDVStructured*>(req.get())->GetOrCreateSubVal(0, ZU_DV_MBR_DEFAULTS);
    EXPECT_EQ(Num(req.get(), "Family"), 2);
    // Addresses hold host addresses: no port; the scope id by the naming.
    const CZuDTD* addresses = f.ip.m_pDNSConfirm->GetMbr(1).pDTD;
    const CZuDTD* element = dynamic_cast<const CZuDTDArray*>(addresses)->GetElementDTD();
    EXPECT_EQ(MemberNames(element), (Strings{"Family", "IP Address", "ScopeID"}));
}

TEST(TLSDefinitions, GroupKeyAndConnectionRecords)
{
    CFamily f;
    CZuPCO::CEncocoGroupDescr* g = f.ip.m_pTLSGroup;
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->GetIdText(), "TLS");
    EXPECT_EQ(g->GetFlags(), 3u);
    EXPECT_EQ(g->GetUpdateFn(), &TLS_SplitConnections);
    EXPECT_EQ(MemberNames(g->GetGroupType()), (Strings{"Keys", "Connections", "Client"}));
    EXPECT_EQ(MemberNames(f.ip.m_pTLSHistoryRecord), (Strings{"Decompressed", "Compressed", "Decrypted", "Encrypted"}));
    // 30 members of the TLS connection, 6 largest QUIC packet numbers and the encrypt-then-MAC mark.
    EXPECT_EQ(f.ip.m_pTLSConnectionRecord->GetMbrCount(), 37);

    // RSA true: the premaster members; false: client random and master key.
    for (BOOL rsa : {TRUE, FALSE}) {
        std::unique_ptr<CZuDV> key(f.ip.m_pTLSKeyRecord->CreateDV(3, nullptr, -1));
        auto* st = static_cast<CZuDVStructured*>(key.get());
        auto* flag = dynamic_cast<CZuDVBoolean*>(st->GetOrCreateSubVal(0, 3));
        ASSERT_NE(flag, nullptr);
        flag->SetVal(rsa);
        st->UpdateCondMbrs(0, 3);
        EXPECT_EQ(Has(key.get(), "Encrypted Premaster Key"), rsa != 0);
        EXPECT_EQ(Has(key.get(), "Premaster Key"), rsa != 0);
        EXPECT_EQ(Has(key.get(), "Client Random"), rsa == 0);
        EXPECT_EQ(Has(key.get(), "Master Key"), rsa == 0);
    }
    // Secrets of 32 or 48 octets; 40 is not valid.
    const CZuDTD* secret = f.ip.m_pTLSKeyRecord->GetMbr(5).pDTD;
    for (const auto& [size, valid] : {std::pair{32, true}, {48, true}, {40, false}}) {
        std::unique_ptr<CZuDV> s(secret->CreateDV(3, nullptr, -1));
        dynamic_cast<CZuDVOctetStr*>(s.get())->SetSize(size);
        EXPECT_EQ(Valid(s.get()), valid) << size;
    }
    // The booleans of a new connection hold false.
    std::unique_ptr<CZuDV> conn(f.ip.m_pTLSConnectionRecord->CreateDV(3, nullptr, -1));
    for (const char* name :
         {"First Client Initial received", "First Server Initial received", "Client Treat App Data As Handshake",
          "Server Treat App Data As Handshake", "Change Cipher Spec received", "Encrypt Then MAC"}) {
        const int32_t i = f.ip.m_pTLSConnectionRecord->GetMbrIdxByName(name);
        ASSERT_GE(i, 0) << name;
        const CZuDV* d = static_cast<CZuDVStructured*>(conn.get())->GetSubValDefault(i);
        ASSERT_NE(d, nullptr) << name;
        EXPECT_EQ(CZuDVRef(d, 1).GetVal64(), 0) << name;
    }
    // "Connections" is indexed by the client address.
    std::unique_ptr<CZuDV> group(g->GetGroupType()->CreateDV(3, nullptr, -1));
    CZuDV* conns = static_cast<CZuDVStructured*>(group.get())->GetOrCreateSubVal(1, 3);
    EXPECT_NE(dynamic_cast<CConsistentArrayWithMapVal*>(conns), nullptr);
}

TEST(TLSDefinitions, SplitOfAnUnknownConnectionKeepsConnections)
{
    CFamily f;
    CZuPCO::CEncocoGroupDescr* g = f.ip.m_pTLSGroup;
    std::unique_ptr<CZuDV> full(g->GetGroupType()->CreateDV(3, nullptr, -1));
    std::unique_ptr<CZuDV> split(g->GetGroupType()->CreateDV(3, nullptr, -1));
    auto* st = static_cast<CZuDVStructured*>(split.get());
    auto* conns = dynamic_cast<CZuDVArray*>(st->GetOrCreateSubVal(1, 3));
    conns->SetSize(1);
    CZuDV* client = st->GetOrCreateSubVal(2, 3);
    dynamic_cast<CZuDVBoolean*>(client)->SetVal(TRUE);
    TLS_SplitConnections(full.get(), CArrayEx<CZuDV*>(), nullptr, split.get());
    EXPECT_EQ(Num(split.get(), "Client"), 0);
    EXPECT_EQ(dynamic_cast<CZuDVArray*>(st->GetSubValByName("Connections"))->GetSize(), 1);
}

namespace {

// A small random source (xorshift) for the copy comparison.
struct CCopyRng
{
    uint64_t x = 0x2545F4914F6CDD1Dull;
    uint64_t Next()
    {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
};

// Fills a value of the connection record at random: members present or not, numbers defined or
// not, octets of any size; then positions (none, packed, packed with one bound, full), cached
// encodings, sender flags and, now and then, raw or stray data.
void FillRandom(CZuDV* v, CCopyRng& r)
{
    if (CZuDVOctetStr* o = ZuAsOctetStrDV(v)) {
        const int n = r.Below(4) == 0 ? 0 : 1 + r.Below(48);
        o->SetSize(n);
        for (int k = 0; k < n; ++k)
            o->GetData()[k] = static_cast<BYTE>(r.Next());
    } else if (auto* s = ZuAsStructuredDV(v)) {
        for (int32_t i = 0; i < s->GetMbrPlaceCount(); ++i)
            if (r.Below(3) != 0) FillRandom(s->GetOrCreateSubVal(i, s->GetFlags() & ZU_DV_CHILD_FLAGS), r);
    } else if (auto* a = ZuAsArrayDV(v)) {
        a->SetSize(r.Below(3));
        for (int32_t k = 0; k < a->GetSize(); ++k)
            FillRandom(a->GetElement(k), r);
    } else if (auto* i = ZuAsIntegerDV(v)) {
        if (r.Below(4) != 0) i->SetVal(static_cast<int64_t>(r.Next() >> r.Below(64)));
    } else if (auto* b = ZuAsBooleanDV(v)) {
        if (r.Below(3) != 0) b->SetVal(r.Below(2));
    }
    switch (r.Below(6)) {
    case 0: break;
    case 1: v->SetEncPos(CZuDV::EncPos(r.Below(4000), 4000 + r.Below(4000))); break;
    case 2: v->SetEncPos(CZuDV::EncPos(-1, r.Below(4000))); break;
    case 3: v->SetEncPos(CZuDV::EncPos(70000 + r.Below(10), 80000)); break;
    case 4: {
        CZuDV::EncPos p(r.Below(100), 100 + r.Below(100));
        p.tagPos.push_back(CZuEncRange{3, 1, 7});
        v->SetEncPos(p);
        break;
    }
    default: v->SetEncPos(CZuDV::EncPos(-1, -1)); break;
    }
    if (r.Below(6) == 0) {
        auto cache = std::make_unique<CZuEncCacheBitStr>(1, r.Below(9));
        cache->Bits().AppendBits(r.Next(), 24, 0);
        v->SetEncCache(std::move(cache));
    } else if (r.Below(6) == 0) {
        v->SetEncCount(static_cast<uint32_t>(1 + r.Below(5)));
    }
    if (r.Below(4) == 0) v->SetOptFlags(static_cast<DWORD>(r.Below(256)) << 4);
    if (v->GetParent() && r.Below(40) == 0) {
        const int32_t code = r.Below(2) == 0 ? ZU_IDX_RAW_DATA : ZU_IDX_STRAY;
        std::unique_ptr<CZuDV> extra = CZuDTDOctetStr::Default()->CreateDV(0, v, code);
        ZuAsOctetStrDV(extra.get())->SetSize(1 + r.Below(4));
        v->SetPseudoSubVal(code, std::move(extra));
    }
}

// Two values alike in class, flags, positions, cached encodings, sender flags, contents, pseudo
// values and members, all the way down.
void ExpectSameValue(const CZuDV* a, const CZuDV* b, const std::string& where)
{
    ASSERT_EQ(a == nullptr, b == nullptr) << where;
    if (!a) return;
    ASSERT_EQ(typeid(*a), typeid(*b)) << where;
    EXPECT_EQ(a->GetDTD(), b->GetDTD()) << where;
    EXPECT_EQ(a->GetFlags(), b->GetFlags()) << where;
    EXPECT_EQ(a->GetSenderFlags(), b->GetSenderFlags()) << where;
    EXPECT_EQ(a->GetXSenderOpts() == nullptr, b->GetXSenderOpts() == nullptr) << where;
    EXPECT_EQ(a->GetIdxInParent(), b->GetIdxInParent()) << where;
    EXPECT_EQ(a->HasEncPos(), b->HasEncPos()) << where;
    int32_t af = 0, al = 0, bf = 0, bl = 0;
    EXPECT_EQ(a->GetPackedEncPos(af, al), b->GetPackedEncPos(bf, bl)) << where;
    EXPECT_EQ(af, bf) << where;
    EXPECT_EQ(al, bl) << where;
    const CZuDV::EncPos pa = a->GetEncPos();
    const CZuDV::EncPos pb = b->GetEncPos();
    EXPECT_EQ(pa.valuePos.kind, pb.valuePos.kind) << where;
    EXPECT_EQ(pa.valuePos.first, pb.valuePos.first) << where;
    EXPECT_EQ(pa.valuePos.last, pb.valuePos.last) << where;
    EXPECT_EQ(pa.tagPos.size(), pb.tagPos.size()) << where;
    EXPECT_EQ(pa.lenPos.size(), pb.lenPos.size()) << where;
    EXPECT_EQ(pa.extraOffset, pb.extraOffset) << where;
    EXPECT_EQ(a->GetEncCount(), b->GetEncCount()) << where;
    ASSERT_EQ(a->GetEncCache() == nullptr, b->GetEncCache() == nullptr) << where;
    if (a->GetEncCache()) {
        EXPECT_TRUE(a->GetEncCache()->GetBits()->IsEqual(*b->GetEncCache()->GetBits())) << where;
    }
    for (int32_t code : {ZU_IDX_RAW_DATA, ZU_IDX_STRAY, ZU_IDX_STRAY_PAST_END})
        ExpectSameValue(a->GetPseudoSubVal(code), b->GetPseudoSubVal(code), where + "/" + std::to_string(code));
    if (const auto* ma = dynamic_cast<const CConsistentArrayWithMapVal*>(a)) {
        EXPECT_EQ(ma->IsIndexValid(), static_cast<const CConsistentArrayWithMapVal*>(b)->IsIndexValid()) << where;
    }
    if (const CZuDVOctetStr* o = ZuAsOctetStrDV(a)) {
        EXPECT_TRUE(o->IsEqual(*ZuAsOctetStrDV(b))) << where;
    } else if (const auto* s = ZuAsStructuredDV(a)) {
        const auto* t = ZuAsStructuredDV(b);
        ASSERT_EQ(s->GetMbrPlaceCount(), t->GetMbrPlaceCount()) << where;
        for (int32_t i = 0; i < s->GetMbrPlaceCount(); ++i)
            ExpectSameValue(s->GetMbrPlace(i), t->GetMbrPlace(i), where + "." + std::to_string(i));
    } else if (const auto* x = ZuAsArrayDV(a)) {
        const auto* y = ZuAsArrayDV(b);
        ASSERT_EQ(x->GetSize(), y->GetSize()) << where;
        for (int32_t k = 0; k < x->GetSize(); ++k)
            ExpectSameValue(x->GetElement(k), y->GetElement(k), where + "[" + std::to_string(k) + "]");
    } else if (const auto* i = ZuAsIntegerDV(a)) {
        if (a->GetFlags() & ZU_DV_DEFINED) {
            EXPECT_EQ(i->GetVal(), ZuAsIntegerDV(b)->GetVal()) << where;
        }
    } else if (const auto* c = ZuAsBooleanDV(a)) {
        if (a->GetFlags() & ZU_DV_DEFINED) {
            EXPECT_EQ(c->GetVal(), ZuAsBooleanDV(b)->GetVal()) << where;
        }
    }
}

} // namespace

// The connection copy into a message's context equals the general exact copy on random records
// of the family's connection type, into contexts made with and without member defaults, with and
// without a marking decoding running (of an unrelated value, or of the "Connections" array).
TEST(TLSDefinitions, ConnectionCopyEqualsTheGeneralCopy)
{
    CFamily f;
    const CZuDTD* groupType = f.ip.m_pTLSGroup->GetGroupType();
    const int32_t connsIdx =
        static_cast<const CZuDTDMembered*>(groupType->AsMembered())->GetMbrIdxByName("Connections");
    ASSERT_GE(connsIdx, 0);
    CCopyRng r;
    for (int round = 0; round < 600; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<CZuDV> source(groupType->CreateDV(3, nullptr, -1));
        auto* sourceConns = ZuAsArrayDV(static_cast<CZuDVStructured*>(source.get())->GetOrCreateSubVal(connsIdx, 3));
        sourceConns->SetSize(1);
        CZuDV* record = sourceConns->GetElement(0);
        if (round % 50 == 0) {
            // A record as the live context holds it after a decode: no positions or caches.
        } else {
            FillRandom(record, r);
        }
        const DWORD creation = round % 3 == 0 ? 0 : round % 3 == 1 ? 3 : ZU_DV_MBR_DEFAULTS | 3;
        std::unique_ptr<CZuDV> targets[2];
        CZuDV* conns[2] = {};
        for (int k = 0; k < 2; ++k) {
            targets[k] = groupType->CreateDV(creation, nullptr, -1);
            conns[k] = static_cast<CZuDVStructured*>(targets[k].get())->GetOrCreateSubVal(connsIdx, creation);
        }
        const int marking = r.Below(4);
        // Now and then the element already holds members, the same in both: those the source
        // lacks go, the others are copied over.
        const bool held = r.Below(4) == 0;
        const CCopyRng before = r;
        std::unique_ptr<CZuDV> unrelated(groupType->CreateDV(0, nullptr, -1));
        for (int k = 0; k < 2; ++k) {
            const CZuMarkedDecodeScope scope(marking == 1 ? unrelated.get() : marking == 2 ? conns[k] : nullptr);
            auto* list = ZuAsArrayDV(conns[k]);
            CZuChangeGuard guard(list, TRUE);
            if (list->GetSize() < 1) list->SetSize(1);
            if (held) {
                r = before;
                auto* element = ZuAsStructuredDV(list->GetElement(0));
                for (int32_t i = 0; i < element->GetMbrPlaceCount(); ++i)
                    if (r.Below(4) == 0) FillRandom(element->GetOrCreateSubVal(i, creation), r);
                element->DropEncCache();
            }
            if (k == 0)
                list->GetElement(0)->CopyFrom(record, ZU_COPY_EXACT);
            else
                ZuCopyConnectionRecord(list->GetElement(0), record);
        }
        ExpectSameValue(targets[0].get(), targets[1].get(), "context");
        if (testing::Test::HasFailure()) break;
    }
}

// Length callbacks

TEST(TLSDefinitions, LengthCallbackBoundaries)
{
    struct CCase
    {
        const char* hex;
        int32_t start;
        int32_t answer;
        int32_t end; // the position after the call
    };
    const CCase records[] = {
        {"1603030000", 0, 2, 40},         // header only, Length 0: complete
        {"1603030001", 0, 0, 0},          // Length 1 announced, nothing follows
        {"16030300", 0, 0, 0},            // four octets are never enough
        {"170303000241", 0, 0, 0},        // one of two octets
        {"17030300024142", 0, 2, 56},     // complete
        {"FF17030300024142FF", 8, 2, 64}, // from a position inside the stream
    };
    for (const CCase& c : records) {
        const Bytes b = Hex(c.hex);
        CZuBitString bits(b.data(), static_cast<int>(b.size()));
        int32_t pos = c.start;
        EXPECT_EQ(TLS_GetRecordLength(nullptr, bits, pos), c.answer) << c.hex;
        EXPECT_EQ(pos, c.answer == 2 ? c.end : c.start) << c.hex;
    }
    const CCase messages[] = {
        {"0e000000", 0, 2, 32},       // length 0: complete after its header
        {"0e0000", 0, 0, 0},          // three octets never
        {"01000002aa", 0, 0, 0},      // one of two body octets
        {"01000002aabb", 0, 2, 48},   // complete
        {"01000002aabb14", 0, 2, 48}, // the next message is not taken
    };
    for (const CCase& c : messages) {
        const Bytes b = Hex(c.hex);
        CZuBitString bits(b.data(), static_cast<int>(b.size()));
        int32_t pos = c.start;
        EXPECT_EQ(TLS_GetHandshakeMsgLength(nullptr, bits, pos), c.answer) << c.hex;
        EXPECT_EQ(pos, c.answer == 2 ? c.end : c.start) << c.hex;
    }
}

TEST(TLSDefinitions, StreamIdExtendersFollowTheNaming)
{
    for (bool newNaming : {true, false}) {
        CFamily f(newNaming);
        for (CZuPCO* pco : {f.ip.m_pTLS10, f.ip.m_pTLS12}) {
            const auto& ext = pco->GetSegStreamIdExtenders();
            // The provider's list first, then "TCP" (when made), Ethernet II and 802.3/LLC.
            ASSERT_GE(ext.GetSize(), f.ip.m_segStreamIdExtenders.GetSize() + 2);
            for (int32_t i = 0; i < f.ip.m_segStreamIdExtenders.GetSize(); ++i)
                EXPECT_EQ(ext[i].GetPCO(), f.ip.m_segStreamIdExtenders[i].GetPCO());
            const CZuSegStreamIdExtender& eth = ext[ext.GetSize() - 2];
            const CZuSegStreamIdExtender& llc = ext[ext.GetSize() - 1];
            EXPECT_EQ(eth.GetPCO(), f.ip.m_pEthernet);
            ASSERT_EQ(eth.GetPaths().GetSize(), 2);
            EXPECT_STREQ(static_cast<const char*>(eth.GetPaths()[0].ToStr()), newNaming ? "Source" : "Src");
            EXPECT_STREQ(static_cast<const char*>(eth.GetPaths()[1].ToStr()), newNaming ? "Destination" : "Dst");
            EXPECT_EQ(llc.GetPCO(), f.ip.m_pLLC);
            EXPECT_STREQ(static_cast<const char*>(llc.GetPaths()[0].ToStr()), "SSAP");
            EXPECT_STREQ(static_cast<const char*>(llc.GetPaths()[1].ToStr()), "DSAP");
        }
    }
}
