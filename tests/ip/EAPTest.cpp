// The 'EAP' PCO above 'EAPoL': the four packet types with their whole-packet "Length", the
// method table choosing the type of "Type-Data" by "Type" (requests and responses apart), the
// EAP-TLS and PEAP structures and their reassembly rules.
#include "tests/ip/IPLayerSupport.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include "datatypes/records/IORecords.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace iptest;

namespace {

// The whole family as its construction leaves it: EAP carries the three TLS record layers.
struct CEAPFamily
{
    CEAPFamily() { f.reg.Finish(); }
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

// The layer of a PCO in a walk (the last one when the walk never reached it).
const CLayer& LayerOf(const std::vector<CLayer>& layers, const char* pco)
{
    for (const CLayer& l : layers)
        if (std::string(l.pco->GetIdText()) == pco) return l;
    return layers.back();
}

// The EAP layer of an Ethernet frame carrying the EAP octets in an EAP-Packet; the walk goes on
// into the TLS record layers when the packet carries a TLS message.
struct CEAP
{
    std::vector<CLayer> layers;
    const CLayer& eap() const { return LayerOf(layers, "EAP"); }
    const CZuDV* val() const { return eap().val.get(); }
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

// EAP-TLS and PEAP messages of at least one octet climb to the TLS record layers: two
// transformers per layer, in the order TLS 1.0, 1.1, 1.2, EAP-TLS before PEAP. A bare
// acknowledgement or start stays in EAP. The walk of the transformers and the stack's own decode
// agree.
TEST(EAP, TLSMessagesOfferedToTheRecordLayers)
{
    CPr_IPFamily& ip = Family().f.ip;
    const CArrayEx<CZuPCO::CTransformer*>& up = ip.m_pEAP->GetTransformersUp();
    ASSERT_EQ(up.GetSize(), 6);
    const CZuPCO* uppers[] = {ip.m_pTLS10, ip.m_pTLS10, ip.m_pTLS11, ip.m_pTLS11, ip.m_pTLS12, ip.m_pTLS12};
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(up[i]->GetUpper(), uppers[i]);
        EXPECT_EQ(up[i]->GetFlags() & 0xFFFu, 0x120u); // the registry adds its own bits above
        ASSERT_EQ(up[i]->GetSDUMaps().GetSize(), 1);
        EXPECT_STREQ(static_cast<const char*>(up[i]->GetSDUMaps()[0].partPath.ToStr()),
                     i % 2 ? "Type-Data.EAP-PEAP.TLS Message" : "Type-Data.EAP-TLS.TLS Message");
    }
    const std::vector<std::string> toHandshake{"Ethernet II", "EAPoL", "EAP", "TLS 1.0", "TLS Handshake"};
    const std::vector<std::string> inEAP{"Ethernet II", "EAPoL", "EAP"};
    struct
    {
        const char* eap;
        const std::vector<std::string>& chain;
    } cases[] = {{"0105000f0d00 16030100040e000000", toHandshake},
                 {"0105000f1922 16030100040e000000", toHandshake},
                 {"0105000f0d00 16030300040e000000", toHandshake},
                 {"020500060d00", inEAP},
                 {"010500061922", inEAP},
                 {"0105000a0d20", inEAP}};
    CStackDecoder stack(Family().f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.eap);
        const Bytes eap = Hex(c.eap);
        char len[16];
        snprintf(len, sizeof len, "%04x", static_cast<unsigned>(eap.size()));
        const std::string frame = std::string("0180c2000003001122334455888e0200") + len + c.eap;
        const std::vector<CLayer> layers = Walk(ip.m_pEthernet, Hex(frame.c_str()));
        EXPECT_EQ(Chain(layers), c.chain);
        EXPECT_EQ(stack.Decode(ip.m_pEthernet, Hex(frame.c_str())).chain, c.chain);
        if (c.chain.size() > 3) {
            EXPECT_EQ(TypeName(layers[3]), "Handshake");
            EXPECT_EQ(TypeName(layers[4]), "Server Hello Done");
        }
    }
    // One EAP-TLS message often carries several records (Change Cipher Spec and Finished): each
    // is a PDU of its own above EAP. The handshake record after the Change Cipher Spec is
    // protected (its keys are unknown here): never read as a clear handshake message.
    {
        const std::string frame = "0180c2000003001122334455888e02000019"
                                  "010500190d00"
                                  "140301000101"
                                  "16030100040e000000"
                                  "1503010002010a";
        const CDecodedFrame& d = stack.Decode(ip.m_pEthernet, Hex(frame.c_str()));
        std::vector<std::string> records;
        for (const CPdu& p : d.pdus)
            if (p.pco == "TLS 1.0") {
                const CZuPCO::CRegisteredType* r = ip.m_pTLS10->FindRegisteredTypeOf(p.val->GetDTD());
                records.push_back(r ? r->GetId().str() : std::string("?"));
            }
        EXPECT_EQ(records, (std::vector<std::string>{"Change Cipher Spec", "Handshake", "Alert"}));
        EXPECT_EQ(d.Find("TLS Handshake"), nullptr);
    }
    // Nothing checks the record version on the way up from EAP: records of versions the record
    // layers do not serve (SSL 3.0, a TLS 1.3 legacy version, garbage) and encrypted-looking
    // records reach them and decode without harm.
    for (const char* record : {"16030000040e000000", "16030400040e000000", "1603ff00040e000000",
                               "1703030010000102030405060708090a0b0c0d0e0f", "14030300010115030300020228"}) {
        SCOPED_TRACE(record);
        const std::string eapHex = "0d00" + std::string(record);
        char head[32];
        snprintf(head, sizeof head, "01050%03zx", eapHex.size() / 2 + 4);
        const std::string eap = head + eapHex;
        char len[32];
        snprintf(len, sizeof len, "%04zx", eap.size() / 2);
        const std::string frame = std::string("0180c2000003001122334455888e0200") + len + eap;
        const std::vector<CLayer> layers = Walk(ip.m_pEthernet, Hex(frame.c_str()));
        ASSERT_GE(layers.size(), 4u);
        EXPECT_STREQ(layers[3].pco->GetIdText(), "TLS 1.0");
        EXPECT_TRUE(LayerOf(layers, "EAP").errors.empty());
        const CDecodedFrame& d = stack.Decode(ip.m_pEthernet, Hex(frame.c_str()));
        EXPECT_GE(d.chain.size(), 4u);
    }
}

class EAPLive : public TempFolderTest
{
};

// scapy frames (Identity, MD5, Nak, Success, EAP-TLS and PEAP fragments over Ethernet and VLAN)
// decode as tshark reads them; the TLS messages of the fragments joined are the record tshark
// reassembles.
TEST_F(EAPLive, ScapyFramesDecodeAsTsharkReadsThem)
{
    ZU_REQUIRE_TOOL("tshark");
    std::string out;
    const int rc = ZuTestRunTool("/usr/bin/python3", {DataDir() + "/eap_frames.py", P("")}, "", out);
    if (rc == 77) GTEST_SKIP() << "no tshark or scapy here" << ZuTestToolSaid();
    ASSERT_EQ(rc, 0) << out;
    std::map<std::string, std::string> others;
    const std::vector<CScapyFrame> frames = ParseScapyFrames(out, &others);
    const Bytes record = Hex(others["RECORD"].c_str());
    ASSERT_EQ(frames.size(), 14u) << out;
    ASSERT_FALSE(record.empty());
    const std::map<std::string, std::string> numbers = {
        {"eap.code", "Code"}, {"eap.id", "Identifier"}, {"eap.len", "Length"}, {"eap.type", "Type"}};
    const std::map<std::string, std::string> flags = {{"eap.tls.flags.len_included", "Flags.Length Included"},
                                                      {"eap.tls.flags.more_fragments", "Flags.More Fragments"},
                                                      {"eap.tls.flags.start", "Flags.Start"},
                                                      {"eap.tls.flags.version", "Version"},
                                                      {"eap.tls.len", "TLS Message Length"}};
    Bytes joined;
    int reassembled = 0;
    int compared = 0;
    // The stack's own decode of the frames in order: it holds the fragments and hands the whole
    // TLS message to the record layers when the last one comes.
    CStackDecoder stack(Family().f);
    for (const CScapyFrame& f : frames) {
        SCOPED_TRACE(f.name);
        const std::vector<CLayer> layers = Walk(Family().f.ip.m_pEthernet, f.octets);
        const CLayer& eap = LayerOf(layers, "EAP");
        ASSERT_STREQ(eap.pco->GetIdText(), "EAP");
        const CZuDV* v = eap.val.get();
        ASSERT_TRUE(v);
        EXPECT_TRUE(eap.errors.empty()) << eap.errors[0];
        const CDecodedFrame& decoded = stack.Decode(Family().f.ip.m_pEthernet, f.octets);
        const CZuDV* tls = nullptr;
        for (const char* layer : {"TLS 1.0", "TLS 1.1", "TLS 1.2"})
            if (!tls) tls = decoded.Find(layer);
        const CZuDV* handshake = decoded.Find("TLS Handshake");
        bool whole = false;
        const int64_t type = Num(v, "Type");
        const std::string method = type == 13 ? "Type-Data.EAP-TLS." : "Type-Data.EAP-PEAP.";
        // The fragments of one direction, joined from the one with the total length on.
        if ((type == 13 || type == 25) && Num(v, "Code") == 2) {
            if (Has(v, (method + "TLS Message Length").c_str())) joined.clear();
            const Bytes part = Octets(v, (method + "TLS Message").c_str());
            joined.insert(joined.end(), part.begin(), part.end());
        }
        for (const auto& [field, value] : f.fields) {
            if (auto n = numbers.find(field); n != numbers.end()) {
                EXPECT_EQ(std::to_string(Num(v, n->second.c_str())), value) << field;
            } else if (auto g = flags.find(field); g != flags.end()) {
                EXPECT_EQ(std::to_string(Num(v, (method + g->second).c_str())), value) << field;
            } else if (field == "eap.identity") {
                EXPECT_NE(Text(At(v, "Type-Data.Identity")).find(value), std::string::npos);
            } else if (field == "eap.md5.value_size") {
                EXPECT_EQ(std::to_string(Octets(v, "Type-Data.MD5-Challenge").at(0)), value);
            } else if (field == "eap.desired_type") {
                EXPECT_EQ(std::to_string(Octets(v, "Type-Data.Nak").at(0)), value);
            } else if (field == "eap.tls.reassembled.len") {
                EXPECT_EQ(std::to_string(joined.size()), value);
                EXPECT_EQ(joined, record);
                ASSERT_NE(tls, nullptr) << "no TLS record above the last fragment";
                EXPECT_EQ(Encode(tls), record);
                whole = true;
                ++reassembled;
            } else if (field == "tls.record.length") {
                EXPECT_EQ(std::to_string(joined.size() - 5), value);
                EXPECT_EQ(std::to_string(Num(tls, "Length")), value);
            } else if (field == "tls.record.content_type") {
                EXPECT_EQ(std::to_string(joined.at(0)), value);
                EXPECT_EQ(std::to_string(Num(tls, "Content Type")), value);
            } else if (field == "tls.handshake.type") {
                EXPECT_EQ(std::to_string(Num(handshake, "Handshake Type")), value);
            } else {
                continue;
            }
            ++compared;
        }
        if (!whole) {
            EXPECT_EQ(tls, nullptr) << "a TLS record above a fragment or an empty message";
        }
        EXPECT_TRUE(decoded.errors.empty()) << decoded.errors[0];
        const size_t header = f.name.find("vlan") != std::string::npos ? 22 : 18;
        EXPECT_EQ(Encode(v), Bytes(f.octets.begin() + header, f.octets.end()));
    }
    EXPECT_EQ(reassembled, 2);
    EXPECT_GE(compared, 80);
}

// The method table: Nak in responses only, the two sets extensible, both objects of a method
// sharing one "Type-Data" type; a new PEAP value has "Version" 2.
TEST(EAP, MethodTableSetsAndPEAPDefault)
{
    ASSERT_EQ(Family().f.ip.m_eapSets.size(), 2u);
    auto* req = static_cast<CZuIOSet*>(Family().f.ip.m_eapSets[0].get());
    auto* rsp = static_cast<CZuIOSet*>(Family().f.ip.m_eapSets[1].get());
    EXPECT_EQ(req->GetId().str(), "EAP-Types-REQ");
    EXPECT_EQ(rsp->GetId().str(), "EAP-Types-RSP");
    EXPECT_EQ(req->GetRowCount(), 11);
    EXPECT_EQ(rsp->GetRowCount(), 12);
    EXPECT_TRUE(req->IsExtensible());
    EXPECT_TRUE(rsp->IsExtensible());
    const CZuDVInteger nak(int64_t{3}, nullptr);
    EXPECT_EQ(req->FindRowByKey(0, &nak), nullptr);
    EXPECT_NE(rsp->FindRowByKey(0, &nak), nullptr);
    const CZuDVInteger peapCode(int64_t{25}, nullptr);
    const auto* reqCell = dynamic_cast<CZuIOCFVType*>(req->FindRowByKey(0, &peapCode)->GetCell(1));
    const auto* rspCell = dynamic_cast<CZuIOCFVType*>(rsp->FindRowByKey(0, &peapCode)->GetCell(1));
    ASSERT_TRUE(reqCell && rspCell);
    EXPECT_EQ(reqCell->GetTypeHeld(), rspCell->GetTypeHeld());
    EXPECT_EQ(reqCell->GetId().str(), "EAP-PEAP");
    std::unique_ptr<CZuDV> peap = reqCell->GetTypeHeld()->CreateDV(ZU_DV_MBR_DEFAULTS, nullptr, -1);
    EXPECT_EQ(Num(Mbr(peap.get(), "Version"), ""), 2);
    const CZuDVInteger otp(int64_t{5}, nullptr);
    EXPECT_STREQ(req->FindRowByKey(0, &otp)->GetAliasText(), "One Time Password");
}
