// Which layer takes which data: TLS records by their version, the clear data of TLS records for
// application protocols and 'TLS Handshake' (TLS 1.3 inner content types on "TLS 1.2"), the
// TCP and UDP binders with their shared conditions and per-alternative constraints.
#include "tests/ip/TLSTestFamily.h"

#include "datatypes/model/ValueCasts.h"
#include "protocols/ip/IPFamilyInternal.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

using namespace iptest;

namespace {

// A value whose mandatory members hold their defaults.
std::unique_ptr<CZuDV> NewVal(const CZuDTD* type)
{
    std::unique_ptr<CZuDV> v(type->CreateDV(ZU_DV_MBR_DEFAULTS, nullptr, -1));
    if (auto* st = dynamic_cast<CZuDVStructured*>(v.get()))
        for (int32_t i = 0; i < st->GetMemberedDTD()->GetMbrCount(); ++i)
            if (st->GetMemberedDTD()->GetMbr(i).nKind == ZU_MBR_MANDATORY) st->GetOrCreateSubVal(i, ZU_DV_MBR_DEFAULTS);
    return v;
}

CZuDV* Set(CZuDV* v, const char* name)
{
    auto* st = static_cast<CZuDVStructured*>(v);
    const int32_t i = st->FindMbrIdx(name);
    return i >= 0 ? st->GetOrCreateSubVal(i, 3) : nullptr;
}

void SetNum(CZuDV* v, const char* name, int64_t n)
{
    auto* st = static_cast<CZuDVStructured*>(v);
    ZuAsIntegerDV(Set(v, name))->SetVal(n);
    const int32_t i = st->FindMbrIdx(name);
    if (st->IsSubValControlling(i)) st->UpdateCondMbrs(i, 3);
}

void SetBytes(CZuDV* v, const char* name, const Bytes& b)
{
    auto* s = ZuAsOctetStrDV(Set(v, name));
    s->SetSize(static_cast<int32_t>(b.size()));
    for (size_t i = 0; i < b.size(); ++i)
        s->GetData()[i] = b[i];
}

std::unique_ptr<CZuDV> Octets(const Bytes& b)
{
    std::unique_ptr<CZuDV> v(CZuDTDOctetStr::Default()->CreateDV(3, nullptr, -1));
    auto* s = ZuAsOctetStrDV(v.get());
    s->SetSize(static_cast<int32_t>(b.size()));
    for (size_t i = 0; i < b.size(); ++i)
        s->GetData()[i] = b[i];
    return v;
}

const CZuDTD* Type(CZuPCO* pco, const char* name)
{
    return pco->FindRegisteredType(name)->GetType();
}

} // namespace

TEST(TLSRouting, RecordsGoToTheLayerOfTheirVersion)
{
    CTLSFamily f;
    CZuPCO* const layers[] = {f.ip.m_pTLS10, f.ip.m_pTLS11, f.ip.m_pTLS12};
    for (int32_t l = 0; l < 3; ++l) {
        CZuPCO* pco = layers[l];
        SCOPED_TRACE(pco->GetIdText());
        ASSERT_EQ(pco->GetTransformersDown().GetSize(), 2);
        EXPECT_EQ(pco->GetTransformersDown()[0]->GetOwner(), f.ip.m_pTCPIPControl);
        EXPECT_EQ(pco->GetTransformersDown()[1]->GetOwner(), f.ip.m_pTCP);
        for (CZuPCO::CTransformer* t : pco->GetTransformersDown()) {
            // The stack model adds its several-SDUs mark to transformers with a length callback.
            EXPECT_EQ(t->GetFlags(), 0x400u | CZuPCO::CTransformer::flagSeveralSDUs);
            EXPECT_EQ(t->GetLengthCallback(), &TLS_GetRecordLength);
            EXPECT_TRUE(t->GetUpperTypeConstraints().IsEmpty());
            ASSERT_NE(t->GetSDUDataCheck(), nullptr);
            // Octets 1 and 2 of the record decide; the content type does not.
            for (int32_t v = 0; v < 3; ++v)
                for (int type : {0x16, 0x17, 0x18}) {
                    auto data = Octets({static_cast<uint8_t>(type), 3, static_cast<uint8_t>(1 + v), 0, 0});
                    EXPECT_EQ(t->GetSDUDataCheck()->Check(data.get(), 0) != 0, v == l) << v << " " << type;
                }
        }
        EXPECT_EQ(std::string(static_cast<const char*>(
                      ZuDescribeDC(pco->GetTransformersDown()[1]->GetSDUDataCheck()).GetText())),
                  "bits 8..23 contain " + std::to_string(0x301 + l));
    }
}

TEST(TLSRouting, ControlDataOfTCPSocketsOnly)
{
    CTLSFamily f;
    CZuPCO::CTransformer* t = CTLSFamily::From(f.ip.m_pTLS12, f.ip.m_pTCPIPControl);
    ASSERT_NE(t, nullptr);
    auto ind = NewVal(&f.data);
    SetNum(ind.get(), "Protocol", 6);
    EXPECT_FALSE(t->AppliesTo(ind.get(), nullptr)); // no data
    SetBytes(ind.get(), "Data", {0x16, 3, 3, 0, 0});
    EXPECT_TRUE(t->AppliesTo(ind.get(), nullptr));
    SetNum(ind.get(), "Protocol", 17);
    EXPECT_FALSE(t->AppliesTo(ind.get(), nullptr));
    auto open = NewVal(&f.other);
    SetNum(open.get(), "Protocol", 6);
    EXPECT_FALSE(t->AppliesTo(open.get(), nullptr));
    // "TCP" data needs no protocol check.
    CZuPCO::CTransformer* fromTCP = CTLSFamily::From(f.ip.m_pTLS12, f.ip.m_pTCP);
    EXPECT_EQ(fromTCP->GetValueCheck(), nullptr);
    EXPECT_EQ(fromTCP->GetTypeCheck(), nullptr);
}

TEST(TLSRouting, DecodedRecordsByContentType)
{
    CTLSFamily f;
    struct CCase
    {
        const char* hex;
        const char* type; // null: no record type
    };
    const CCase cases[] = {
        {"1403030001 01", "Change Cipher Spec"},   {"1503030002 0228", "Alert"}, {"1603030004 0e000000", "Handshake"},
        {"1703030003 414243", "Application Data"}, {"1803030001 00", nullptr},   {"1303030001 00", nullptr},
    };
    for (const CCase& c : cases) {
        const Bytes b = Hex(c.hex);
        CZuDTD* type = f.ip.m_pTLS12->ChooseTypeOfData(CZuBitString(b.data(), static_cast<int>(b.size())));
        if (!c.type) {
            EXPECT_EQ(type, nullptr) << c.hex;
            continue;
        }
        ASSERT_NE(type, nullptr) << c.hex;
        EXPECT_EQ(type, Type(f.ip.m_pTLS12, c.type)) << c.hex;
    }
    const std::vector<CLayer> alert = Walk(f.ip.m_pTLS12, Hex("1503030002 0228"));
    ASSERT_FALSE(alert.empty());
    EXPECT_TRUE(alert[0].errors.empty());
    EXPECT_EQ(Num(alert[0].val.get(), "AlertLevel"), 2);
    EXPECT_EQ(Num(alert[0].val.get(), "AlertDescription"), 40);
    EXPECT_EQ(Num(alert[0].val.get(), "Length"), 2);
    // Without keys, a handshake record's data goes up as it is.
    const std::vector<CLayer> hs = Walk(f.ip.m_pTLS10, Hex("1603010004 0e000000"));
    EXPECT_EQ(Chain(hs), (std::vector<std::string>{"TLS 1.0", "TLS Handshake"}));
    EXPECT_EQ(Octets(hs[0].val.get(), "Data (clear)"), Hex("0e000000"));
}

TEST(TLSRouting, ClearDataByInnerContentType)
{
    CTLSFamily f;
    CZuPCO::CTransformer* toApp = CTLSFamily::From(f.app, f.ip.m_pTLS12);
    CZuPCO::CTransformer* toHandshake = CTLSFamily::From(f.handshake, f.ip.m_pTLS12);
    ASSERT_NE(toApp, nullptr);
    ASSERT_NE(toHandshake, nullptr);
    struct CCase
    {
        int64_t inner; // -1: none
        bool app, handshake;
    };
    const CCase cases[] = {{-1, true, false}, {23, true, false}, {22, false, true}, {21, false, false}};
    for (const CCase& c : cases) {
        auto rec = NewVal(Type(f.ip.m_pTLS12, "Application Data"));
        SetBytes(rec.get(), "Data (clear)", {1, 2, 3});
        if (c.inner >= 0) SetNum(rec.get(), "Content type (encapsulated)", c.inner);
        EXPECT_EQ(toApp->AppliesTo(rec.get(), nullptr), c.app) << c.inner;
        EXPECT_EQ(toHandshake->AppliesTo(rec.get(), nullptr), c.handshake) << c.inner;
    }
    // Without clear data nothing goes up; a handshake record feeds 'TLS Handshake' only.
    auto dark = NewVal(Type(f.ip.m_pTLS12, "Application Data"));
    EXPECT_FALSE(toApp->AppliesTo(dark.get(), nullptr));
    for (CZuPCO* pco : {f.ip.m_pTLS10, f.ip.m_pTLS11, f.ip.m_pTLS12}) {
        auto hs = NewVal(Type(pco, "Handshake"));
        EXPECT_FALSE(CTLSFamily::From(f.handshake, pco)->AppliesTo(hs.get(), nullptr));
        SetBytes(hs.get(), "Data (clear)", {0x0e, 0, 0, 0});
        EXPECT_TRUE(CTLSFamily::From(f.handshake, pco)->AppliesTo(hs.get(), nullptr));
        EXPECT_FALSE(CTLSFamily::From(f.app, pco)->AppliesTo(hs.get(), nullptr));
        auto app = NewVal(Type(pco, "Application Data"));
        SetBytes(app.get(), "Data (clear)", {1});
        EXPECT_TRUE(CTLSFamily::From(f.app, pco)->AppliesTo(app.get(), nullptr));
        EXPECT_FALSE(CTLSFamily::From(f.handshake, pco)->AppliesTo(app.get(), nullptr));
    }
}

TEST(TLSRouting, EncapsulatedAlertAndUnencodedMembers)
{
    CTLSFamily f;
    auto rec = NewVal(Type(f.ip.m_pTLS12, "Application Data"));
    SetBytes(rec.get(), "Data (ciphered)", {0xAA, 0xBB, 0xCC});
    const Bytes plain = Encode(rec.get());
    EXPECT_EQ(plain, Hex("1703030003 aabbcc"));
    SetNum(rec.get(), "Content type (encapsulated)", 21);
    ASSERT_TRUE(Has(rec.get(), "Alert"));
    SetNum(Set(rec.get(), "Alert"), "AlertLevel", 2);
    SetNum(Set(rec.get(), "Alert"), "AlertDescription", 40);
    SetBytes(rec.get(), "Data (clear)", {1, 2, 3, 4});
    EXPECT_EQ(Encode(rec.get()), plain);
    for (int64_t inner : {22, 23}) {
        SetNum(rec.get(), "Content type (encapsulated)", inner);
        EXPECT_FALSE(Has(rec.get(), "Alert")) << inner;
    }
    // The inner types 21 and 22 are events of their set, 23 is none.
    const CArrayEx<CZuPCO::CEventSet*>& sets = f.ip.m_pTLS12->GetEventSets();
    ASSERT_EQ(sets.GetSize(), 2);
    CZuPCO::CEventSet* set = sets[1];
    EXPECT_STREQ(set->GetIdText(), "TLS 1.3 Encapsulated Content type");
    EXPECT_EQ(set->GetEventCount(), 2);
    EXPECT_EQ(set->GetRange().min, 1003020);
    EXPECT_EQ(set->GetRange().max, 1003023);
    EXPECT_EQ(set->GetEventCode(0), 0);
    EXPECT_EQ(set->GetEventCode(1), 1);
    const CZuDTD* innerType = Type(f.ip.m_pTLS12, "Application Data")->AsMembered()->GetMbr(6).pDTD;
    for (const auto& [value, count, index] : {std::tuple{21, 1, 0}, {22, 1, 1}, {23, 0, -1}}) {
        auto v = NewVal(innerType);
        ZuAsIntegerDV(v.get())->SetVal(value);
        CZuEventIndexList found;
        set->GetEvInds(v.get(), found);
        ASSERT_EQ(found.GetSize(), count) << value;
        if (count) {
            EXPECT_EQ(found[0], index) << value;
        }
    }
}

TEST(TLSRouting, ChangeCipherSpecFromDefaults)
{
    CTLSFamily f;
    for (CZuPCO* pco : {f.ip.m_pTLS10, f.ip.m_pTLS12}) {
        auto ccs = NewVal(Type(pco, "Change Cipher Spec"));
        SetNum(ccs.get(), "Cipher Message Type", 1);
        EXPECT_EQ(Encode(ccs.get()), pco == f.ip.m_pTLS10 ? Hex("1403010001 01") : Hex("1403030001 01"));
    }
}

TEST(TLSRouting, ClearDataBinderSharesItsConditions)
{
    CTLSFamily f;
    const CArrayEx<CZuPCO::CTransformer*>& down = f.app->GetTransformersDown();
    ASSERT_EQ(down.GetSize(), 5);
    const char* const owners[] = {"TCP/IP Control", "TCP", "TLS 1.0", "TLS 1.1", "TLS 1.2"};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_STREQ(down[i]->GetOwner()->GetIdText(), owners[i]);
        // Index 1 of 2: never-holds, always-holds.
        ASSERT_EQ(down[i]->GetUpperTypeConstraints().GetSize(), 2);
        EXPECT_EQ(down[i]->GetUpperTypeConstraints()[0], CZuDCFalse::Default());
        EXPECT_EQ(down[i]->GetUpperTypeConstraints()[1], CZuDCTrue::Default());
        EXPECT_EQ(std::string(static_cast<const char*>(down[i]->GetSDUMaps()[0].partPath.ToStr())),
                  i < 2 ? "Data" : "Data (clear)");
    }
    CArrayEx<CZuPCO::CTransformer*> again;
    f.ip.MakeStreamTransformers(again, &TLS_GetRecordLength, 0, nullptr, TRUE, -1, -1);
    ASSERT_EQ(again.GetSize(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(again[i]->GetValueCheck(), down[i]->GetValueCheck()) << i;
        EXPECT_EQ(again[i]->GetTypeCheck(), down[i]->GetTypeCheck()) << i;
        EXPECT_TRUE(again[i]->GetUpperTypeConstraints().IsEmpty());
        EXPECT_EQ(again[i]->GetLengthCallback(), &TLS_GetRecordLength);
    }
    // The handshake transformers build their own conditions.
    const CArrayEx<CZuPCO::CTransformer*>& hs = f.handshake->GetTransformersDown();
    ASSERT_EQ(hs.GetSize(), 3);
    for (CZuPCO::CTransformer* t : hs) {
        EXPECT_EQ(t->GetFlags(), 0x20u | CZuPCO::CTransformer::flagSeveralSDUs);
        EXPECT_EQ(t->GetLengthCallback(), &TLS_GetHandshakeMsgLength);
        EXPECT_TRUE(t->GetUpperTypeConstraints().IsEmpty());
        EXPECT_EQ(t->GetTypeCheck(), nullptr);
    }
    EXPECT_NE(hs[2]->GetValueCheck(), down[4]->GetValueCheck());
}

TEST(TLSRouting, UDPBinder)
{
    CTLSFamily f;
    CArrayEx<CZuPCO::CTransformer*> plain;
    f.ip.MakeTransportTransformers(plain, 0, nullptr, -1, -1);
    ASSERT_EQ(plain.GetSize(), 2);
    EXPECT_EQ(plain[0]->GetOwner(), f.ip.m_pTCPIPControl);
    EXPECT_EQ(plain[1]->GetOwner(), f.ip.m_pUDP);
    EXPECT_EQ(plain[1]->GetValueCheck(), nullptr);
    EXPECT_EQ(plain[1]->GetTypeCheck(), nullptr);
    EXPECT_EQ(plain[1]->GetSDUDataCheck(), nullptr);
    EXPECT_TRUE(plain[0]->GetUpperTypeConstraints().IsEmpty());
    // Control data of UDP sockets only, and only with data.
    auto ind = NewVal(&f.data);
    SetNum(ind.get(), "Protocol", 17);
    EXPECT_FALSE(plain[0]->AppliesTo(ind.get(), nullptr));
    SetBytes(ind.get(), "Data", {1, 2});
    EXPECT_TRUE(plain[0]->AppliesTo(ind.get(), nullptr));
    SetNum(ind.get(), "Protocol", 6);
    EXPECT_FALSE(plain[0]->AppliesTo(ind.get(), nullptr));

    CArrayEx<CZuPCO::CTransformer*> alt;
    f.ip.MakeTransportTransformers(alt, 0, nullptr, 0, 2);
    for (CZuPCO::CTransformer* t : alt) {
        ASSERT_EQ(t->GetUpperTypeConstraints().GetSize(), 2);
        EXPECT_EQ(t->GetUpperTypeConstraints()[0], CZuDCTrue::Default());
        EXPECT_EQ(t->GetUpperTypeConstraints()[1], CZuDCFalse::Default());
    }
    EXPECT_EQ(alt[0]->GetValueCheck(), plain[0]->GetValueCheck());

    // One caller constraint: one data check per owner, shared by later calls.
    CZuDCInnerMultiple first("Data"); // any constraint object will do
    CArrayEx<CZuPCO::CTransformer*> c1, c2, shared;
    f.ip.MakeTransportTransformers(c1, 0, &first, -1, -1);
    f.ip.MakeTransportTransformers(c2, 0, &first, -1, -1);
    EXPECT_EQ(c1[0]->GetValueCheck(), c2[0]->GetValueCheck());
    EXPECT_EQ(c1[1]->GetValueCheck(), c2[1]->GetValueCheck());
    EXPECT_NE(c1[1]->GetValueCheck(), nullptr);
    EXPECT_NE(c1[0]->GetValueCheck(), plain[0]->GetValueCheck());
    // The flag 0x100: the constraint checks the encoded data of "UDP".
    f.ip.MakeTransportTransformers(shared, 0x100, &first, -1, -1);
    EXPECT_EQ(shared[1]->GetSDUDataCheck(), &first);
    EXPECT_NE(shared[1]->GetValueCheck(), c1[1]->GetValueCheck());
    EXPECT_EQ(shared[1]->GetFlags() & ~CZuPCO::CTransformer::flagSeveralSDUs, 0x100u);
    EXPECT_EQ(shared[0]->GetSDUDataCheck(), nullptr);
    EXPECT_EQ(shared[0]->GetValueCheck(), c1[0]->GetValueCheck());
}
