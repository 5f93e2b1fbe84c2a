// Turns a switch of the process on or off for a scope and puts the setting back at its end: the
// switch is read by Get and set by Set.
#pragma once

template <bool (*Get)(), void (*Set)(bool)> class CSettingSwitch
{
public:
    explicit CSettingSwitch(bool on) : m_bWas(Get()) { Set(on); }
    ~CSettingSwitch() { Set(m_bWas); }
    CSettingSwitch(const CSettingSwitch&) = delete;
    CSettingSwitch& operator=(const CSettingSwitch&) = delete;

private:
    bool m_bWas;
};
