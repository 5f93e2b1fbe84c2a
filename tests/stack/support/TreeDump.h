// Text dumps of decoded values and decode trees, for tests that compare two decodes of the same
// data value for value: kind, type, encoding positions, text, pseudo sub-values and members in
// order, and per PDU its PCO, error flag and error text; and a scope that turns the thread's block
// lists off, for a decode whose values and arrays all come from the heap.
#pragma once

#include "foundation/containers/BlockPool.h"
#include "stack/decode/Decode.h"

#include <cstdio>
#include <string>

namespace stacktest {

// Type names that hold across decoders: a type inside the block at base (a decoder's own protocol
// set) is named by its place there, any other type by its address.
struct CTypeNames
{
    const void* base = nullptr;
    size_t size = 0;
    std::string Of(const CZuDTD* dtd) const
    {
        const auto* at = reinterpret_cast<const char*>(dtd);
        const auto* b = static_cast<const char*>(base);
        char text[32];
        if (at >= b && at < b + size)
            std::snprintf(text, sizeof text, "set+%zu", static_cast<size_t>(at - b));
        else
            std::snprintf(text, sizeof text, "%p", static_cast<const void*>(dtd));
        return text;
    }
};

// One value and everything below it: kind, type, encoding position, text, pseudo sub-values
// and members in order (absent places too).
inline void DumpValue(const CZuDV* v, std::string& out, int depth, const CTypeNames& names = CTypeNames())
{
    char head[160];
    const CZuDV::EncPos p = v->GetEncPos();
    std::snprintf(head, sizeof head, "%*s%d %s [%d..%d] t%zu l%zu x%d ", depth * 2, "", static_cast<int>(v->Kind()),
                  names.Of(v->GetDTD()).c_str(), p.valuePos.first, p.valuePos.last, p.tagPos.size(), p.lenPos.size(),
                  p.extraOffset);
    out += head;
    out += v->GetDisplayText(TRUE).GetString();
    out += '\n';
    for (int32_t code : {ZU_IDX_RAW_DATA, ZU_IDX_STRAY, ZU_IDX_STRAY_PAST_END})
        if (const CZuDV* s = v->GetPseudoSubVal(code)) {
            out += std::to_string(code);
            DumpValue(s, out, depth + 1, names);
        }
    if (!v->GetDTD()->AsMembered() && !v->GetDTD()->AsArray()) return;
    for (int32_t i = 0; i < v->GetSubValCount(); ++i) {
        if (const CZuDV* s = v->GetSubValAt(i))
            DumpValue(s, out, depth + 1, names);
        else
            out += std::string(static_cast<size_t>(depth + 1) * 2, ' ') + "-\n";
    }
}

inline void DumpNode(const CZuPDUNode* v, const CZuTree<CZuPCO*>* p, const CZuTree<int32_t>* e,
                     const CZuTree<CZuFormatted>* t, std::string& out, const CTypeNames& names)
{
    out += "PDU ";
    out += p->GetValue() ? p->GetValue()->GetIdText() : "-";
    out += " error " + std::to_string(e->GetValue()) + " " + t->GetValue().GetText().GetString() + "\n";
    if (v->GetValue()) DumpValue(v->GetValue(), out, 1, names);
    for (int64_t i = 0; i < v->GetChildCount(); ++i)
        DumpNode(v->GetChild(i), p->GetChild(i), e->GetChild(i), t->GetChild(i), out, names);
}

// The value, PCO, error-flag and error-text trees of one decoded message.
inline void DumpTrees(const CZuDecodeTrees& trees, std::string& out, const CTypeNames& names = CTypeNames())
{
    DumpNode(trees.values.get(), &trees.pcos, &trees.errors, &trees.texts, out, names);
}

// Turns the calling thread's block lists off for a scope.
class CHeapBlocks
{
public:
    CHeapBlocks() : m_was(ZuSetBlockPoolEnabled(false)) {}
    ~CHeapBlocks() { ZuSetBlockPoolEnabled(m_was); }
    CHeapBlocks(const CHeapBlocks&) = delete;
    CHeapBlocks& operator=(const CHeapBlocks&) = delete;

private:
    bool m_was;
};

} // namespace stacktest
