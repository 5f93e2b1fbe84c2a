// The record types of the base DNS standard, TYPE 1 ("A") to 16 ("TXT"), built from one table
// into the record set of a pass; the pass decides the label rules of the domain names.
#include "datatypes/records/IORecords.h"
#include "fieldtypes/fieldtypes.h"
#include "protocols/dns/DNSProvider.h"

namespace {

// What a member or a whole RDATA is.
enum class CKind
{
    none,       // a structure of the members listed
    ipv4,       // the shared IPv4 address (4 octets)
    name,       // a domain name of the pass
    integer,    // an unsigned integer of the given width
    rest,       // the shared octet string: every octet to the end of the RDATA
    charString, // the DNS character-string
    txtStrings, // the TXT strings, one after another to the end of the RDATA
};

struct CMember
{
    const char* id;
    CKind kind;
    int32_t width = 0;
};

struct CRecordType
{
    int64_t code;
    const char* id;
    const char* description;
    const char* document;
    CKind rdata;                  // none: a structure of the members
    std::vector<CMember> members; // of the structure
};

const CRecordType kBaseTypes[] = {
    {1, "A", "host address", "RFC 1035", CKind::ipv4, {}},
    {2, "NS", "authoritative name server", "RFC 1035", CKind::name, {}},
    {3, "MD", "mail destination", "RFC 1035", CKind::none, {{"MADNAME", CKind::name}}},
    {4, "MF", "mail forwarder", "RFC 1035", CKind::none, {{"MADNAME", CKind::name}}},
    {5, "CNAME", "canonical name for an alias", "RFC 1035", CKind::name, {}},
    {6,
     "SOA",
     "marks the start of a zone of authority",
     "RFC 1035",
     CKind::none,
     {{"MNAME", CKind::name},
      {"RNAME", CKind::name},
      {"SERIAL", CKind::integer, 32},
      {"REFRESH", CKind::integer, 32},
      {"RETRY", CKind::integer, 32},
      {"EXPIRE", CKind::integer, 32},
      {"MINIMUM", CKind::integer, 32}}},
    {7, "MB", "mailbox domain name", "RFC 1035", CKind::none, {{"MADNAME", CKind::name}}},
    {8, "MG", "mail group member", "RFC 1035", CKind::none, {{"MGMNAME", CKind::name}}},
    {9, "MR", "mail rename domain name", "RFC 1035", CKind::none, {{"NEWNAME", CKind::name}}},
    {10, "NULL", "null RR", "RFC 1035", CKind::rest, {}},
    {11,
     "WKS",
     "well known service description",
     "RFC 1035",
     CKind::none,
     {{"ADDRESS", CKind::ipv4}, {"PROTOCOL", CKind::integer, 8}, {"BIT MAP", CKind::rest}}},
    {12, "PTR", "domain name pointer", "RFC 1035", CKind::name, {}},
    {13, "HINFO", "host information", "RFC 1035", CKind::none, {{"CPU", CKind::charString}, {"OS", CKind::charString}}},
    {14,
     "MINFO",
     "mailbox or mail list information",
     "RFC 1035",
     CKind::none,
     {{"RMAILBX", CKind::name}, {"EMAILBX", CKind::name}}},
    {15,
     "MX",
     "mail exchange",
     "RFC 1035",
     CKind::none,
     {{"PREFERENCE", CKind::integer, 16}, {"EXCHANGE", CKind::name}}},
    {16, "TXT", "text strings", "RFC 1035", CKind::txtStrings, {}},
};

} // namespace

void CPr_DNS::BuildBaseRecordTypes(const CPass& pass)
{
    const CZuDocReference base("RFC 1035", "");
    auto simple = [&](CKind kind, int32_t width) -> CZuDTD* {
        switch (kind) {
        case CKind::ipv4: return CIPv4Address::GetShared();
        case CKind::name: return Name(pass);
        case CKind::integer: return Int(width);
        case CKind::rest: return CSpreadOctetStr::GetShared();
        case CKind::charString: return m_pCharString;
        case CKind::txtStrings: {
            auto* element = Own(new CWrapInLen<CZuDTDStruct>());
            element->AddLenMember(CZuIdentified("length", nullptr, nullptr, base), 8, -1, nullptr, nullptr, -1, nullptr,
                                  0);
            element->AddMbr(CZuIdentified("data", nullptr, nullptr, base), CSpreadCharStr::GetShared(), FALSE, nullptr);
            return Own(new CSpreadArray(element));
        }
        case CKind::none: break;
        }
        return nullptr;
    };
    for (const CRecordType& t : kBaseTypes) {
        const CZuIdentified ident(t.id, nullptr, t.description, CZuDocReference(t.document, ""));
        if (t.rdata != CKind::none) {
            AddRecordType(pass, t.code, ident, simple(t.rdata, 0));
            continue;
        }
        // The set holds the structure itself: members appended after it joined are its RDATA.
        auto* rdata = Own(new CZuDTDStruct());
        AddRecordType(pass, t.code, ident, rdata);
        for (const CMember& m : t.members)
            rdata->AddMbr(CZuIdentified(m.id, nullptr, nullptr, base), simple(m.kind, m.width), FALSE, nullptr);
    }
}
