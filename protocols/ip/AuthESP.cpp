// AH and ESP as layers of their own above IPv4 and IPv6: the AH "Packet" with its sized
// "Auth Data", the ESP "Packet" with its clear payload and recognisable trailer.
#include "protocols/ip/IPFamily.h"
#include "protocols/ip/IPFamilyInternal.h"
#include "protocols/ip/IPLayerBuild.h"

#include "fieldtypes/sizes/SpreadTypes.h"
#include "fieldtypes/wrappers/StructKinds.h"
#include "transport/fieldtypes/ESPTypes.h"

using namespace ipbuild;

namespace {

constexpr int64_t kProtocolESP = 50;
constexpr int64_t kProtocolAH = 51;

} // namespace

void CPr_IPFamily::BuildAH()
{
    CArrayEx<CZuPCO::CTransformer*> down;
    MakeIPProtocolTransformers(down, kProtocolAH, kBindFlags, true, true, false, false);
    m_pAH = GetRegistry().AddPCO(
        "IP",
        CZuIdentified("AH", "Authentication Header", nullptr, CZuDocReference("RFC 2402", "IP Authentication Header")),
        64, ZuSingleValueRange(7028), NoDiscrs(), down, NoTransceivers(), NoEventSets(), NoMaps(), nullptr, NoRules(),
        NoExtenders());

    auto* packet = Own(new CZuDTDStruct());
    m_pAHPacket = packet;
    Mbr(packet, "Next Header", m_pIPProtocolNumber);
    Mbr(packet, "Length", UInt(*this, 8));
    Mbr(packet, "Reserved", UIntOnly(*this, 16, 0), IntDefault(packet, 0));
    Mbr(packet, "Security Parameters Index", UInt(*this, 32));
    Mbr(packet, "Sequence Number", UInt(*this, 32));
    // "Length" counts the 32-bit words after the first two: the ICV words and one more.
    packet->AddSizedMbr(CZuIdentified("Auth Data"), Own(new CZuDTDArray(UInt(*this, 32), 1)), "Length",
                        packet->Adopt(new CZuDTDMembered::CSizeDepLinear(1, 1, -1)));
    Mbr(packet, "Data", CSpreadOctetStr::GetShared());
    GetRegistry().RegisterType(CZuIdentified("Packet"), packet, 48, m_pAH);
}

void CPr_IPFamily::BuildESP()
{
    // AH carries ESP only when its "Next Header" says so; any other payload stays AH "Data".
    CZuPCO::CTransformer* inAH =
        NewTransformer(m_pAH, "Data", OwnDC(new CZuDCInnerMultiple("Next Header", kProtocolESP)), 0);
    CArrayEx<CZuPCO::CTransformer*> down;
    MakeIPProtocolTransformers(down, kProtocolESP, kBindFlags, true, true, false, false);
    down.Add(inAH);
    m_pESP = GetRegistry().AddPCO("IP",
                                  CZuIdentified("ESP", "IP Encapsulating Security Payload", nullptr,
                                                CZuDocReference("RFC 4303", "IP Encapsulating Security Payload")),
                                  64, ZuSingleValueRange(6984), NoDiscrs(), down, NoTransceivers(), NoEventSets(),
                                  NoMaps(), nullptr, NoRules(), NoExtenders());

    auto* packet = Own(new CStructWithTrailingOpts());
    m_pESPPacket = packet;
    Mbr(packet, "Security Parameters Index", UInt(*this, 32));
    Mbr(packet, "Sequence Number", UInt(*this, 32));
    Mbr(packet, "Payload", CESPPayloadStr::GetShared());
    Mbr(packet, "Trailer", Own(new CESPTrailerStruct()), nullptr, true);
    GetRegistry().RegisterType(CZuIdentified("Packet"), packet, 48, m_pESP);
}
