// A text of a decoded value tree (kind, value range and display text of every value, the raw and
// stray data, absent members) with the decoding's end and errors, to compare two decodings.
#pragma once

#include "FieldTestTypes.h"

#include <string>

namespace ftest {

inline void DumpTree(const CZuDV* v, std::string& out, int depth)
{
    const CZuDV::EncPos p = v->GetEncPos();
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + std::to_string(static_cast<int>(v->Kind())) + " [" +
           std::to_string(p.valuePos.first) + ".." + std::to_string(p.valuePos.last) + "] " +
           v->GetDisplayText(TRUE).GetString() + "\n";
    for (int32_t code : {ZU_IDX_RAW_DATA, ZU_IDX_STRAY, ZU_IDX_STRAY_PAST_END})
        if (const CZuDV* s = v->GetPseudoSubVal(code)) {
            out += std::to_string(code);
            DumpTree(s, out, depth + 1);
        }
    if (!v->GetDTD()->AsMembered()) return;
    for (int32_t i = 0; i < v->GetSubValCount(); ++i) {
        if (const CZuDV* s = v->GetSubValAt(i))
            DumpTree(s, out, depth + 1);
        else
            out += std::string(static_cast<size_t>(depth + 1) * 2, ' ') + "-\n";
    }
}

// Decodes bits into v (a fresh value or one decoded before) and dumps the result.
inline std::string DecodeDumpInto(CZuDV* v, const CZuBitString& bits)
{
    CZuExceptions errors;
    int32_t pos = 0;
    v->Decode(bits, pos, &errors, 0);
    std::string out = "end " + std::to_string(pos) + "\n";
    for (int64_t i = 0; i < errors.GetSize(); ++i)
        out += std::string("error ") + static_cast<const char*>(errors[i]->GetErrorText()) + "\n";
    DumpTree(v, out, 0);
    return out;
}

// The dump of decoding bits into a fresh value of dtd.
inline std::string DecodeDump(const CZuDTD* dtd, const CZuBitString& bits)
{
    auto v = NewDV(*dtd);
    return DecodeDumpInto(v.get(), bits);
}

} // namespace ftest
