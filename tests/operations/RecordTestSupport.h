// A small protocol registry for the record tests: the layers "Demo" and "DIAMETER Base", each
// with one registered structure "Msg" (members "a" an integer, "s" a character string, "arr"
// an array of integers), installed as the current registry; and byte builders for hand-made
// archive vectors.
#pragma once

#include "stack/model/PCO.h"

#include <cstdint>
#include <string>
#include <vector>

class CZuDTDStruct;

namespace recordtest {

struct CTestRegistry
{
    CZuPCO* demo;
    CZuPCO* diameter;
    CZuDTDStruct* msg;
    CZuDTDStruct* avp;
};
// Built once per process; the current registry from then on.
CTestRegistry& Registry();

// Archive byte forms: a byte, a little-endian 32-bit word, a short count, a short string.
struct CBytes
{
    std::vector<uint8_t> b;
    CBytes& Byte(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    CBytes& I32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    CBytes& Count(uint16_t n)
    {
        b.push_back(static_cast<uint8_t>(n));
        b.push_back(static_cast<uint8_t>(n >> 8));
        return *this;
    }
    CBytes& Str(const std::string& s)
    {
        b.push_back(static_cast<uint8_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // A type reference record.
    CBytes& Type(const std::string& pco, const std::string& type) { return Byte(1).Str(pco).Str(type); }
};

} // namespace recordtest
