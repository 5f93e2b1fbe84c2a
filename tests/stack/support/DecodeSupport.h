// Helpers of the decode tests: a structure whose last member, an octet string that no other
// member sizes, takes the octets that remain when the structure is decoded through the decode
// entry; a structure that reports a decoding error at a given octet; a type discriminator by the
// first octet; decoding of whole PDUs through the decode entry; and small helpers for reading
// decoded values.
#pragma once

#include "stack/stack.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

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

// A constraint given by a test predicate.
class CFnDC : public CZuDC
{
public:
    explicit CFnDC(std::function<bool(const CZuDV*)> fn) : m_fn(std::move(fn)) {}
    BOOL Check(const CZuDV* val, DWORD) const override { return m_fn(val) ? TRUE : FALSE; }
    void Describe(CZuFormattedList&) const override {}

private:
    std::function<bool(const CZuDV*)> m_fn;
};

// The number at a value path of v; -1 when there is no value there.
inline int64_t Field(const CZuDV* v, const char* name)
{
    CZuDV* m = CZuDVRef(v, 1).FindByPathReadOnly(CZuValPath(name));
    return m ? CZuDVRef(m, 1).GetVal64() : -1;
}

inline std::string Str(const CString& s)
{
    return s.GetString();
}

} // namespace stacktest
