// Creating values of the string kinds.
#include "datatypes/model/DVKinds.h"

CZuDV* CZuDTDBitStr::CreateDV(DWORD, CZuDV*, int32_t) const { ZuDTNotImplemented("CZuDTDBitStr::CreateDV"); }
CZuDV* CZuDTDBitStr::NewFieldDV(CZuBitString*, int32_t, DWORD, CZuDV*, int32_t) const
{
    ZuDTNotImplemented("CZuDTDBitStr::NewFieldDV");
}
CZuDV* CZuDTDOctetStr::CreateDV(DWORD, CZuDV*, int32_t) const { ZuDTNotImplemented("CZuDTDOctetStr::CreateDV"); }
CZuDV* CZuDTDOctetStr::NewFieldDV(CZuBitString*, int32_t, DWORD, CZuDV*, int32_t) const
{
    ZuDTNotImplemented("CZuDTDOctetStr::NewFieldDV");
}
CZuDV* CZuDTDCharStr::CreateDV(DWORD, CZuDV*, int32_t) const { ZuDTNotImplemented("CZuDTDCharStr::CreateDV"); }
CZuDV* CZuDTDCharStr::NewFieldDV(CZuBitString*, int32_t, DWORD, CZuDV*, int32_t) const
{
    ZuDTNotImplemented("CZuDTDCharStr::NewFieldDV");
}
