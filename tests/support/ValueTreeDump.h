// A text of a decoded value tree, to compare two decodings: the kind, value range and display
// text of every value, its raw and stray data and its absent members, one line each.
#pragma once

#include "datatypes/model/DTD.h"
#include "datatypes/model/DV.h"

#include <string>

namespace testsupport {

inline void DumpValueTree(const CZuDV* v, std::string& out, int depth)
{
    const CZuDV::EncPos p = v->GetEncPos();
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + std::to_string(static_cast<int>(v->Kind())) + " [" +
           std::to_string(p.valuePos.first) + ".." + std::to_string(p.valuePos.last) + "] " +
           v->GetDisplayText(TRUE).GetString() + "\n";
    for (int32_t code : {ZU_IDX_RAW_DATA, ZU_IDX_STRAY, ZU_IDX_STRAY_PAST_END})
        if (const CZuDV* s = v->GetPseudoSubVal(code)) {
            out += std::to_string(code);
            DumpValueTree(s, out, depth + 1);
        }
    if (!v->GetDTD()->AsMembered()) return;
    for (int32_t i = 0; i < v->GetSubValCount(); ++i) {
        if (const CZuDV* s = v->GetSubValAt(i))
            DumpValueTree(s, out, depth + 1);
        else
            out += std::string(static_cast<size_t>(depth + 1) * 2, ' ') + "-\n";
    }
}

} // namespace testsupport
