// The shared constant objects of the data-type system are built before the program's main code
// runs (each accessor builds its object once, on first use, and it lives until exit).
#include "datatypes/model/DVKinds.h"

void ZuInitSharedDataTypes()
{
    CZuDCFalse::Default();
    CZuDCTrue::Default();
    CZuDTDAny::Default();
    CZuDTD::GetDefaultPlaceHolderShared();
    CZuDTDInteger::Default();
    CZuDTDReal::Default();
    CZuDTDBoolean::Default();
    CZuDTDBitStr::Default();
    CZuDTDOctetStr::Default();
    CZuDTDCharStr::Default();
    CZuDTDObjId::Default();
    CZuDTDEmpty::Default();
    CZuDTDFreeVariant::Default();
    CZuDTDArray::Default();
    CZuDVBoolean::SharedFalse();
    CZuDVBoolean::SharedTrue();
    CZuDVMembered::CPresenceIndicator::Get();
}

namespace {
const bool s_sharedAtStart = (ZuInitSharedDataTypes(), true);
} // namespace
