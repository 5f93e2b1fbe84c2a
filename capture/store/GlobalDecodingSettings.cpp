#include "capture/store/GlobalDecodingSettings.h"

CGlobalDecodingSettings& ZuGetGlobalDecodingSettings()
{
    static CGlobalDecodingSettings settings;
    return settings;
}

CGlobalDecodingSettingsSwap::CGlobalDecodingSettingsSwap(const CGlobalDecodingSettings& trace)
    : m_saved(ZuGetGlobalDecodingSettings())
{
    ZuGetGlobalDecodingSettings() = trace;
}

CGlobalDecodingSettingsSwap::~CGlobalDecodingSettingsSwap()
{
    ZuGetGlobalDecodingSettings() = std::move(m_saved);
}
