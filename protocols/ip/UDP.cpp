// UDP: the PCO, the "Frame" type with its pseudo-header checksum (a received 0 means no
// checksum; a computed 0 is sent as 0xFFFF) and the port extender for the protocols above.
#include "protocols/ip/IPFamily.h"
#include "protocols/ip/IPFamilyInternal.h"
#include "protocols/ip/IPLayerBuild.h"

#include "fieldtypes/sizes/SpreadTypes.h"
#include "fieldtypes/wrappers/WrappedInChecksum.h"

using namespace ipbuild;

void CPr_IPFamily::BuildUDP()
{
    CArrayEx<CZuPCO::CTransformer*> down;
    MakeIPProtocolTransformers(down, 17, kBindFlags, true, true, false, true);
    m_pUDP = GetRegistry().AddPCO("IP",
                                  CZuIdentified("UDP", "User Datagram Protocol", nullptr,
                                                CZuDocReference("RFC 768 - User Datagram Protocol", nullptr)),
                                  0x2000000, ZuSingleValueRange(273), NoDiscrs(), down, NoTransceivers(), NoEventSets(),
                                  NoMaps(), nullptr, NoRules(), NoExtenders());
}

void CPr_IPFamily::BuildUDPFrame()
{
    auto* frame = Own(new CWrapInChecksum<CWrapInLen<CZuDTDStruct>>());
    m_pUDPFrame = frame;
    Mbr(frame, "Source Port", UInt(*this, 16), nullptr, false, "",
        "Source Port, when meaningful, indicates the port of the sending process, and may be assumed to be the port "
        "to which a reply should be addressed in the absence of any other information. If not used, a value of "
        "zero is inserted.");
    Mbr(frame, "Destination Port", UInt(*this, 16), nullptr, false, "",
        "Destination Port has a meaning  within the context of a particular internet destination address.");
    Mbr(frame, "Length", UIntAtLeast(*this, 16, 8), nullptr, false, "",
        "Length is the length in octets of this user datagram including this header and the data. (This means the "
        "minimum value of the length is eight.)");
    frame->SetLastMemberAsLen(nullptr);
    auto* checksum = UInt(*this, 16);
    checksum->AddNamedValStr(0, "none");
    Mbr(frame, "Checksum", checksum, nullptr, false, "",
        "Checksum is the 16-bit one's complement of the one's complement sum of a pseudo header of information from "
        "the IP header, the UDP header, and the data, padded with zero octets at the end (if necessary) to make a "
        "multiple of two octets.");
    Mbr(frame, "Data", CSpreadOctetStr::GetShared(), nullptr, false, "", "User data (payload) transmitted");
    frame->SetLenRange(0, -1);
    frame->SetChecksumMember(CZuValPath("Checksum"), UDPChecksumCallback, nullptr, nullptr, 1, 0, nullptr, 1, 0);
    GetRegistry().RegisterType(CZuIdentified("Frame"), frame, 48, m_pUDP);
    m_udpPortExtender = CZuSegStreamIdExtender(m_pUDP, CZuValPath("Source Port"), CZuValPath("Destination Port"));
}
