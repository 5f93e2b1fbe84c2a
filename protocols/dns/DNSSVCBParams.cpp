// The service-parameter container of a record set (the "SvcParams" of SVCB and HTTPS): a TLV PDU
// whose parameters are found by their 16-bit key in any order, each parameter an array of every
// occurrence of its key, and every other key kept as a generic parameter ("IEI", "Length", "Data")
// in the container's extension value.
//
// "alpn" holds a list of protocol identifiers (RFC 9460, section 7.1.1): "ALPN" is an array of
// "ALPN length" and "Value" pairs to the end of the parameter, so that alpn="h3,h2" decodes whole.
#include "protocols/dns/DNSProvider.h"
#include "protocols/dns/DNSRecordTable.h"

#include "fieldtypes/fieldtypes.h"

using namespace dnstable;

namespace {

using K = CKind;

constexpr DWORD kParamsFormat = 0xF0000;
constexpr int64_t kNoDefaultALPN = 2;

struct CParam
{
    int64_t key;
    const char* id; // the container's member and the key's name
    std::vector<CMember> members;
};

const CParam kParams[] = {
    {0, "noname", {{"SvcParamValue", K::octets}}},
    {1,
     "alpn",
     {CMember("ALPN", K::list)
          .Of({{"ALPN length", K::integer, 8}, CMember("Value", K::sizedOctets).SizedBy("ALPN length")})
          .AtLeast(1)}},
    {kNoDefaultALPN, "no-default-alpn", {}},
    {3, "port", {{"port", K::integer, 16}}},
    {4, "ipv4hint", {CMember("ipv4hint", K::ipv4List).AtLeast(1)}},
    {5, "echconfig", {{"SvcParamValue", K::octets}}},
    {6, "ipv6hint", {CMember("ipv6hint", K::ipv6List).AtLeast(1)}},
};

CZuIdentified Ident(const char* id)
{
    return CZuIdentified(id, nullptr, nullptr, CZuDocReference("RFC 1035", ""));
}

} // namespace

CTLVPDU* CPr_DNS::BuildSVCBParams(const CPass& pass)
{
    auto* container = Own(new CTLVPDU(kParamsFormat));
    for (const CParam& p : kParams) {
        if (p.key == kNoDefaultALPN) {
            // The key and a plain 16-bit length that neither encoding nor decoding calculates.
            auto* param = Own(new CWrapInId<CZuDTDStruct>());
            param->AddMbr(Ident("SvcParamKey"), Int(16), FALSE, param->Adopt(new CZuDVInteger(p.key, nullptr)));
            param->SetLastMemberAsId();
            param->AddMbr(Ident("SvcParamValue length"), Int(16), FALSE, nullptr);
            container->AddOptionalIE(Ident(p.id), param, TRUE);
            continue;
        }
        auto* param = Own(new CWrapInLenAndId<CZuDTDStruct>());
        param->AddIdMember(Ident("SvcParamKey"), p.key, 16, Ident(p.id));
        param->AddLenMember(Ident("SvcParamValue length"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
        AddTableMembers(pass, param, p.members);
        param->SetLenRange(2, param->GetMbrCount() - 1);
        container->AddOptionalIE(Ident(p.id), param, TRUE);
    }
    container->AllowUnrecognizedIEs();
    return container;
}
