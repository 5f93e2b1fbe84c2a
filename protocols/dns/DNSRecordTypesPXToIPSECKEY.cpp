// The record types of TYPE 26 ("PX") to 45 ("IPSECKEY"): addresses and locations (PX, GPOS, AAAA,
// LOC, EID, NIMLOC, ATMA, A6, APL) interleaved with the service, naming and key types (NXT, SRV,
// NAPTR, KX, CERT, DNAME, SINK, OPT, DS, SSHFP, IPSECKEY), built in TYPE order from one table into
// the record set of a pass.
//
// APL holds a list of address-prefix items (RFC 3123): each item's address part has as many
// octets as its AFDLENGTH says (trailing zero octets of the address are left out on the wire), so
// that real APL records decode whole. Families other than IPv4 and IPv6 keep their length and
// address part as "AFDLENGTH" and "AFDPART".
#include "protocols/dns/DNSProvider.h"
#include "protocols/dns/DNSRecordTable.h"

using namespace dnstable;

namespace {

using K = CKind;

CMember Struct(std::vector<CMember> members)
{
    return CMember("", K::structure).Of(std::move(members));
}

// The registry credit of EID and NIMLOC, and of SINK.
const char* const kNimrodCredit = "[Michael_Patton][http://ana-3.lcs.mit.edu/~jnc/nimrod/dns.txt]";
const char* const kSinkCredit = "[Donald_E_Eastlake][https://tools.ietf.org/html/draft-eastlake-kitchen-sink]";

const std::vector<CNamed> kCertTypes = {
    {0, "reserved"},
    {1, "PKIX", "X.509 as per PKIX"},
    {2, "SPKI", "SPKI certificate"},
    {3, "PGP", "OpenPGP packet"},
    {4, "IPKIX", "The URL of an X.509 data object"},
    {5, "ISPKI", "The URL of an SPKI certificate"},
    {6, "IPGP", "The fingerprint and URL of an OpenPGP packet"},
    {7, "ACPKIX", "Attribute Certificate"},
    {8, "IACPKIX", "The URL of an Attribute Certificate"},
    {9, "Available for IANA assignment", nullptr, 252},
    {253, "URI", "URI private"},
    {254, "OID", "OID private"},
    {255, "reserved2"},
    {256, "Available for IANA assignment too", nullptr, 65279},
    {65280, "Experimental", nullptr, 65534},
    {65535, "reserved3"},
};

const std::vector<CNamed> kSinkCodings = {
    {0, "reserved"},
    {1, "SNMP", "he SNMP subset of ASN.1"},
    {2, "OSI ASN.1 1990", "ASN.1"},
    {3, "OSI ASN.1 1994"},
    {4, "reserved2", nullptr, 62},
    {63, "Private abstract syntax notations",
     "This coding value will not be assigned to a standard abstract syntax notation"},
    {64, "DNS RRs", "The data portion consists of DNS resource records"},
    {65, "MIME structured data", "The data portion is a MIME structured message"},
    {66, "Text tagged data", "The data potion consists of text formated"},
    {67, "Available for general assignment", nullptr, 253},
    {254, "Private formats indicated by a URL", "This coding will never be assigned to a standard format"},
    {255, "reserved3"},
};

const char* const kFutureOSI = "available for IANA assignment to future OSI encoding";

const CRecordRow kTypes[] = {
    {26, "PX", "mapping information", "RFC 2163",
     Struct({{"PREFERENCE", K::integer, 16}, {"MAP822", K::name}, {"MAPX400", K::name}})},
    {27, "GPOS", "Geographical Position", "RFC 1712",
     Struct({{"LONGITUDE", K::charString}, {"LATITUDE", K::charString}, {"ALTITUDE", K::charString}})},
    {28, "AAAA", "IPv6 address", "RFC 3596", CMember("", K::ipv6)},
    {29, "LOC", "Location information", "RFC 1876",
     Struct({{"VERSION", K::integer, 8},
             {"SIZE", K::integer, 8},
             {"HORIZ PRE", K::integer, 8},
             {"VERT PRE", K::integer, 8},
             {"LATITUDE", K::integer, 32},
             {"LONGITUDE", K::integer, 32},
             {"ALTITUDE", K::integer, 32}})},
    {30, "NXT", "Next Domain", "RFC 3755, RFC 2535",
     Struct({{"next domain name", K::name}, {"type bit map", K::nxtBitmap}})},
    {31, "EID", "Endpoint Identifier", kNimrodCredit, Struct({{"EID STR", K::octets}})},
    {32, "NIMLOC", "Nimrod Locator", kNimrodCredit, Struct({{"Nimrod Locator", K::octets}})},
    {33, "SRV", "Server selection", "RFC 2782",
     Struct({{"PRIORITY", K::integer, 16}, {"WEIGHT", K::integer, 16}, {"PORT", K::integer, 16}, {"TARGET", K::name}})},
    {34, "ATMA", "ATM Address", "ATM Name System, V2.0, Doc ID:AF-DANS-0152.000, July 2000", CMember("", K::octets)},
    {35, "NAPTR", "Naming Authority Pointer", "RFC 2915, RFC 2168, RFC 3403",
     Struct({{"ORDER", K::integer, 16},
             {"PREFERENCE", K::integer, 16},
             {"FLAGS", K::charString},
             {"SERVICES", K::charString},
             {"REGEXP", K::charString},
             {"REPLACEMENT", K::name}})},
    {36, "KX", "Key Exchanger", "RFC 2230", Struct({{"PREFERENCE", K::integer, 16}, {"EXCHANGER", K::name}})},
    {37, "CERT", nullptr, "RFC 4398",
     Struct({CMember("type", K::integer, 16).Default(0).Named(kCertTypes),
             {"key tag", K::integer, 16},
             {"algorithm", K::algorithm},
             {"certificate or CRL", K::chars}})},
    {38, "A6", "A6 (OBSOLETE, use AAAA)", "RFC 3226, RFC 2874, RFC 6563",
     Struct({CMember("Prefix len", K::integer, 8).Permitted(0, 128),
             {"Address suffix", K::a6Suffix},
             {"Prefix name", K::name}})},
    {39, "DNAME", "Domain Name", "RFC 6672", Struct({{"target", K::name}})},
    {40, "SINK", nullptr, kSinkCredit,
     Struct({CMember("coding", K::integer, 8).Default(1).Named(kSinkCodings),
             CMember("subcoding field", K::integer, 8).Only(0).When("coding", 0, 62),
             CMember("asn subcoding", K::integer, 8)
                 .Named({{0, "reserved"},
                         {1, "BER", "Basic Encoding Rules"},
                         {2, "DER", "Distinguished Encoding Rules"},
                         {3, "PER", "Packed Encoding Rules"},
                         {4, "PER Unaligned"},
                         {5, "CER", "Canonical Encoding Rules"},
                         {6, kFutureOSI, nullptr, 253}})
                 .When("coding", 63),
             CMember("subcoding", K::integer, 8).Only(0).When("coding", 64),
             CMember("mime subcoding", K::integer, 8)
                 .Named({{0, "reserved"},
                         {1, "7bit"},
                         {2, "8bit"},
                         {3, "binary"},
                         {4, "quoted-printable"},
                         {5, "base64"},
                         {6, kFutureOSI, nullptr, 253},
                         {254, "private"},
                         {255, "reserved2"}})
                 .When("coding", 65),
             CMember("text subcoding", K::integer, 8)
                 .Named({{0, "reserved"},
                         {1, "ASCII"},
                         {2, "UTF-7"},
                         {3, "UTF-8"},
                         {4, "ASCII with MIME"},
                         {5, kFutureOSI, nullptr, 253},
                         {254, "private", "Each text item must start with a domain name"}})
                 .When("coding", 66),
             CMember("subcoding default", K::integer, 8).Only(255).When("coding", 67, 255),
             {"data", K::octets}})},
    {41, "OPT", "Additional data section", "RFC 6891, RFC 3225", CMember("", K::ednsOptions)},
    {42, "APL", nullptr, "RFC 3123",
     CMember("", K::list)
         .Of({CMember("ADDRESSFAMILY", K::integer, 16).Default(1).Named({{1, "IPv4"}, {2, "IPv6"}}),
              {"PREFIX", K::integer, 8},
              {"N", K::integer, 1},
              CMember("AFDLENGTH1", K::integer, 7).Default(4).When("ADDRESSFAMILY", 1),
              CMember("AFDLENGTH2", K::integer, 7).Default(16).When("ADDRESSFAMILY", 2),
              CMember("AFDLENGTH", K::integer, 7).Default(0).When("ADDRESSFAMILY", 0, 0).OrWhen(3, 65535),
              CMember("AFDPART_IPv4", K::sizedOctets).When("ADDRESSFAMILY", 1, 1).SizedBy("AFDLENGTH1"),
              CMember("AFDPART_IPv6", K::sizedOctets).When("ADDRESSFAMILY", 2, 2).SizedBy("AFDLENGTH2"),
              CMember("AFDPART", K::sizedOctets).When("ADDRESSFAMILY", 0, 0).OrWhen(3, 65535).SizedBy("AFDLENGTH")})},
    {43, "DS", "Delegation Signer", "RFC 4034, RFC 3658",
     Struct({{"Key Tag", K::integer, 16},
             {"Algorithm", K::algorithm},
             CMember("Digest Types", K::integer, 8)
                 .Default(1)
                 .Named({{0, "Reserved"}, {1, "SHA-1", "MANDATORY"}, {2, "SHA-256"}, {3, "Unassigned", nullptr, 255}}),
             {"Digest", K::octets}})},
    {44, "SSHFP", "SSH Key Fingerprint", "RFC 4255",
     Struct({CMember("algorithm", K::integer, 8).Default(1).Named({{0, "reserved"}, {1, "RSA"}, {2, "DSS"}}),
             CMember("Fingerprint type", K::integer, 8).Default(1).Named({{0, "reserved"}, {1, "SHA-1"}}),
             {"fingerprint", K::octets}})},
    {45, "IPSECKEY", nullptr, "RFC 4025",
     Struct({{"precedence", K::integer, 8},
             CMember("gateway type", K::integer, 8)
                 .Default(1)
                 .Named({{0, "No gateway is present"},
                         {1, "A 4-byte IPv4 address is present"},
                         {2, "A 16-byte IPv6 address is present"},
                         {3, "A wire-encoded domain name is present"}}),
             CMember("algorithm type", K::integer, 8)
                 .Default(1)
                 .Named({{1, "A DSA key is present"}, {2, "A RSA key is present"}}),
             CMember("gateway IPv4", K::ipv4).When("gateway type", 1),
             CMember("gateway IPv6", K::ipv6).When("gateway type", 2),
             CMember("gateway", K::name).When("gateway type", 3),
             {"public key", K::octets}})},
};

} // namespace

void CPr_DNS::BuildRecordTypesPXToIPSECKEY(const CPass& pass)
{
    AddTableRecordTypes(pass, kTypes, std::size(kTypes));
}
