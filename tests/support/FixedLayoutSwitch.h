// Turns the fixed-layout records of the process on or off for a scope and puts the setting back
// at its end.
#pragma once

#include "datatypes/encoding/FixedLayout.h"
#include "tests/support/SettingSwitch.h"

using CFixedLayoutSwitch = CSettingSwitch<ZuAreFixedLayoutRecordsOn, ZuSetFixedLayoutRecords>;
