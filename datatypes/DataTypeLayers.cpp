#include "datatypes/DataTypeLayers.h"

#include "datatypes/checking/ConstraintLayer.h"
#include "datatypes/encoding/EncodingLayer.h"
#include "datatypes/script/ScriptAccessors.h"
#include "datatypes/text/ValueText.h"
#include "datatypes/values/ValueBounds.h"

void ZuInstallDataTypeLayers()
{
    // Order matters where a later layer refines an earlier one (script access wraps the text
    // layer's conversion from VARIANTs).
    ZuInstallEncodingLayer();
    ZuInstallValueTextLayer();
    ZuInstallConstraintLayer();
    ZuInstallSampleLayer();
    ZuInstallDataTypeScriptLayer();
}
