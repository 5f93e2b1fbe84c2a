// The EDNS(0) options container of a record set: a TLV PDU whose options are found by their
// 16-bit code in any order, each option an array of every occurrence of its code, and every other
// code kept as a generic option ("IEI", "Length", "Data") in the container's extension value.
//
// The TCP keepalive option of a query carries no TIMEOUT (RFC 7828, section 3.1): its "TIMEOUT" is
// present only when the option holds it, so that the queries of real clients decode.
#include "protocols/dns/DNSProvider.h"
#include "protocols/dns/DNSRecordTable.h"

#include "datatypes/encoding/WireCoding.h"
#include "fieldtypes/fieldtypes.h"

using namespace dnstable;

namespace {

using K = CKind;

// Any order, reordered when preserved, one occurrence per step, codes looked up in the map.
constexpr DWORD kOptionsFormat = 0xF0000;

struct COption
{
    int64_t code;
    const char* id;       // the container's member
    const char* codeName; // the one named value of "OPTION-CODE"
    const char* length;   // the length member
    std::vector<CMember> members;
    bool trailingOptional = false; // optional members present when data remains at their place
};

const char* const kAlgorithms = "ALG-CODE is the list of assigned values";

const std::vector<CNamed> kExtendedErrors = {
    {0, "Other"},
    {1, "Unsupported DNSKEY Algorithm"},
    {2, "Unsupported DS Digest Type"},
    {3, "Stale Answer"},
    {4, "Forged Answer"},
    {5, "DNSSEC Indeterminate"},
    {6, "DNSSEC Bogus"},
    {7, "Signature Expired"},
    {8, "Signature Not Yet Valid"},
    {9, "DNSKEY Missing"},
    {10, "RRSIGs Missing"},
    {11, "No Zone Key Bit Set"},
    {12, "NSEC Missing"},
    {13, "Cached Error"},
    {14, "Not Ready"},
    {15, "Blocked"},
    {16, "Censored"},
    {17, "Filtered"},
    {18, "Prohibited"},
    {19, "Stale NXDOMAIN Answer"},
    {20, "Not Authoritative"},
    {21, "Not Supported"},
    {22, "No Reachable Authority"},
    {23, "Network Error"},
    {24, "Invalid Data"},
};

// The "ECS" option's one member is the client-subnet data, built apart (no members here).
const COption kOptions[] = {
    {1,
     "LLQ",
     "LLQ",
     "OPTION-LENGTH",
     {CMember("LLQ-VERSION", K::integer, 16).Described("Version of LLQ protocol implemented"),
      CMember("LLQ-OPCODE", K::integer, 16).Described("Identifies LLQ operation"),
      CMember("LLQ-ERROR", K::integer, 16).Described("Identifies LLQ errors"),
      CMember("LLQ-ID", K::integer, 64).Described("Identifier for an LLQ"),
      CMember("LLQ-LEASE", K::integer, 32).Described("Requested or granted life of LLQ in seconds")}},
    {2,
     "UPDATE-LEASE",
     "UPDATE-LEASE",
     "OPTION-LENGTH",
     {CMember("LEASE", K::integer, 32).Described("desired lease request or granted lease response in seconds")}},
    {3, "NSID", "NSID", "OPTION-LENGTH", {{"NSID Payload", K::octets}}},
    {4, "OWNER", "OWNER", "OPTION-LENGTH", {{"Data", K::octets}}},
    {5, "DAU", "DNSSEC", "LIST-LENGTH", {CMember("ALG-CODE", K::intList, 8).Described(kAlgorithms)}},
    {6, "DHU", "DS Hash", "LIST-LENGTH", {CMember("ALG-CODE", K::intList, 8).Described(kAlgorithms)}},
    {7, "N3U", "NSEC3", "LIST-LENGTH", {CMember("ALG-CODE", K::intList, 8).Described(kAlgorithms)}},
    {8, "ECS", "ECS", "OPTION-LENGTH", {}},
    {10, "COOKIE", "COOKIE", "OPTION-LENGTH", {{"Client Cookie", K::fixedOctets, 8}, {"Server Cookie", K::octets}}},
    {11,
     "edns tcp keepalive",
     "edns tcp keepalive",
     "OPTION-LENGTH",
     {CMember("TIMEOUT", K::integer, 16).Described("an idle timeout value for the TCP connection").Optional()},
     true},
    {12, "PADDING", "PADDING", "OPTION-LENGTH", {{"PADDING", K::octets}}},
    {13, "CHAIN", "CHAIN", "OPTION-LENGTH", {{"Closest Trust Point", K::name}}},
    {14, "edns-key-tag", "edns-key-tag", "OPTION-LENGTH", {{"KEY-TAG", K::intList, 16}}},
    {15,
     "Extended DNS Error",
     "Extended DNS Error",
     "OPTION-LENGTH",
     {CMember("INFO-CODE", K::integer, 16).Named(kExtendedErrors), {"EXTRA-TEXT", K::chars}}},
    {16,
     "EDNS-Client-Tag",
     "EDNS-Client-Tag",
     "OPTION-LENGTH",
     {CMember("CLIENT-TAG-DATA", K::integer, 16).Described("The tag field sent from client to server")}},
    {17,
     "EDNS-Server-Tag",
     "EDNS-Server-Tag",
     "OPTION-LENGTH",
     {CMember("SERVER-TAG-DATA", K::integer, 16).Described("The tag field sent from server to client")}},
};

// The address bits of the client subnet. Once the bits are read, their "Details" field reads them
// as a whole address when they hold one, so that a decoded option shows it.
class CClientSubnetAddress : public CSpreadBitStr
{
public:
    CClientSubnetAddress() = default;
    CClientSubnetAddress(const CClientSubnetAddress& src) = default;
    void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const override
    {
        CSpreadBitStr::DecodeValSpecific(val, bits, pos, opts);
        auto* f = ZuAsFieldedDV(val);
        if (!f || !f->HasFields()) return;
        f->GetOrCreateSubVal(0, 0);
        ZuDecodeFields(f, 0, f->GetBitStorage()->GetLengthInBits(), opts & ZU_ENC_WITH_SENDER_OPTS);
    }
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override { return fieldtypes::CloneDTD(*this, deep); }
};

CZuIdentified Ident(const char* id, const char* description = nullptr)
{
    return CZuIdentified(id, nullptr, description, CZuDocReference("RFC 1035", ""));
}

} // namespace

CTLVPDU* CPr_DNS::BuildEDNSOptions(const CPass& pass)
{
    auto* container = Own(new CTLVPDU(kOptionsFormat));
    for (const COption& o : kOptions) {
        auto build = [&](auto* option) {
            option->AddIdMember(Ident("OPTION-CODE"), o.code, 16, Ident(o.codeName));
            option->AddLenMember(Ident(o.length), 16, -1, nullptr, nullptr, -1, nullptr, 0);
            if (o.code == 8)
                option->AddMbr(Ident("Data"), BuildClientSubnet(), FALSE, nullptr);
            else
                AddTableMembers(pass, option, o.members);
            option->SetLenRange(2, option->GetMbrCount() - 1);
            container->AddOptionalIE(Ident(o.id), option, TRUE);
        };
        if (o.trailingOptional)
            build(Own(new CWrapInLenAndId<CStructWithTrailingOpts>()));
        else
            build(Own(new CWrapInLenAndId<CZuDTDStruct>()));
    }
    container->AllowUnrecognizedIEs();
    return container;
}

// FAMILY, the source prefix length in bits over the address member of the family, the scope
// prefix length, then padding to the next whole octet. "Details" reads the address bits as a whole
// address when they hold one.
CZuDTD* CPr_DNS::BuildClientSubnet()
{
    auto* data = Own(new CWrapInLen<CZuDTDStruct>());
    CZuDTDInteger* family = Int(16);
    family->AddNamedVal(1, Ident("IPv4"));
    family->AddNamedVal(2, Ident("IPv6"));
    data->AddMbr(Ident("FAMILY"), family, FALSE, nullptr);
    data->AddMbr(
        Ident("SOURCE PREFIX-LENGTH", "leftmost number of significant bits of ADDRESS to be used for the lookup"),
        Int(8), FALSE, nullptr);
    data->SetLastMemberAsLen(LinearSize());
    data->AddMbr(
        Ident("SCOPE PREFIX-LENGTH", "leftmost number of significant bits of ADDRESS that the response covers"), Int(8),
        FALSE, nullptr);
    const int32_t first = data->GetMbrCount();
    const struct
    {
        const char* id;
        int64_t family;
        CZuDTD* address;
    } addresses[] = {{"ADDRESSv4", 1, CIPv4Address::GetShared()}, {"ADDRESSv6", 2, CIPv6Address::GetShared()}};
    for (const auto& a : addresses) {
        auto* details = Own(new CStructWithTrailingFittingOpts(0));
        details->AddMbr(CZuIdentified("Address"), a.address, TRUE, nullptr);
        auto* bits = Own(new CClientSubnetAddress());
        bits->AddField(CZuIdentified("Details"), details);
        data->AddCondMbrIfVal(Ident(a.id), bits, "FAMILY", a.family, nullptr);
    }
    data->SetLenRange(first, data->GetMbrCount() - 1);
    data->AddMbr(Ident("Padding"), Own(new CPaddingBits(8, 0, TRUE)), FALSE, nullptr);
    return data;
}
