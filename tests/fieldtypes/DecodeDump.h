// A text of a decoded value tree (kind, value range and display text of every value, the raw and
// stray data, absent members) with the decoding's end and errors, to compare two decodings.
#pragma once

#include "FieldTestTypes.h"
#include "tests/support/ValueTreeDump.h"

#include <string>

namespace ftest {

using testsupport::DumpValueTree;

// Decodes bits into v (a fresh value or one decoded before) and dumps the result.
inline std::string DecodeDumpInto(CZuDV* v, const CZuBitString& bits)
{
    CZuExceptions errors;
    int32_t pos = 0;
    v->Decode(bits, pos, &errors, 0);
    std::string out = "end " + std::to_string(pos) + "\n";
    for (int64_t i = 0; i < errors.GetSize(); ++i)
        out += std::string("error ") + static_cast<const char*>(errors[i]->GetErrorText()) + "\n";
    DumpValueTree(v, out, 0);
    return out;
}

// The dump of decoding bits into a fresh value of dtd.
inline std::string DecodeDump(const CZuDTD* dtd, const CZuBitString& bits)
{
    auto v = NewDV(*dtd);
    return DecodeDumpInto(v.get(), bits);
}

} // namespace ftest
