// The record types of TYPE 46 ("RRSIG") to 65 ("HTTPS") in TYPE order: the DNSSEC types (RRSIG,
// NSEC, DNSKEY, NSEC3, NSEC3PARAM, CDS, CDNSKEY) with the type bit map of window blocks,
// interleaved with DHCID, TLSA, SMIMEA, HIP, NINFO, RKEY, TALINK, OPENPGPKEY, CSYNC, ZONEMD and the
// service bindings SVCB and HTTPS, whose "SvcParams" is the set's service-parameter container.
// Built from one table into the record set of a pass.
//
// ZONEMD carries the scheme and the hash algorithm of RFC 8976 (section 2.2) in its fifth and sixth
// octets ("Scheme", 1 "SIMPLE"; "Hash Algorithm", 1 "SHA384", 2 "SHA512"), so that a real zone
// digest (scheme 1, algorithm 1) reads as it is and breaks no constraint.
#include "protocols/dns/DNSProvider.h"
#include "protocols/dns/DNSRecordTable.h"

using namespace dnstable;

namespace {

using K = CKind;

CMember Struct(std::vector<CMember> members)
{
    return CMember("", K::structure).Of(std::move(members));
}

// An integer that must hold the value, with the value as its default.
CMember Fixed(const char* id, int32_t width, int64_t value)
{
    return CMember(id, K::integer, width).Default(value).Only(value);
}

const std::vector<CNamed> kHashAlgorithms = {
    {0, "Reserved"}, {1, "SHA-1", "MANDATORY"}, {2, "SHA-256"}, {3, "Unassigned", nullptr, 255}};

CMember DNSKEYFlags()
{
    return CMember("Flags", K::structure)
        .Of({Fixed("reserved", 7, 0),
             CMember("Zone Key", K::integer, 1)
                 .Described("If bit 7 has value 1 then the DNSKEY record holds a DNS zone key"),
             Fixed("reserved2", 7, 0),
             CMember("Secure Entry Point", K::integer, 1)
                 .Described("If bit 15 has value 1 then the DNSKEY record holds a key intended for use as a secure "
                            "entry point")});
}

CMember DNSKEY()
{
    return Struct({DNSKEYFlags(), Fixed("Protocol", 8, 3), {"Algorithm", K::algorithm}, {"Public Key", K::octets}});
}

CMember CertificateAssociation()
{
    return Struct({{"CERT USAGE", K::integer, 8},
                   {"SELECTOR", K::integer, 8},
                   {"MATHING TYPE", K::integer, 8},
                   {"Certificate Association Data", K::octets}});
}

CMember ServiceBinding()
{
    return Struct({{"SvcFieldPriority", K::integer, 16}, {"SvcDomainName", K::name}, {"SvcParams", K::svcParams}});
}

const char* const kNINFOCredit = "[Jim_Reid]";
const char* const kTALINKCredit = "[Wouter_Wijngaards]";

const CRecordRow kTypes[] = {
    {46, "RRSIG", nullptr, "RFC 4034, RFC 3755",
     Struct({{"Type Covered", K::typeCovered},
             {"Algorithm", K::algorithm},
             {"Label", K::integer, 8},
             {"Original TTL", K::integer, 32},
             CMember("Signature Expiration", K::posixTime).Described("Specify a validity period for the signature"),
             CMember("Signature Inception", K::posixTime)
                 .Described("Specify a date and time elapsed since 1 January 1970 00:00:00 UTC"),
             {"Key Tag", K::integer, 16},
             {"Signer's Name", K::name},
             {"Signature", K::octets}})},
    {47, "NSEC", "Authenticated denial of existence", "RFC 4034, RFC 3755",
     Struct({{"Next Domain Name", K::name}, {"Type Bit Maps", K::typeBitmap}})},
    {48, "DNSKEY", nullptr, "RFC 4034, RFC 3755", DNSKEY()},
    {49, "DHCID", nullptr, "RFC 4701",
     Struct({CMember("Identifier type", K::integer, 16)
                 .Default(0)
                 .Named({{0, "DHCPREQUEST"},
                         {1, "The data octets"},
                         {2, "The client's DUID"},
                         {3, "Undefined", nullptr, 65534},
                         {65535, "RESERVED"}}),
             CMember("Digest type", K::integer, 8).Default(1).Named({{0, "reserved"}, {1, "SHA-256"}}),
             {"Digest", K::octets}})},
    {50, "NSEC3", nullptr, "RFC 5155",
     Struct(
         {CMember("Hash Algorithm", K::integer, 8).Default(1).Named(kHashAlgorithms),
          CMember("Flags", K::structure)
              .Of({Fixed("reserved", 7, 0),
                   CMember("NSEC3 Opt-out flag", K::integer, 1).Described("Additional insecure delegations allowed")}),
          {"Iterations", K::integer, 16},
          {"Salt Length", K::integer, 8},
          CMember("Salt", K::sizedOctets).SizedBy("Salt Length"),
          {"Hash Length", K::integer, 8},
          CMember("Next Hashed Owner Name", K::sizedOctets).SizedBy("Hash Length"),
          {"Type Bit Maps", K::typeBitmap}})},
    {51, "NSEC3PARAM", nullptr, "RFC 5155",
     Struct({CMember("Hash Algorithm", K::integer, 8).Default(1).Named(kHashAlgorithms),
             Fixed("Flags", 8, 0),
             {"Iterations", K::integer, 16},
             {"Salt Length", K::integer, 8},
             CMember("Salt", K::sizedOctets).SizedBy("Salt Length")})},
    {52, "TLSA", "Certificate association", "RFC 6698", CertificateAssociation()},
    {53, "SMIMEA", "S/MIME cert association", "RFC 8162", CertificateAssociation()},
    {55, "HIP", "Host Identity Protocol", "RFC 8005",
     Struct({{"HIT length", K::integer, 8},
             CMember("PK algorithm", K::integer, 8)
                 .Default(1)
                 .Named({{0, "no key is present"}, {1, "DSA key is present"}, {2, "RSA key is present"}}),
             {"PK length", K::integer, 16},
             CMember("HIT", K::sizedOctets).SizedBy("HIT length"),
             CMember("Public Key", K::sizedOctets).SizedBy("PK length"),
             {"Rendezvous Servers", K::name}})},
    {56, "NINFO", nullptr, kNINFOCredit, CMember("", K::octets)},
    {57, "RKEY", nullptr, kNINFOCredit, CMember("", K::octets)},
    {58, "TALINK", "Trust Anchor LINK", kTALINKCredit, Struct({{"dname1", K::name}, {"dname2", K::name}})},
    {59, "CDS", "Child DS", "RFC 7344",
     Struct({{"Key Tag", K::integer, 16},
             {"Algorithm", K::algorithm},
             CMember("Digest Types", K::integer, 8).Default(1).Named(kHashAlgorithms),
             {"Digest", K::octets}})},
    {60, "CDNSKEY", "Child wants reflected in DS", "RFC 7344", DNSKEY()},
    {61, "OPENPGPKEY", "OpenPGP Key", "RFC 7929", Struct({{"OpenPGP Key", K::chars}})},
    {62, "CSYNC", "Child-To-Parent Synchronization", "RFC 7477",
     Struct({{"SOA Serial", K::integer, 32},
             CMember("Flags", K::integer, 16).Default(1).Named({{1, "immediate"}, {2, "soaminimum"}}),
             {"Type Bit Maps", K::typeBitmap}})},
    {63, "ZONEMD", "message digest for DNS zone", "RFC 8976",
     Struct({{"Serial", K::integer, 32},
             CMember("Scheme", K::integer, 8).Default(1).Named({{1, "SIMPLE"}}),
             CMember("Hash Algorithm", K::integer, 8).Default(1).Named({{1, "SHA384"}, {2, "SHA512"}}),
             {"Digest", K::octets}})},
    {64, "SVCB", "Service Binding", "draft-ietf-dnsop-svcb-https-00", ServiceBinding()},
    {65, "HTTPS", "HTTPS Binding", "draft-ietf-dnsop-svcb-https-00", ServiceBinding()},
};

} // namespace

void CPr_DNS::BuildRecordTypesRRSIGToHTTPS(const CPass& pass)
{
    AddTableRecordTypes(pass, kTypes, std::size(kTypes));
}
