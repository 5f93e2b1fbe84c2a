#include "stack/provider/DecodingContext.h"

namespace {

thread_local CZuPDUNode* t_pCurrentNode = nullptr;

} // namespace

CZuPDUNode* GetCurrentPDUNode()
{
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
