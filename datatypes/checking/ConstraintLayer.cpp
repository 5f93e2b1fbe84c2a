// The constraint layer's installation.
#include "datatypes/checking/ConstraintLayer.h"

#include "datatypes/checking/AnyTypes.h"
#include "datatypes/checking/ConstraintChecking.h"
#include "datatypes/checking/ConstraintDescription.h"
#include "datatypes/definition/TableColumns.h"
#include "datatypes/values/ValueHashing.h"

void ZuInstallConstraintLayer()
{
    ZuInstallConstraintChecking();
    ZuInstallConstraintDescription();
    ZuInstallValueHashing();
    ZuInstallTableColumns();
    ZuInstallAnyTypes();
}
