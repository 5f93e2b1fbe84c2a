// Text forms of the bit, octet and character string kinds.
#include "datatypes/text/KindText.h"

bool ZuFormatStringKindVal(const CZuDV*, CString&, DWORD, int32_t*) { return false; }
int32_t ZuStringKindFromStr(CZuDV*, const char*) { return -1; }
bool ZuStringKindFromVariant(CZuDV*, const VARIANT&) { return false; }
int32_t ZuStringKindIsEqual(const CZuDV*, const CZuDV*, DWORD) { return -1; }
bool ZuStringKindValidate(const CZuDV*, DWORD) { return false; }
