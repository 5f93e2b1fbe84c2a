// Helpers of the TLS hello extension tests: the IP family with its 'TLS Handshake' part built
// (no record layer below it), and decoding, looking into and encoding extension lists.
#pragma once

#include "tests/ip/IPTestSupport.h"

#include "fieldtypes/tlv/TLVPDU.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace tlstest {

using iptest::Bytes;

// The family in the given naming with the TLS Handshake part: no transformers, a stand-in
// cipher-suite type.
struct CTLSFamily
{
    explicit CTLSFamily(bool newNaming = true);
    iptest::CFamily family;
    CZuDTDInteger cipherSuite{FALSE, 16, TRUE, 0};
    CWrapInLen<CTLVPDU>* Client() const { return family.ip.m_pTLSClientExtensions; }
    CWrapInLen<CTLVPDU>* Server() const { return family.ip.m_pTLSServerExtensions; }
};

// The family in the new naming, built once for the test binary.
CTLSFamily& Shared();

struct CDecoded
{
    std::unique_ptr<CZuDV> val;
    std::vector<std::string> errors;
    int32_t endBits = 0;
};
CDecoded DecodeList(const CZuDTD* list, const Bytes& octets);
// A list of the given extension octets (the 16-bit list length put in front).
Bytes Block(const Bytes& extensions);

// The value at the steps (member names and element indexes), or null.
CZuDV* At(const CZuDV* val, std::initializer_list<const char*> steps);
int64_t NumAt(const CZuDV* val, std::initializer_list<const char*> steps);
Bytes OctetsAt(const CZuDV* val, std::initializer_list<const char*> steps);
std::string TextAt(const CZuDV* val, std::initializer_list<const char*> steps);
// The name of an integer value (named value or named range), empty when it has none.
std::string NameOf(const CZuDV* val);

// The members of a list value in received order: the member name, or "#<type>" for a generic
// element, with the element's "Extension Type" and "Extension Length" (or the generic element's).
struct CListed
{
    std::string name;
    int64_t type;
    int64_t length;
    const CZuDV* val;
};
std::vector<CListed> Listed(const CZuDV* list);

Bytes Encode(const CZuDV* val, DWORD flags = 0);

} // namespace tlstest
