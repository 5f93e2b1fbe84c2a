#include "app/core/ProfileLayout.h"

#include "app/core/CmdLineInfo.h"

int32_t ZuReadStoredVerbosity()
{
    CString unused;
    return ZuParseVerbosity(CString(), ZuProfileGetInt(ZuProfileSection::Miscellaneous, "Verbosity", 2), unused);
}

void CZuPDUWizardProfile::Read()
{
    addressDec = ZuProfileGetInt(ZuProfileSection::PDUWizard, "AddressDec", 0);
    highlightChildren = ZuProfileGetInt(ZuProfileSection::PDUWizard, "HighlightChildren", 0) ? TRUE : FALSE;
    toolTips = ZuProfileGetInt(ZuProfileSection::PDUWizard, "ToolTips", 1) ? TRUE : FALSE;
}

void ZuWriteExitProfile(int32_t verbosity, const CZuPDUWizardProfile& wizard)
{
    ZuProfileWriteInt(ZuProfileSection::Miscellaneous, "Verbosity", verbosity);
    ZuProfileWriteInt(ZuProfileSection::PDUWizard, "AddressDec", wizard.addressDec);
    ZuProfileWriteInt(ZuProfileSection::PDUWizard, "HighlightChildren", wizard.highlightChildren);
    ZuProfileWriteInt(ZuProfileSection::PDUWizard, "ToolTips", wizard.toolTips);
}

void ZuLoadHistory(const CString& section, CArrayEx<CString>& items)
{
    items.RemoveAll();
    for (int32_t i = 0; i < kZuHistorySize; ++i) {
        CString text;
        if (ZuProfileGetString(section, ZuFormat("%d", i), text) && !text.IsEmpty()) items.Add(text);
    }
}

namespace {
// Non-empty items under their names (first + index), then the values an earlier, longer list
// left above them cleared (loading skips empty values).
void SaveNumberedList(const CString& section, const char* format, int32_t first, int32_t size,
                      const CArrayEx<CString>& items)
{
    int32_t i = 0;
    for (; i < size && i < items.GetSize(); ++i)
        if (!items[i].IsEmpty()) ZuProfileWriteString(section, ZuFormat(format, first + i), items[i]);
    for (; i < size; ++i) {
        CString old;
        if (ZuProfileGetString(section, ZuFormat(format, first + i), old) && !old.IsEmpty())
            ZuProfileWriteString(section, ZuFormat(format, first + i), CString());
    }
}
} // namespace

void ZuSaveHistory(const CString& section, const CArrayEx<CString>& items)
{
    SaveNumberedList(section, "%d", 0, kZuHistorySize, items);
}

void ZuSaveRecentFileList(const CArrayEx<CString>& files)
{
    SaveNumberedList(ZuProfileSection::RecentFiles, "File%d", 1, kZuRecentFileCount, files);
}

void CZuNetworkProfile::Read()
{
    showDeviceNameInIPSetup = ZuProfileGetInt(ZuProfileSection::Network, "ShowDeviceNameInIPSetup", 1) ? TRUE : FALSE;
    captureBufferSize = ZuProfileGetInt(ZuProfileSection::Network, "WinPCAPBufSize", -1);
}
