// EAP over LAN (IEEE 802.1X): the 'EAPoL' PCO above every EtherType-coded link layer and its six
// packet types, each "Version", "Type" (the packet type's one code), the computed "Length" and
// the body. "EAPOL-Key" carries the key descriptor: the RC4 descriptor's own layout, or the
// RSN layout with its "Key Information" bit field.
#include "fieldtypes/sizes/FixedSizeStrings.h"
#include "fieldtypes/sizes/SpreadTypes.h"
#include "fieldtypes/tlv/TLVPDU.h"
#include "fieldtypes/wrappers/WrappedInLen.h"
#include "protocols/ip/IPFamily.h"
#include "protocols/ip/IPFamilyInternal.h"

namespace {

constexpr DWORD kEAPoLBindFlags = 0x20;
// The TLV format of the key data list: any order, reordering, to the end of the length, IEI map.
constexpr DWORD kKeyDataFormat = 0xF0000;

using CEAPoLPacket = CWrapInLen<CZuDTDStruct>;

} // namespace

void CPr_IPFamily::BuildEAPoL()
{
    // 1: the PCO, its packet types told apart by "Type", above the link layers by 0x888E. The
    // discriminator reads "Type" from a header of the first two octets, not from a whole packet.
    auto* typeHeader = Own(new CZuDTDStruct());
    typeHeader->AddMbr(CZuIdentified("Version"), Own(new CZuDTDInteger(FALSE, 8, TRUE, 0)), FALSE, nullptr);
    typeHeader->AddMbr(CZuIdentified("Type"), Own(new CZuDTDInteger(FALSE, 8, TRUE, 0)), FALSE, nullptr);
    CZuDataTypeRegistry::FinishType(typeHeader);
    m_pEAPoLDiscr = std::make_unique<CZuTypeDiscrBySubval>(CZuValPath("Type"), -1, CArrayEx<CZuValPath>(),
                                                           CArrayEx<int64_t>(), typeHeader, 0, CArrayEx<int64_t>());
    CArrayEx<CZuTypeDiscr*> discrs;
    discrs.Add(m_pEAPoLDiscr.get());
    CArrayEx<CZuPCO::CTransformer*> links;
    MakeEtherTypeTransformers(links, kEtherTypeEAPoL, kEAPoLBindFlags);
    m_pEAPoL = m_registry.AddPCO("IP",
                                 CZuIdentified("EAPoL", "Extensible Authentication Protocol over LAN", nullptr,
                                               CZuDocReference("IEEE 802.1X-2001", nullptr)),
                                 0, CZuEventCodeRange(ZU_RANGE_CLOSED, 8289, 8294), discrs, links,
                                 CArrayEx<CZuPCO::CTransceiver*>(), CArrayEx<CZuPCO::CEventSet*>(),
                                 CArrayEx<CZuPCO::CPrimitiveMap>(), nullptr, CArrayEx<CZuSegRules>(),
                                 CArrayEx<CZuSegStreamIdExtender>());

    // 2: the shared version (default 1) and length descriptors.
    auto* version = Own(new CZuDTDInteger(FALSE, 8, TRUE, 0));
    CZuDV* versionDefault = nullptr;
    auto* length = Own(new CZuDTDInteger(FALSE, 16, TRUE, 0));
    auto uint = [this](int32_t bits) { return Own(new CZuDTDInteger(FALSE, bits, TRUE, 0)); };

    // 3: each packet type: the frame, then its body.
    auto packet = [&](int64_t code, const char* name) {
        auto* p = Own(new CEAPoLPacket());
        const CZuIdentified ident(name);
        if (!versionDefault) versionDefault = p->Adopt(new CZuDVInteger(1, version));
        p->AddMbr(CZuIdentified("Version"), version, FALSE, versionDefault);
        auto* type = uint(8);
        type->AddNamedVal(code, ident);
        p->AddMbr(CZuIdentified("Type"), type, FALSE, p->Adopt(new CZuDVInteger(code, nullptr)));
        p->AddMbr(CZuIdentified("Length"), length, FALSE, nullptr);
        p->SetLastMemberAsLen(nullptr);
        return p;
    };
    auto registerPacket = [&](const char* name, CEAPoLPacket* p) {
        m_registry.RegisterType(CZuIdentified(name), p, 0x30, m_pEAPoL);
    };
    auto octetsPacket = [&](int64_t code, const char* name, const char* member) {
        CEAPoLPacket* p = packet(code, name);
        p->AddMbr(CZuIdentified(member), CSpreadOctetStr::GetShared(), FALSE, nullptr);
        registerPacket(name, p);
    };

    octetsPacket(0, "EAP-Packet", "Body");
    registerPacket("EAPOL-Start", packet(1, "EAPOL-Start"));
    registerPacket("EAPOL-Logoff", packet(2, "EAPOL-Logoff"));

    // 4: EAPOL-Key. The RC4 descriptor (type 1) has a layout of its own: "Key Length", "Replay
    // Counter", "Key IV", "Key Index", "Key Signature" and "Key"; every other descriptor type (RSN
    // 2, WPA 254) has the RSN layout with "Key Information" and the "WPA Key" members. Members
    // of one layout only are present by "Key Description Type".
    {
        CEAPoLPacket* p = packet(3, "EAPOL-Key");
        constexpr int64_t kRC4 = 1;
        auto* descriptorType = uint(8);
        descriptorType->AddNamedVal(kRC4, CZuIdentified("RC4 Descriptor"));
        descriptorType->AddNamedVal(2, CZuIdentified("EAPOL RSN Key"));
        descriptorType->AddNamedVal(254, CZuIdentified("EAPOL WPA Key"));
        p->AddMbr(CZuIdentified("Key Description Type"), descriptorType, FALSE,
                  p->Adopt(new CZuDVInteger(kRC4, nullptr)));
        auto* notRC4 = new CZuDCInteger(0);
        notRC4->AddRange(CZuRangeInt(ZU_RANGE_MIN, kRC4 + 1, 0));
        CZuDC* rsnLayout = OwnDC(notRC4);
        auto rsnMbr = [&](const char* name, CZuDTD* type) {
            p->AddCondMbr(CZuIdentified(name), type, "Key Description Type", rsnLayout, nullptr);
        };
        auto rc4Mbr = [&](const char* name, CZuDTD* type) {
            p->AddCondMbrIfVal(CZuIdentified(name), type, "Key Description Type", kRC4, nullptr);
        };

        auto* info = Own(new CZuDTDStruct());
        rsnMbr("Key Information", info);
        struct CBit
        {
            const char* name;
            int32_t bits;
            bool hasDefault;
            const char* zero;
            const char* one;
        };
        const CBit bits[] = {
            {"Reserved", 2, false, nullptr, nullptr},
            {"SMK Message", 1, true, "Not Set", "Set"},
            {"Encrypted Key Data", 1, true, "Not Set", "Set"},
            {"Request", 1, true, "Not Set", "Set"},
            {"Error", 1, true, "Not Set", "Set"},
            {"Secure", 1, true, "Not Set", "Set"},
            {"Key MIC", 1, true, "Not Set", "Set"},
            {"Key ACK", 1, true, "Not Set", "Set"},
            {"Install", 1, true, "Not Set", "Set"},
            {"Key Index", 2, false, nullptr, nullptr},
            {"Key Type", 1, true, "Group Key", "Pairwise Key"},
        };
        for (const CBit& b : bits) {
            auto* t = uint(b.bits);
            if (b.zero) {
                t->AddNamedVal(0, CZuIdentified(b.zero));
                t->AddNamedVal(1, CZuIdentified(b.one));
            }
            info->AddMbr(CZuIdentified(b.name), t, FALSE,
                         b.hasDefault ? info->Adopt(new CZuDVInteger(1, nullptr)) : nullptr);
        }
        auto* descriptorVersion = uint(3);
        descriptorVersion->AddNamedVal(1, CZuIdentified("RC4 Cipher HMAC-MD5 MIC"));
        descriptorVersion->AddNamedVal(2, CZuIdentified("AES Cipher HMAC-SHA1 MIC"));
        descriptorVersion->AddNamedVal(3, CZuIdentified("AES Cipher AES-128-CMAC MIC"));
        info->AddMbr(CZuIdentified("Key Description Version"), descriptorVersion, FALSE,
                     info->Adopt(new CZuDVInteger(1, nullptr)));

        p->AddMbr(CZuIdentified("Key Length"), uint(16), FALSE, nullptr);
        p->AddMbr(CZuIdentified("Replay Counter"), uint(64), FALSE, nullptr);
        rsnMbr("WPA Key Nonce", Own(new CFixedSizeOctetStr(32)));
        p->AddMbr(CZuIdentified("Key IV"), Own(new CFixedSizeOctetStr(16)), FALSE, nullptr);
        // RC4: the key index (the top bit tells a unicast key from a broadcast one), the HMAC-MD5
        // signature and the key, to the end of the body (none: the key is derived).
        auto* keyIndex = Own(new CZuDTDStruct());
        auto* unicast = uint(1);
        unicast->AddNamedVal(0, CZuIdentified("Broadcast"));
        unicast->AddNamedVal(1, CZuIdentified("Unicast"));
        keyIndex->AddMbr(CZuIdentified("Key Type"), unicast, FALSE, nullptr);
        keyIndex->AddMbr(CZuIdentified("Index Number"), uint(7), FALSE, nullptr);
        rc4Mbr("Key Index", keyIndex);
        rc4Mbr("Key Signature", Own(new CFixedSizeOctetStr(16)));
        rc4Mbr("Key", CSpreadOctetStr::GetShared());
        rsnMbr("WPA Key RSC", Own(new CFixedSizeOctetStr(8)));
        rsnMbr("WPA Key ID", Own(new CFixedSizeOctetStr(8)));
        rsnMbr("WPA Key MIC", Own(new CFixedSizeOctetStr(16)));
        // A plain member: the key data is not measured against it.
        rsnMbr("WPA Key Data Length", uint(16));

        // Present while the key data is not encrypted.
        auto* keyData = Own(new CTLVPDU(0));
        keyData->SetFlags(keyData->GetFlags() | kKeyDataFormat);
        CZuDCInnerMultiple::CComponents comps(1);
        comps.AddConstraintOnly("Encrypted Key Data", std::shared_ptr<CZuDC>(new CZuDCInteger(0)));
        p->AddCondMbr(CZuIdentified("WPA Key Data"), keyData, "Key Information", OwnDC(new CZuDCInnerMultiple(comps)),
                      nullptr);
        keyData->AllowUnrecognizedIEs();
        p->AddMbr(CZuIdentified("Data"), CSpreadOctetStr::GetShared(), FALSE, nullptr);
        registerPacket("EAPOL-Key", p);
    }

    octetsPacket(4, "EAPOL-Encapsulated-ASF-Alert", "ASF Alert");
    octetsPacket(5, "EAPOL-MKA", "MKA");
}
