// The application's decoding settings record: a trace description (decoding settings, capture
// source and secrets) with the trace fields (times, counts, the time-zone offset in minutes, 1000
// when it has none of its own) that the decoders and the store read outside an import. An import
// puts its own trace's description in its place while it runs and gives the former one back when
// it ends, on every way out.
#pragma once

#include "capture/parser/MsgParser.h"
#include "capture/store/TraceStore.h"

struct CGlobalDecodingSettings
{
    CTraceDescription m_Description;
    CTraceStoreFields m_Fields;
};

CGlobalDecodingSettings& ZuGetGlobalDecodingSettings();

// While it lives the global record is the trace's; the one it replaced comes back at its end.
class CGlobalDecodingSettingsSwap
{
public:
    explicit CGlobalDecodingSettingsSwap(const CGlobalDecodingSettings& trace);
    ~CGlobalDecodingSettingsSwap();
    CGlobalDecodingSettingsSwap(const CGlobalDecodingSettingsSwap&) = delete;
    CGlobalDecodingSettingsSwap& operator=(const CGlobalDecodingSettingsSwap&) = delete;

private:
    CGlobalDecodingSettings m_saved;
};
