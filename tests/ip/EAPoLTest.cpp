// The 'EAPoL' PCO: its six packet types, reached from the link layers by 0x888E, the
// "EAPOL-Key" defaults and the key data present only in the clear; scapy-built frames decoded
// as tshark reads them (eapol.*, wlan_rsna_eapol.*) and written again to the same octets.
#include "tests/ip/IPTestSupport.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include "datatypes/values/Equality.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

using namespace iptest;

namespace {

struct CEAPoLFamily
{
    CEAPoLFamily() { f.reg.Finish(); }
    CFamily f;
};

CEAPoLFamily& Family()
{
    static CEAPoLFamily fam;
    return fam;
}

const char* const kEthernetHeader = "66778899aabb001122334455888e";

// The walk of an Ethernet frame of the EAPOL octets: Ethernet II, EAPoL, and EAP above an
// "EAP-Packet".
std::vector<CLayer> WalkEAPoL(const std::string& eapolHex)
{
    return Walk(Family().f.ip.m_pEthernet, Hex((kEthernetHeader + eapolHex).c_str()));
}

// The EAPoL layer of a walk (the last layer when the walk never reached it).
const CLayer& EAPoLLayer(const std::vector<CLayer>& layers)
{
    for (const CLayer& l : layers)
        if (std::string(l.pco->GetIdText()) == "EAPoL") return l;
    return layers.back();
}

std::string TypeName(const CLayer& l)
{
    const CZuPCO::CRegisteredType* r = l.val ? l.pco->FindRegisteredTypeOf(l.val->GetDTD()) : nullptr;
    return r ? r->GetId().str() : std::string();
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

// An RSN key descriptor body: type 2, the key information, zero lengths and counters, the key
// data length and data.
std::string KeyBody(const char* info, const char* dataLen, const char* data)
{
    return std::string("02") + info + "0010" + std::string(16, '0') + std::string(64, '1') + std::string(32, '0') +
           std::string(32, '0') + std::string(32, 'c') + dataLen + data;
}

std::string Frame(const char* type, const std::string& body)
{
    char len[24];
    snprintf(len, sizeof len, "%04zx", body.size() / 2);
    return std::string("02") + type + len + body;
}

} // namespace

TEST(EAPoL, PCOAndSixPacketTypes)
{
    CZuPCO* pco = Family().f.ip.m_pEAPoL;
    ASSERT_NE(pco, nullptr);
    EXPECT_STREQ(pco->GetIdText(), "EAPoL");
    EXPECT_EQ(pco->GetAlias(), "Extensible Authentication Protocol over LAN");
    const char* names[] = {"EAP-Packet", "EAPOL-Start", "EAPOL-Logoff", "EAPOL-Key", "EAPOL-Encapsulated-ASF-Alert",
                           "EAPOL-MKA"};
    ASSERT_EQ(pco->GetRegisteredTypeCount(), 6);
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(names[i]);
        const CZuPCO::CRegisteredType* r = pco->GetRegisteredType(i);
        EXPECT_EQ(r->GetId().str(), names[i]);
        EXPECT_EQ(r->GetRegFlags(), 0x30u);
        std::unique_ptr<CZuDV> v = r->GetType()->CreateDV(ZU_DV_MBR_DEFAULTS, nullptr, -1);
        EXPECT_EQ(Num(Mbr(v.get(), "Version"), ""), 1);
        EXPECT_EQ(Num(Mbr(v.get(), "Type"), ""), i);
        const uint8_t frame[] = {1, static_cast<uint8_t>(i), 0, 0};
        EXPECT_EQ(pco->ChooseTypeOfData(CZuBitString(frame, 4)), r->GetType());
    }
    for (uint8_t code : {6, 7, 8, 255}) {
        const uint8_t frame[] = {1, code, 0, 0};
        EXPECT_EQ(pco->ChooseTypeOfData(CZuBitString(frame, 4)), nullptr) << int(code);
    }
    // Reached from every link layer that exists.
    EXPECT_GE(pco->GetTransformersDown().GetSize(), 2);
}

TEST(EAPoL, EmptyBodiesAndUnknownTypes)
{
    struct
    {
        const char* hex;
        const char* type;
    } cases[] = {{"02010000", "EAPOL-Start"},
                 {"01020000", "EAPOL-Logoff"},
                 {"02000000", "EAP-Packet"},
                 {"02050003aabbcc", "EAPOL-MKA"},
                 {"02060000", ""},
                 {"03080000", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        const std::vector<CLayer> layers = WalkEAPoL(c.hex);
        // Only an "EAP-Packet" goes on to EAP (with an empty body, to no EAP packet type).
        ASSERT_EQ(layers.size(), std::string(c.type) == "EAP-Packet" ? 3u : 2u);
        EXPECT_STREQ(layers[1].pco->GetIdText(), "EAPoL");
        EXPECT_EQ(TypeName(layers[1]), c.type);
        if (!layers[1].val) continue;
        EXPECT_TRUE(layers[1].errors.empty()) << layers[1].errors[0];
        EXPECT_EQ(Encode(layers[1].val.get()), Hex(c.hex));
    }
    const std::vector<CLayer> eap = WalkEAPoL("02000000");
    EXPECT_TRUE(Has(eap[1].val.get(), "Body"));
    EXPECT_TRUE(Octets(eap[1].val.get(), "Body").empty());
}

TEST(EAPoL, KeyDefaults)
{
    CZuDTD* key = Family().f.ip.m_pEAPoL->FindRegisteredType("EAPOL-Key")->GetType();
    std::unique_ptr<CZuDV> v = key->CreateDV(ZU_DV_MBR_DEFAULTS, nullptr, -1);
    EXPECT_EQ(Num(Mbr(v.get(), "Key Description Type"), ""), 1);
    CZuDV* info = Mbr(v.get(), "Key Information");
    for (const char* bit : {"SMK Message", "Encrypted Key Data", "Request", "Error", "Secure", "Key MIC", "Key ACK",
                            "Install", "Key Type", "Key Description Version"}) {
        EXPECT_EQ(Num(Mbr(info, bit), ""), 1) << bit;
    }
    // No default: a new member holds no number yet.
    for (const char* bit : {"Reserved", "Key Index"}) {
        CZuDV* m = Mbr(info, bit);
        EXPECT_FALSE(m->GetFlags() & ZU_DV_DEFINED) << bit;
    }
}

// The RC4 key descriptor (type 1) has its own layout; type 254 is the WPA descriptor, with the
// RSN layout.
TEST(EAPoL, RC4DescriptorHasItsOwnLayout)
{
    const std::string body = std::string("01") + "000d" + "0102030405060708" + "000102030405060708090a0b0c0d0e0f" +
                             "81" + std::string(32, 'c') + "32333435363738393a3b3c3d3e";
    const std::vector<CLayer> layers = WalkEAPoL(Frame("03", body));
    ASSERT_EQ(layers.size(), 2u);
    const CZuDV* v = layers[1].val.get();
    EXPECT_TRUE(layers[1].errors.empty()) << layers[1].errors[0];
    EXPECT_EQ(Num(v, "Key Length"), 13);
    EXPECT_EQ(Num(v, "Replay Counter"), 0x0102030405060708);
    EXPECT_EQ(Octets(v, "Key IV"), Hex("000102030405060708090a0b0c0d0e0f"));
    EXPECT_EQ(Num(v, "Key Index.Key Type"), 1);
    EXPECT_EQ(Num(v, "Key Index.Index Number"), 1);
    EXPECT_EQ(Octets(v, "Key Signature"), Hex(std::string(32, 'c').c_str()));
    EXPECT_EQ(Octets(v, "Key"), Hex("32333435363738393a3b3c3d3e"));
    EXPECT_FALSE(Has(v, "Key Information"));
    EXPECT_FALSE(Has(v, "WPA Key MIC"));
    EXPECT_EQ(Encode(v), Hex(Frame("03", body).c_str()));

    const CZuDTD* key = Family().f.ip.m_pEAPoL->FindRegisteredType("EAPOL-Key")->GetType();
    const auto* type = dynamic_cast<const CZuDTDMembered*>(key)->GetMbrByName("Key Description Type").pDTD;
    std::map<int64_t, std::string> names;
    for (int32_t i = 0; i < type->GetNamedValCount(); ++i)
        names[Num(type->GetNamedVal(i).GetVal(), "")] = type->GetNamedVal(i).ident.GetIdText();
    EXPECT_EQ(names,
              (std::map<int64_t, std::string>{{1, "RC4 Descriptor"}, {2, "EAPOL RSN Key"}, {254, "EAPOL WPA Key"}}));
}

TEST(EAPoL, KeyDataListOnlyInTheClear)
{
    const std::string rsnIE = "30140100000fac040100000fac040100000fac020000";
    // Encrypted Key Data clear (0x010a): the element list is there; as it defines no element
    // types, what it does not take stays in "Data", nothing lost.
    {
        const std::string hex = Frame("03", KeyBody("010a", "0016", rsnIE.c_str()));
        const std::vector<CLayer> layers = WalkEAPoL(hex);
        ASSERT_EQ(layers.size(), 2u);
        const CZuDV* v = layers[1].val.get();
        EXPECT_EQ(TypeName(layers[1]), "EAPOL-Key");
        EXPECT_TRUE(layers[1].errors.empty()) << layers[1].errors[0];
        EXPECT_TRUE(Has(v, "WPA Key Data"));
        Bytes keyData = Encode(At(v, "WPA Key Data"));
        const Bytes rest = Octets(v, "Data");
        keyData.insert(keyData.end(), rest.begin(), rest.end());
        EXPECT_EQ(keyData, Hex(rsnIE.c_str()));
        EXPECT_EQ(Encode(v), Hex(hex.c_str()));
    }
    // Encrypted Key Data set (0x13ca): no list, the octets fall to "Data".
    {
        const std::string hex = Frame("03", KeyBody("13ca", "0004", "01020304"));
        const std::vector<CLayer> layers = WalkEAPoL(hex);
        const CZuDV* v = layers[1].val.get();
        EXPECT_TRUE(layers[1].errors.empty()) << layers[1].errors[0];
        EXPECT_FALSE(Has(v, "WPA Key Data"));
        EXPECT_EQ(Octets(v, "Data"), Hex("01020304"));
        EXPECT_EQ(Encode(v), Hex(hex.c_str()));
    }
    // A key data length that disagrees with the octets stays as received.
    {
        const std::string hex = Frame("03", KeyBody("13ca", "0063", "0102"));
        const std::vector<CLayer> layers = WalkEAPoL(hex);
        const CZuDV* v = layers[1].val.get();
        EXPECT_TRUE(layers[1].errors.empty()) << layers[1].errors[0];
        EXPECT_EQ(Num(v, "WPA Key Data Length"), 0x63);
        EXPECT_EQ(Octets(v, "Data"), Hex("0102"));
        EXPECT_EQ(Encode(v), Hex(hex.c_str()));
    }
}

class EAPoLLive : public TempFolderTest
{
};

TEST_F(EAPoLLive, ScapyFramesDecodeAsTsharkReadsThem)
{
    ZU_REQUIRE_TOOL("tshark");
    std::string out;
    const int rc = ZuTestRunTool("/usr/bin/python3", {DataDir() + "/eapol_frames.py", P("")}, "", out);
    if (rc == 77) GTEST_SKIP() << "no tshark or scapy here" << ZuTestToolSaid();
    ASSERT_EQ(rc, 0) << out;
    const std::vector<CScapyFrame> frames = ParseScapyFrames(out);
    ASSERT_EQ(frames.size(), 9u) << out;
    // tshark's field and our member path (numbers; "#" in front: octets shown with colons).
    const std::map<std::string, std::string> paths = {
        {"eapol.version", "Version"},
        {"eapol.type", "Type"},
        {"eapol.len", "Length"},
        {"eapol.keydes.type", "Key Description Type"},
        {"wlan_rsna_eapol.keydes.key_info.keydes_version", "Key Information.Key Description Version"},
        {"wlan_rsna_eapol.keydes.key_info.key_type", "Key Information.Key Type"},
        {"wlan_rsna_eapol.keydes.key_info.key_index", "Key Information.Key Index"},
        {"wlan_rsna_eapol.keydes.key_info.install", "Key Information.Install"},
        {"wlan_rsna_eapol.keydes.key_info.key_ack", "Key Information.Key ACK"},
        {"wlan_rsna_eapol.keydes.key_info.key_mic", "Key Information.Key MIC"},
        {"wlan_rsna_eapol.keydes.key_info.secure", "Key Information.Secure"},
        {"wlan_rsna_eapol.keydes.key_info.error", "Key Information.Error"},
        {"wlan_rsna_eapol.keydes.key_info.request", "Key Information.Request"},
        {"wlan_rsna_eapol.keydes.key_info.encrypted_key_data", "Key Information.Encrypted Key Data"},
        {"wlan_rsna_eapol.keydes.key_info.smk_message", "Key Information.SMK Message"},
        {"eapol.keydes.key_len", "Key Length"},
        {"eapol.keydes.replay_counter", "Replay Counter"},
        {"wlan_rsna_eapol.keydes.nonce", "#WPA Key Nonce"},
        {"eapol.keydes.key_iv", "#Key IV"},
        {"wlan_rsna_eapol.keydes.rsc", "#WPA Key RSC"},
        {"wlan_rsna_eapol.keydes.id", "#WPA Key ID"},
        {"wlan_rsna_eapol.keydes.mic", "#WPA Key MIC"},
        {"wlan_rsna_eapol.keydes.data_len", "WPA Key Data Length"},
        {"eapol.keydes.key_index.type", "Key Index.Key Type"},
        {"eapol.keydes.key_index.number", "Key Index.Index Number"},
        {"eapol.keydes.key_signature", "#Key Signature"},
        {"eapol.keydes.key", "#Key"},
    };
    int compared = 0;
    for (const CScapyFrame& f : frames) {
        SCOPED_TRACE(f.name);
        const std::vector<CLayer> layers = Walk(Family().f.ip.m_pEthernet, f.octets);
        ASSERT_FALSE(layers.empty());
        const CLayer& l = EAPoLLayer(layers);
        ASSERT_STREQ(l.pco->GetIdText(), "EAPoL");
        ASSERT_TRUE(l.val);
        EXPECT_TRUE(l.errors.empty()) << l.errors[0];
        const CZuDV* v = l.val.get();
        for (const auto& [field, value] : f.fields) {
            auto p = paths.find(field);
            if (p != paths.end()) {
                if (p->second[0] == '#')
                    EXPECT_EQ(Colons(Octets(v, p->second.c_str() + 1)), value) << field;
                else
                    EXPECT_EQ(std::to_string(Num(v, p->second.c_str())), value) << field;
                ++compared;
            } else if (field == "wlan_rsna_eapol.keydes.data") {
                Bytes keyData = Has(v, "WPA Key Data") ? Encode(At(v, "WPA Key Data")) : Bytes();
                const Bytes rest = Octets(v, "Data");
                keyData.insert(keyData.end(), rest.begin(), rest.end());
                EXPECT_EQ(Colons(keyData), value);
                EXPECT_EQ(Has(v, "WPA Key Data"), Num(v, "Key Information.Encrypted Key Data") == 0);
            }
        }
        // The RC4 descriptor has no RSN members, and the RSN descriptors none of RC4.
        const bool rc4 = f.name.rfind("key-rc4", 0) == 0;
        if (f.name.rfind("key-", 0) == 0) {
            EXPECT_EQ(Has(v, "Key Information"), !rc4);
            EXPECT_EQ(Has(v, "WPA Key Nonce"), !rc4);
            EXPECT_EQ(Has(v, "Key Signature"), rc4);
            EXPECT_EQ(Has(v, "Key"), rc4);
        }
        if (f.name == "key-rc4-derived") {
            EXPECT_TRUE(Octets(v, "Key").empty());
            EXPECT_EQ(std::count(f.fields.begin(), f.fields.end(),
                                 std::make_pair(std::string("eapol.keydes.key.generated_locally"), std::string("1"))),
                      1);
        }
        // The EAPOL octets are the frame's after the EtherType.
        const size_t header = f.name.find("vlan") != std::string::npos ? 18 : 14;
        EXPECT_EQ(Encode(v), Bytes(f.octets.begin() + header, f.octets.end()));
    }
    EXPECT_GE(compared, 95);
    // The EAP packet is carried in "Body".
    const std::vector<CLayer> carrying = Walk(Family().f.ip.m_pEthernet, frames[2].octets);
    EXPECT_EQ(Octets(EAPoLLayer(carrying).val.get(), "Body"), Hex("0101000501"));
    EXPECT_EQ(Chain(carrying), (std::vector<std::string>{"Ethernet II", "EAPoL", "EAP"}));
}
