#include "stack/provider/DecodingContext.h"

#include "datatypes/encoding/ContextReads.h"

namespace {

thread_local CZuPDUNode* t_pCurrentNode = nullptr;
thread_local CZuCurrentEncoco t_currentEncoco;

} // namespace

CZuPDUNode* GetCurrentPDUNode()
{
    ZuNoteEncodingContextRead();
    return t_pCurrentNode;
}

CZuPDUNode* SetCurrentPDUNode(CZuPDUNode* node)
{
    CZuPDUNode* previous = t_pCurrentNode;
    t_pCurrentNode = node;
    return previous;
}

void RestoreCurrentPDUNode(CZuPDUNode* saved)
{
    t_pCurrentNode = saved;
}

CZuCurrentEncoco SetCurrentEncoco(CZuDV* group, int32_t fromSplit)
{
    const CZuCurrentEncoco previous = t_currentEncoco;
    t_currentEncoco = group ? CZuCurrentEncoco{group, fromSplit} : CZuCurrentEncoco{};
    return previous;
}

void RestoreCurrentEncoco(const CZuCurrentEncoco& saved)
{
    t_currentEncoco = saved.pGroup ? saved : CZuCurrentEncoco{};
}

CZuDV* GetCurrentEncoco(int32_t* fromSplit)
{
    ZuNoteEncodingContextRead();
    if (!t_currentEncoco.pGroup) return nullptr;
    if (fromSplit) *fromSplit = t_currentEncoco.nFromSplit;
    return t_currentEncoco.pGroup;
}
