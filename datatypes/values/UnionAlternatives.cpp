// Choosing the alternative of a union value.
#include "datatypes/model/DVKinds.h"

CZuDV* CZuDVUnion::MakeAlt(CZuDVUnion* u, int32_t idx, DWORD creationFlags)
{
    CZuChangeGuard guard(u, FALSE);
    u->m_nChosen = idx;
    u->m_pChosenVal = u->m_pDTD->GetMbr(idx).pDTD->CreateDV(creationFlags, u, idx);
    CZuDV* v = u->m_pChosenVal.get();
    v->MarkChanged(1);
    return v;
}
