// The table form in which the record types from "RP" on and the EDNS options are written: one row
// per record type, one entry per member with its kind, width, default, named values, constraint
// and presence condition. CPr_DNS::AddTableMembers builds the entries into a structure with the
// pass's label rules, so that both record sets get descriptors of their own from one table.
#pragma once

#include <cstdint>
#include <vector>

namespace dnstable {

// What a member, or a whole RDATA, is.
enum class CKind
{
    structure,     // a structure of the nested members (a whole RDATA: of the row's members)
    trailing,      // the same, whose optional members are present when data remains at their place
    name,          // a domain name of the pass
    integer,       // an unsigned integer of the width
    octets,        // the shared octet string: every octet to the end of the data
    chars,         // the shared character string: every octet to the end of the data
    charString,    // the DNS character-string
    ipv4,          // the shared IPv4 address
    ipv6,          // the shared IPv6 address
    typeCovered,   // the TYPE type of the DNS and LLMNR record set
    algorithm,     // the DNSSEC algorithm type
    posixTime,     // the shared 32-bit POSIX time
    nxtBitmap,     // the NXT type bit map: every bit to the end, whole octets
    a6Suffix,      // the A6 address suffix sized by "Prefix len"
    ednsOptions,   // the EDNS options container of the pass's record set
    list,          // elements of the nested structure one after another to the end of the data
    intList,       // integers of the width one after another to the end of the data
    fixedOctets,   // exactly width octets
    sizedOctets,   // an octet string of the octets that the member sizedBy holds
    sizedChars,    // a character string of the characters that the member sizedBy holds
    typeBitmap,    // the NSEC-style type bit map: window blocks one after another to the end of the data
    svcParams,     // the service-parameter container of the pass's record set
    ipv4List,      // IPv4 addresses one after another to the end of the data
    ipv6List,      // IPv6 addresses one after another to the end of the data
    posixTime48,   // a 48-bit POSIX time of its own
    extendedRcode, // a 16-bit extended RCODE of its own
    tsigAlgorithm, // the TSIG algorithm name of the pass: a domain name among the known names
};

// A named value, or a named range when high is at least low.
struct CNamed
{
    int64_t low;
    const char* id;
    const char* description = nullptr;
    int64_t high = -1;
};

struct CMember
{
    const char* id;
    CKind kind;
    int32_t width = 0;

    const char* description = nullptr;
    const char* alias = nullptr;
    bool optional = false;                           // an optional member
    int64_t defaultVal = -1;                         // -1: none
    std::vector<CNamed> names;                       // named values and ranges
    std::vector<int64_t> only;                       // the permitted values (a single-value constraint)
    int64_t permittedLow = 0, permittedHigh = -1;    // a permitted range when high >= low
    const char* ctrl = nullptr;                      // present only when ctrl holds condLow to condHigh
    int64_t condLow = 0, condHigh = 0;               //
    std::vector<std::pair<int64_t, int64_t>> condOr; // further ranges of the condition
    const char* sizedBy = nullptr;                   // the size holder of a sized member
    int32_t minElements = 0;                         // lists: the fewest elements permitted
    std::vector<CMember> nested;                     // structure and list elements

    CMember(const char* i, CKind k, int32_t w = 0) : id(i), kind(k), width(w) {}
    CMember& Described(const char* d)
    {
        description = d;
        return *this;
    }
    CMember& Aliased(const char* a)
    {
        alias = a;
        return *this;
    }
    CMember& Optional()
    {
        optional = true;
        return *this;
    }
    CMember& Default(int64_t v)
    {
        defaultVal = v;
        return *this;
    }
    CMember& Named(std::vector<CNamed> n)
    {
        names = std::move(n);
        return *this;
    }
    CMember& Only(int64_t v)
    {
        only.push_back(v);
        return *this;
    }
    CMember& Permitted(int64_t low, int64_t high)
    {
        permittedLow = low;
        permittedHigh = high;
        return *this;
    }
    CMember& When(const char* c, int64_t low, int64_t high)
    {
        ctrl = c;
        condLow = low;
        condHigh = high;
        return *this;
    }
    CMember& When(const char* c, int64_t v) { return When(c, v, v); }
    CMember& OrWhen(int64_t low, int64_t high)
    {
        condOr.emplace_back(low, high);
        return *this;
    }
    CMember& SizedBy(const char* holder)
    {
        sizedBy = holder;
        return *this;
    }
    CMember& AtLeast(int32_t n)
    {
        minElements = n;
        return *this;
    }
    CMember& Of(std::vector<CMember> members)
    {
        nested = std::move(members);
        return *this;
    }
};

// One record type: its code, identification and RDATA (a structure of the members, or the one
// type of the kind).
struct CRecordRow
{
    int64_t code;
    const char* id;
    const char* description; // null: none
    const char* document;
    CMember rdata;
};

} // namespace dnstable
