// The capture import's first half: the capture opened, the decoding settings confirmed and the
// whole capture loaded into a new trace object.
#include "capture/export/ImportUI.h"
#include "capture/file/CaptureFile.h"
#include "capture/store/TraceCreator.h"
#include "decoding_settings/file/DecodingSettingsFile.h"
#include "platform/MessageBoxStyles.h"

namespace {

// Link types the import takes without asking for decoding settings: 802.11, radiotap, the
// Bluetooth and the 802.3br captures.
bool NeedsNoSettings(int32_t linkType)
{
    return linkType == 105 || linkType == 127 || linkType == 201 || linkType == 272;
}

} // namespace

CString CCaptureFile::ImportToTrace(const char* path, std::unique_ptr<CTraceCreator>& trace, IZuCaptureImportUI& ui,
                                    const CPr_IPFamily* family)
{
    trace.reset();
    CString error = Open(path);
    if (!error.IsEmpty()) return error;

    auto settings = std::make_unique<CCaptureImportSettings>();
    const std::vector<int32_t> linkTypes = GetLinkTypes();
    for (int32_t type : linkTypes) {
        const int32_t code = ZuCaptureLinkCode(type);
        if (code >= 0 && code != 16)
            settings->m_SupportedLinkPresent = 1;
        else
            settings->m_OtherLinkPresent = 1;
    }
    if (!settings->m_SupportedLinkPresent && !settings->m_OtherLinkPresent) settings->m_SupportedLinkPresent = 1;
    if (const pcapng_file_info* info = GetPcapngInfo()) settings->TakeSecrets(*info);

    // Captured frames are matched against the shared filter entry only.
    CDecodingSettings& decoding = settings->m_Decoding;
    for (int i = 0; i < kZuLinkTableSize; ++i)
        decoding.m_LinkFilters.m_Filters[i].m_Enable = i == kZuSharedLink ? 3 : 0;
    // A missing file gives the defaults; it is written when the user confirms. A file that cannot
    // be read gives the defaults too, and the user is told why (the file is kept beside the one
    // the sheet's OK writes).
    CString loadError;
    if (!ZuLoadDecodingSettings(decoding, GetDecodingSettingsPath(), loadError))
        ui.MessageBox(ZuDecodingSettingsReadFailureText(loadError), MB_ICONERROR);

    bool ask = false;
    for (int32_t type : linkTypes)
        ask = ask || !NeedsNoSettings(type);
    if (ask) {
        if (!ui.EditDecodingSettings(*settings)) return CTraceCreator::kCanceled;
        CString saveError;
        if (!ZuSaveDecodingSettings(decoding, GetDecodingSettingsPath(), saveError))
            ui.MessageBox(ZuDecodingSettingsSaveFailureText(saveError), MB_ICONERROR);
    }

    CCaptureImportSettings& kept = *settings;
    trace = std::make_unique<CTraceCreator>(*this, kept, family);
    trace->KeepSettings(std::move(settings));
    return trace->LoadCapture("", &ui.GetProgress());
}
