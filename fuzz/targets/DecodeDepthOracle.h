// The layer oracle of the decoding fuzz targets: a decoded frame's trees climb no higher than the
// decoder's own layer limit, and where a branch reaches the limit, what lies above it is the
// limit's error row and nothing else. A breach traps, so that the fuzzer keeps the input.
#pragma once

#include "stack/capture/DecodedMessage.h"
#include "stack/decode/Decode.h"

#include <cstring>
#include <utility>
#include <vector>

namespace fuzzsupport {

// Checks the trees of one decoded frame whose root holds no value (a capture decode); answers
// the highest layer that holds a value.
inline int32_t CheckDecodeDepth(const CZuProvider::CDecodedMessage& rec)
{
    struct CAt
    {
        const CZuPDUNode* v;
        const CZuTree<int32_t>* e;
        const CZuTree<CZuFormatted>* t;
        int32_t layer;
    };
    int32_t highest = 0;
    std::vector<CAt> todo{{&rec.values, &rec.errors, &rec.texts, 0}};
    while (!todo.empty()) {
        const CAt at = todo.back();
        todo.pop_back();
        if (at.v->GetValue() && at.layer > highest) highest = at.layer;
        if (at.layer > ZU_DECODE_MAX_LAYERS) __builtin_trap();
        const int64_t children = at.v->GetChildCount();
        if (at.e->GetChildCount() != children || at.t->GetChildCount() != children) __builtin_trap();
        for (int64_t i = 0; i < children; ++i) {
            const CAt child{at.v->GetChild(i), at.e->GetChild(i), at.t->GetChild(i), at.layer + 1};
            if (at.layer == ZU_DECODE_MAX_LAYERS) {
                // Above the last layer only the limit's row.
                const CZuFormatted& text = child.t->GetValue();
                if (child.v->GetValue() || child.v->GetChildCount() != 0 || child.e->GetValue() == 0 ||
                    text.GetSubItemCount() != 1 ||
                    std::strcmp(text.GetSubItem(0).GetText().GetString(), ZU_DECODE_TOO_DEEP_TEXT) != 0)
                    __builtin_trap();
                continue;
            }
            todo.push_back(child);
        }
    }
    return highest;
}

} // namespace fuzzsupport
