// The 'EAP' PCO above 'EAPoL': the four packet types with their whole-packet "Length", the
// method table choosing the type of "Type-Data" by "Type" (requests and responses apart), the
// EAP-TLS and PEAP structures and their reassembly rules.
#include "tests/ip/IPTestSupport.h"

#include <gtest/gtest.h>

using namespace iptest;

namespace {

struct CEAPFamily
{
    CEAPFamily()
    {
        f.ip.BuildEAPoL();
        f.ip.BuildEAP();
        f.reg.Finish();
    }
    CFamily f;
};

CEAPFamily& Family()
{
    static CEAPFamily fam;
    return fam;
}

CZuDV* At(const CZuDV* val, const char* path)
{
    CZuValPath steps;
    if (!val || !ZuSplitValPathText(path, steps)) return nullptr;
    return CZuDVRef(val, 1).FindByPathReadOnly(steps);
}

CZuDV* Mbr(CZuDV* v, const char* name)
{
    auto* sv = static_cast<CZuDVStructured*>(v);
    return sv->GetOrCreateSubVal(sv->FindMbrIdx(name), ZU_DV_MBR_DEFAULTS);
}

// The EAP layer of an Ethernet frame carrying the EAP octets in an EAP-Packet.
struct CEAP
{
    std::vector<CLayer> layers;
    const CLayer& eap() const { return layers.back(); }
    const CZuDV* val() const { return layers.back().val.get(); }
};

CEAP Decode(const std::string& eapHex)
{
    const Bytes eap = Hex(eapHex.c_str());
    char len[16];
    snprintf(len, sizeof len, "%04x", static_cast<unsigned>(eap.size()));
    const std::string frame = std::string("0180c200000300112233445588 8e") + "0200" + len + eapHex;
    CEAP d;
    d.layers = Walk(Family().f.ip.m_pEthernet, Hex(frame.c_str()));
    return d;
}

std::string TypeName(const CLayer& l)
{
    const CZuPCO::CRegisteredType* r = l.val ? l.pco->FindRegisteredTypeOf(l.val->GetDTD()) : nullptr;
    return r ? r->GetId().str() : std::string();
}

std::string Text(const CZuDV* v)
{
    return v ? ZuGetDisplayText(v, FALSE).str() : std::string("<absent>");
}

} // namespace

TEST(EAP, PCOPacketTypesAndChain)
{
    CZuPCO* pco = Family().f.ip.m_pEAP;
    ASSERT_NE(pco, nullptr);
    EXPECT_STREQ(pco->GetIdText(), "EAP");
    EXPECT_EQ(pco->GetAlias(), "Extensible Authentication Protocol");
    ASSERT_EQ(pco->GetRegisteredTypeCount(), 4);
    const char* names[] = {"Request", "Response", "Success", "Failure"};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pco->GetRegisteredType(i)->GetId().str(), names[i]);
        EXPECT_EQ(pco->GetRegisteredType(i)->GetRegFlags(), 0x30u);
    }
    EXPECT_EQ(pco->GetSegRules().GetSize(), 2);
    EXPECT_EQ(pco->GetSegStreamIdExtenders().GetSize(), 2);
    const CEAP d = Decode("0101000901"
                          "75736572");
    EXPECT_EQ(Chain(d.layers), (std::vector<std::string>{"Ethernet II", "EAPoL", "EAP"}));
    EXPECT_EQ(TypeName(d.eap()), "Request");
    EXPECT_TRUE(d.eap().errors.empty()) << d.eap().errors[0];
    EXPECT_NE(Text(At(d.val(), "Type-Data.Identity")).find("user"), std::string::npos);
    EXPECT_EQ(Num(d.val(), "Length"), 9);
    EXPECT_EQ(Encode(d.val()), Hex("010100090175736572"));
    for (const char* code : {"05", "00", "ff"}) {
        const CEAP u = Decode(std::string(code) + "010004");
        EXPECT_EQ(TypeName(u.eap()), "") << code;
    }
}

TEST(EAP, SuccessFromDefaultsCountsItsHeader)
{
    for (const char* name : {"Success", "Failure"}) {
        std::unique_ptr<CZuDV> v =
            Family().f.ip.m_pEAP->FindRegisteredType(name)->GetType()->CreateDV(ZU_DV_MBR_DEFAULTS, nullptr, -1);
        Mbr(v.get(), "Code");
        static_cast<CZuDVInteger*>(Mbr(v.get(), "Identifier"))->SetVal(7);
        const Bytes out = Encode(v.get());
        ASSERT_EQ(out.size(), 4u) << name;
        EXPECT_EQ(out[2], 0);
        EXPECT_EQ(out[3], 4);
    }
    const CEAP d = Decode("03070004");
    EXPECT_EQ(TypeName(d.eap()), "Success");
    EXPECT_TRUE(d.eap().errors.empty()) << d.eap().errors[0];
}

TEST(EAP, NakOnlyInResponses)
{
    const CEAP rsp = Decode("020300060304");
    EXPECT_EQ(TypeName(rsp.eap()), "Response");
    EXPECT_TRUE(rsp.eap().errors.empty()) << rsp.eap().errors[0];
    EXPECT_EQ(Octets(rsp.val(), "Type-Data.Nak"), Hex("04"));
    EXPECT_EQ(Encode(rsp.val()), Hex("020300060304"));
    const CEAP req = Decode("010300060304");
    EXPECT_EQ(TypeName(req.eap()), "Request");
    EXPECT_EQ(At(req.val(), "Type-Data.Nak"), nullptr);
}

TEST(EAP, TLSMessageLengthOnlyWhenIncluded)
{
    struct
    {
        const char* hex;
        const char* method;
        bool hasLength;
        int64_t more;
        const char* message;
    } cases[] = {
        {"0105000f0d c0 00000010 1603010005", "EAP-TLS", true, 1, "1603010005"},
        {"0105000b0d 00 1603010005", "EAP-TLS", false, 0, "1603010005"},
        {"02050006 0d 00", "EAP-TLS", false, 0, ""},
        {"0105000f19 82 00000010 1603010005", "EAP-PEAP", true, 0, "1603010005"},
        {"0105000b19 22 1603010005", "EAP-PEAP", false, 0, "1603010005"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        const CEAP d = Decode(c.hex);
        ASSERT_TRUE(d.val());
        EXPECT_TRUE(d.eap().errors.empty()) << d.eap().errors[0];
        const std::string base = std::string("Type-Data.") + c.method;
        EXPECT_EQ(At(d.val(), (base + ".TLS Message Length").c_str()) != nullptr, c.hasLength);
        EXPECT_EQ(Num(d.val(), (base + ".Flags.More Fragments").c_str()), c.more);
        EXPECT_EQ(Octets(d.val(), (base + ".TLS Message").c_str()), Hex(c.message));
        EXPECT_EQ(Encode(d.val()), Hex(c.hex));
        if (std::string(c.method) == "EAP-PEAP") {
            EXPECT_EQ(Num(d.val(), (base + ".Version").c_str()), 2);
        }
    }
}

// A stand-in 'TLS 1.2' layer: the EAP-TLS and PEAP messages of at least one octet climb to it.
TEST(EAP, TLSMessagesOfferedToTheRecordLayers)
{
    static CFamily fam;
    static bool built = false;
    if (!built) {
        fam.ip.m_pTLS12 = fam.reg.AddPCO(
            "IP", CZuIdentified("TLS 1.2"), 0, ZuSingleValueRange(1), CArrayEx<CZuTypeDiscr*>(),
            CArrayEx<CZuPCO::CTransformer*>(), CArrayEx<CZuPCO::CTransceiver*>(), CArrayEx<CZuPCO::CEventSet*>(),
            CArrayEx<CZuPCO::CPrimitiveMap>(), nullptr, CArrayEx<CZuSegRules>(), CArrayEx<CZuSegStreamIdExtender>());
        fam.ip.BuildEAPoL();
        fam.ip.BuildEAP();
        fam.reg.Finish();
        built = true;
    }
    const CArrayEx<CZuPCO::CTransformer*>& up = fam.ip.m_pEAP->GetTransformersUp();
    ASSERT_EQ(up.GetSize(), 2);
    for (const CZuPCO::CTransformer* t : up) {
        EXPECT_EQ(t->GetUpper(), fam.ip.m_pTLS12);
        EXPECT_EQ(t->GetFlags() & 0xFFFu, 0x120u); // the registry adds its own bits above
    }
    struct
    {
        const char* eap;
        bool climbs;
    } cases[] = {{"0105000b0d001603010005", true},
                 {"0105000b19221603010005", true},
                 {"020500060d00", false},
                 {"0105000a0d20", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eap);
        const Bytes eap = Hex(c.eap);
        char len[16];
        snprintf(len, sizeof len, "%04x", static_cast<unsigned>(eap.size()));
        const std::string frame = std::string("0180c2000003001122334455888e0200") + len + c.eap;
        const std::vector<std::string> chain = Chain(Walk(fam.ip.m_pEthernet, Hex(frame.c_str())));
        EXPECT_EQ(chain.back(), c.climbs ? "TLS 1.2" : "EAP");
    }
}
