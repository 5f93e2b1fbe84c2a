// Helpers of the IP-family tests: the family built into a fresh registry in either naming, a walk
// of a received frame up through the transformers from a root PCO, and value look-ups.
#pragma once

#include "protocols/ip/IPFamily.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace iptest {

using Bytes = std::vector<uint8_t>;

// The family built once into its own registry with the given naming (restored afterwards).
class CFamily
{
public:
    explicit CFamily(bool newNaming = true);
    ~CFamily();
    CZuDataTypeRegistry reg{1};
    CPr_IPFamily ip{reg};

private:
    BOOL m_oldStyle;
};

// One decoded layer: the PCO, its PDU and the decoding errors that its decode reported.
struct CLayer
{
    CZuPCO* pco = nullptr;
    std::unique_ptr<CZuDV> val;
    std::vector<std::string> errors;
    CZuPCO::CTransformer* via = nullptr;
};

// Decodes the frame at the root and climbs through the transformers that apply to each PDU; it
// stops at a PCO without a registered type, when none applies, or after 16 levels. problem gets a
// text when two transformers apply to one PDU.
std::vector<CLayer> Walk(CZuPCO* root, const Bytes& frame, std::string* problem = nullptr);

// The PCO ids of a walk.
std::vector<std::string> Chain(const std::vector<CLayer>& layers);

// A number at a value path (-1 when absent); the octets at a value path (empty when absent).
int64_t Num(const CZuDV* val, const char* path);
bool Has(const CZuDV* val, const char* path);
Bytes Octets(const CZuDV* val, const char* path);
// The trailing stray octets of a value.
Bytes Stray(const CZuDV* val);
// The wire encoding of a value.
Bytes Encode(const CZuDV* val);

Bytes Hex(const char* text);
// Octets as tshark shows them: lower-case hex digits, pairs separated by colons.
std::string Colons(const Bytes& b);

// The folder of the IP tests' data (MARLOWIN_TEST_DATA when the test runner names it).
std::string DataDir();

// One frame that a scapy script printed ("FRAME name hex"), with the fields tshark read from it
// ("F field value").
struct CScapyFrame
{
    std::string name;
    Bytes octets;
    std::vector<std::pair<std::string, std::string>> fields;
};
// The frames of a script's output; the first word and the rest of a line of any other tag go to
// others when given (a later line of a tag replaces an earlier one).
std::vector<CScapyFrame> ParseScapyFrames(const std::string& out, std::map<std::string, std::string>* others = nullptr);

} // namespace iptest
