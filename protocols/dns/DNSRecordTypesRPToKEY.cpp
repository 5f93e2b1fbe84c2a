// The record types "RP" to "KEY" (TYPE 17 to 25): the types of RFC 1183, the NSAP types and the
// security types "SIG" and "KEY" with its flags, built from one table into the record set of a
// pass; the pass decides the label rules of the domain names.
//
// An ISDN record may carry a subaddress after the address (RFC 1183, section 3.2): it is kept in
// the optional "sa", present when the RDATA holds it, so that it is neither lost nor left over.
#include "protocols/dns/DNSProvider.h"
#include "protocols/dns/DNSRecordTable.h"

using namespace dnstable;

namespace {

using K = CKind;

CMember Struct(std::vector<CMember> members)
{
    return CMember("", K::structure).Of(std::move(members));
}

// A one-bit flag that must stay clear.
CMember Clear(const char* id)
{
    return CMember(id, K::integer, 1).Default(0).Only(0);
}

const CRecordRow kTypes[] = {
    {17, "RP", "responsible person", "RFC 1183", Struct({{"mbox", K::name}, {"txt", K::name}})},
    {18, "AFSDB", "AFS Data Base location", "RFC 1183, RFC 5864",
     Struct({{"subtype", K::integer, 16}, {"hostname", K::name}})},
    // The two members have the layout of the DNS character-string but are members of their own.
    {19, "X25", "X.25 PSDN address", "RFC 1183",
     Struct({{"Length", K::integer, 8}, CMember("PSDN-Address", K::sizedChars).SizedBy("Length")})},
    {20, "ISDN", "ISDN address", "RFC 1183",
     CMember("", K::trailing).Of({{"ISDN-address", K::charString}, CMember("sa", K::charString).Optional()})},
    {21, "RT", "Route Through for NSAP", "RFC 1183",
     Struct({{"preference", K::integer, 16}, {"intermediate-host", K::name}})},
    {22, "NSAP", "NSAP style A record for domain name", "RFC 1706", Struct({{"nsap-address", K::octets}})},
    {23, "NSAP-PTR", "NSAP style pointer", "RFC 1348, RFC 1637, RFC 1706", Struct({{"owner", K::name}})},
    {24, "SIG", "security signature", "RFC 4034, RFC 3755, RFC 2535, RFC 2536, RFC 2537, RFC 2931, RFC 3110, RFC 3008",
     Struct({{"type covered", K::typeCovered},
             {"algorithm", K::algorithm},
             {"label", K::integer, 8},
             {"original TTL", K::integer, 32},
             CMember("signature expiration", K::posixTime).Described("Specify a validity period for the signature"),
             CMember("signature inception", K::posixTime)
                 .Described("Specify a date and time elapsed since 1 January 1970 00:00:00 UTC"),
             {"Key Tag", K::integer, 16},
             {"signer's Name", K::name},
             {"signature", K::octets}})},
    {25, "KEY", "security KEY", "RFC 4034, RFC 3755, RFC 2535, RFC 2536, RFC 2537, RFC 2539, RFC 3008, RFC 3110",
     Struct({CMember("Flags", K::structure)
                 .Of({CMember("AC", K::integer, 2)
                          .Default(2)
                          .Named({{2, "Use of the key is prohibited for authentication"},
                                  {1, "Use of the key is prohibited for confidentiality"},
                                  {0, "Use of the key for authentication"},
                                  {3, "There is no key information"}}),
                      Clear("Z0"),
                      Clear("XT"),
                      Clear("Z1"),
                      Clear("Z2"),
                      CMember("NAMTYP", K::integer, 2)
                          .Default(0)
                          .Named({{0, "indicates that this is a key associated with a user"},
                                  {1, "indicates that this is a zone key for the zone whose name is the KEY RR owner "
                                      "name"},
                                  {2, "indicates that this is a key associated with the non-zone entity whose name "
                                      "is the RR owner name"},
                                  {3, "reserved"}}),
                      Clear("Z3"),
                      Clear("Z4"),
                      Clear("Z5"),
                      Clear("Z6"),
                      {"signatory", K::integer, 4}}),
             CMember("Protocol", K::integer, 8).Default(3).Only(3),
             {"Algorithm", K::algorithm},
             {"Public Key", K::octets}})},
};

} // namespace

void CPr_DNS::BuildRecordTypesRPToKEY(const CPass& pass)
{
    AddTableRecordTypes(pass, kTypes, std::size(kTypes));
}
