// Helpers of the decode tests: a structure whose last member, an octet string that no other
// member sizes, takes the octets that remain when the structure is decoded through the decode
// entry; a structure that reports a decoding error at a given octet; a type discriminator by the
// first octet; and decoding of whole PDUs through the decode entry.
#pragma once

#include "stack/stack.h"

#include <map>
#include <memory>

namespace stacktest {

class CRestStruct : public CZuDTDStruct
{
public:
    void Decode(CZuDV* val, const CZuBitString& bits, int32_t& pos, CZuExceptions* errors, DWORD opts) const override;
};

// Decodes as a CRestStruct, then adds a kept value error "octet N: bad field" at octet N (when
// N is not negative).
class CFaultyStruct : public CRestStruct
{
public:
    int32_t nFaultOctet = -1;
    void Decode(CZuDV* val, const CZuBitString& bits, int32_t& pos, CZuExceptions* errors, DWORD opts) const override;
};

// The alternative index by the first octet of the data; -1 when the octet is not in the map;
// throws a value error of the code when throwCode is not 0.
class CByteDiscr : public CZuTypeDiscr
{
public:
    std::map<int, int32_t> map;
    int32_t throwCode = 0;
    // Not -2: the answer whatever the data.
    int32_t fixed = -2;
    int32_t calls = 0;
    int32_t Get(const CZuBitString& bits, CString* error) override;
    void AddAlternative(CZuDTD*, int32_t, int64_t*) override {}
    std::unique_ptr<CZuTypeDiscr> Clone() const override { return std::make_unique<CByteDiscr>(*this); }
};

// A PDU decoded from bytes through its type's decode entry; decoding errors are dropped.
std::unique_ptr<CZuDV> DecodeEntire(const CZuDTD* type, const CZuBitString& bits);

} // namespace stacktest
