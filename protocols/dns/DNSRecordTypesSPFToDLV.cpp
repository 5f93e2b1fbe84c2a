// The record types of TYPE 99 ("SPF") to 32769 ("DLV") in TYPE order: the identifier, locator and
// application types (SPF, UINFO, UID, GID, UNSPEC, NID, L32, L64, LP, EUI48, EUI64), the
// transaction and query-only types (TKEY, TSIG, IXFR, AXFR, MAILB, MAILA, "ASTERISK"), the
// application types URI, CAA, AVC, DOA and AMTRELAY, and the trust-anchor types TA and DLV, built
// from one table into the record set of a pass.
//
// SPF has the TXT format (RFC 7208, section 3.3): one or more character strings, each a
// "TXT Length" and its "TXT-DATA", so that SPF records longer than one string decode whole. The
// TSIG "Algorithm Name" compares as DNS names do, without regard to case (RFC 4343). NID "NodeID"
// and L64 "Locator64" are 8-octet strings, shown as their hexadecimal digits.
#include "protocols/dns/DNSProvider.h"
#include "protocols/dns/DNSRecordTable.h"

using namespace dnstable;

namespace {

using K = CKind;

CMember Struct(std::vector<CMember> members)
{
    return CMember("", K::structure).Of(std::move(members));
}

const std::vector<CNamed> kDigestTypes = {
    {0, "Reserved"}, {1, "SHA-1", "MANDATORY"}, {2, "SHA-256"}, {3, "Unassigned", nullptr, 255}};

const std::vector<CNamed> kTSIGErrors = {
    {0, "No error"},
    {1, "Format error"},
    {2, "Server failure"},
    {3, "Name error"},
    {4, "Not implemented"},
    {5, "Refused"},
    {6, "YXDomain", "Name Exists when it should not"},
    {7, "YXRRSet", "RR Set Exists when it should not"},
    {8, "NXRRSet", "RR Set that should exist does not"},
    {9, "NotAuth", "Server Not Authoritative for zone"},
    {10, "NotZone", "Name not contained in zone"},
    {11, "Reserved", nullptr, 15},
};

const char* const kReserved = "[IANA-Reserved]";

const CRecordRow kTypes[] = {
    {99, "SPF", "Sender Policy Framework", "RFC 7208",
     CMember("", K::list)
         .Of({{"TXT Length", K::integer, 8}, CMember("TXT-DATA", K::sizedChars).SizedBy("TXT Length")})
         .AtLeast(1)},
    {100, "UINFO", nullptr, kReserved, CMember("", K::octets)},
    {101, "UID", nullptr, kReserved, CMember("", K::octets)},
    {102, "GID", nullptr, kReserved, CMember("", K::octets)},
    {103, "UNSPEC", nullptr, kReserved, CMember("", K::octets)},
    {104, "NID", nullptr, "RFC 6742", Struct({{"Preference", K::integer, 16}, {"NodeID", K::fixedOctets, 8}})},
    {105, "L32", nullptr, "RFC 6742",
     Struct({{"Preference", K::integer, 16}, {"Locator32 MSBs", K::integer, 16}, {"Locator32 LSBs", K::integer, 16}})},
    {106, "L64", nullptr, "RFC 6742", Struct({{"Preference", K::integer, 16}, {"Locator64", K::fixedOctets, 8}})},
    {107, "LP", nullptr, "RFC 6742", Struct({{"Preference", K::integer, 16}, {"FQDN", K::name}})},
    {108, "EUI48", "EUI-48 address", "RFC 7043", Struct({{"EUI-48 Address", K::fixedOctets, 6}})},
    {109, "EUI64", "EUI-64 address", "RFC 7043", Struct({{"EUI-64 Address", K::fixedOctets, 8}})},
    {249, "TKEY", "Transaction Key", "RFC 2930",
     Struct({{"Algorithm", K::name},
             {"Inception", K::integer, 32},
             {"Expiration", K::integer, 32},
             {"Mode", K::integer, 16},
             {"Error", K::integer, 16},
             {"Key Size", K::integer, 16},
             CMember("Key Data", K::sizedOctets).SizedBy("Key Size"),
             {"Other Size", K::integer, 16},
             CMember("Other Data", K::sizedOctets).SizedBy("Other Size")})},
    {250, "TSIG", "Transaction Signature", "RFC 8945",
     Struct(
         {{"Algorithm Name", K::tsigAlgorithm},
          CMember("Time Signed", K::posixTime48).Described("seconds since 1-Jan-70 UTC"),
          {"Fudge", K::integer, 16},
          {"MAC Size", K::integer, 16},
          CMember("MAC", K::sizedOctets).SizedBy("MAC Size"),
          {"Original ID", K::integer, 16},
          CMember("Error", K::extendedRcode).Aliased("the extended RCODE covering TSIG processing").Named(kTSIGErrors),
          {"Other Len", K::integer, 16},
          CMember("Other Data", K::sizedOctets).SizedBy("Other Len")})},
    {251, "IXFR", "incremental transfer", "RFC 1995", CMember("", K::octets)},
    {252, "AXFR", "A request for a transfer of an entire zone", "RFC 1035, RFC 5936", CMember("", K::octets)},
    {253, "MAILB", "A request for mailbox-related records", "RFC 1035", CMember("", K::octets)},
    {254, "MAILA", "A request for mail agent RRs", "RFC 1035", CMember("", K::octets)},
    {255, "ASTERISK", "A request for all records", "RFC 1035, RFC 6895, RFC 8482", CMember("", K::octets)},
    {256, "URI", "URI Certification", "RFC 7553",
     Struct({{"Priority", K::integer, 16}, {"Weight", K::integer, 16}, {"Target", K::octets}})},
    {257, "CAA", "Authority Restriction Application", "RFC 8659",
     Struct({CMember("Flags", K::structure)
                 .Of({{"Issuer Critical Flag", K::integer, 1},
                      CMember("reserved", K::integer, 6).Default(0).Only(0),
                      {"flag bit", K::integer, 1}}),
             {"Tag", K::charString},
             {"Value", K::octets}})},
    {258, "AVC", "Visibility and Control", "[Wolfgang_Riedel]", CMember("", K::octets)},
    {259, "DOA", "Digital Object Architecture Automatic", "draft-durand-doa-over-dns",
     Struct({{"DOA-ENTERPRISE", K::integer, 32},
             CMember("DOA-TYPE", K::integer, 32)
                 .Default(1)
                 .Named({{0, "Reserved"},
                         {1, "contact email"},
                         {2, "contact website"},
                         {3, "contact telephone"},
                         {4, "Unassigned", nullptr, 99},
                         {100, "public key"},
                         {101, "Unassigned range", nullptr, 99999},
                         {100000, "Reserved for Private Use"}}),
             CMember("DOA-LOCATION", K::integer, 8)
                 .Default(1)
                 .Named({{0, "Reserved"},
                         {1, "Local"},
                         {2, "URI"},
                         {3, "HDL"},
                         {4, "Unassigned", nullptr, 199},
                         {200, "Reserved for Private Use", nullptr, 254},
                         {255, "Reserved - cannot be assigned"}}),
             {"DOA-MEDIA-TYPE", K::charString},
             {"DOA-DATA", K::octets}})},
    {260, "AMTRELAY", "Multicast Tunneling Relay", "RFC 8777",
     Struct({{"precedence", K::integer, 8},
             {"D-flag", K::integer, 1},
             CMember("DOA-type", K::integer, 7)
                 .Default(1)
                 .Named({{0, "The relay field is empty"},
                         {1, "The relay field contains a 4-octet IPv4 address"},
                         {2, "The relay field contains a 16-octet IPv6 address"},
                         {3, "The relay field contains a wire-encoded domain name"}}),
             CMember("relay IPv4", K::ipv4).When("DOA-type", 1),
             CMember("relay IPv6", K::ipv6).When("DOA-type", 2),
             CMember("relay Domain", K::name).When("DOA-type", 3)})},
    {32768, "TA", "DNSSEC Trust Authorities", "[Sam_Weiler][http://cameo.library.cmu.edu/]", CMember("", K::octets)},
    {32769, "DLV", "DNSSEC Lookaside Validation (OBSOLETE)", "RFC 8749, RFC 4431",
     Struct({{"Key Tag", K::integer, 16},
             {"Algorithm", K::algorithm},
             CMember("Digest Types", K::integer, 8).Default(1).Named(kDigestTypes),
             {"Digest", K::octets}})},
};

} // namespace

void CPr_DNS::BuildRecordTypesSPFToDLV(const CPass& pass)
{
    AddTableRecordTypes(pass, kTypes, std::size(kTypes));
}
