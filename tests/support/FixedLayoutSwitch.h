// Turns the fixed-layout records of the process on or off for a scope and puts the setting back
// at its end.
#pragma once

#include "datatypes/encoding/FixedLayout.h"

class CFixedLayoutSwitch
{
public:
    explicit CFixedLayoutSwitch(bool on) : m_bWas(ZuAreFixedLayoutRecordsOn()) { ZuSetFixedLayoutRecords(on); }
    ~CFixedLayoutSwitch() { ZuSetFixedLayoutRecords(m_bWas); }
    CFixedLayoutSwitch(const CFixedLayoutSwitch&) = delete;
    CFixedLayoutSwitch& operator=(const CFixedLayoutSwitch&) = delete;

private:
    bool m_bWas;
};
