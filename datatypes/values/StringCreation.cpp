// Creating values of the string kinds.
#include "datatypes/model/DVKinds.h"

CZuDV* CZuDTDCharStr::CreateDV(DWORD, CZuDV*, int32_t) const { ZuDTNotImplemented("CZuDTDCharStr::CreateDV"); }
CZuDV* CZuDTDCharStr::NewFieldDV(CZuBitString*, int32_t, DWORD, CZuDV*, int32_t) const
{
    ZuDTNotImplemented("CZuDTDCharStr::NewFieldDV");
}
