// The sections and values of the per-user profile that the shell reads and writes, with their
// defaults: the detail level and the PDU wizard's options kept at exit, the text histories of 16
// entries, the network values of the adapter list.
#pragma once

#include "app/core/Profile.h"
#include "foundation/containers/ArrayEx.h"

// Section names as the code writes them ("\" between levels).
namespace ZuProfileSection {
constexpr const char* RecentFiles = "Recent File List";
constexpr const char* Settings = "Settings";
constexpr const char* Miscellaneous = "GUI State\\Miscellaneous";
constexpr const char* PDUWizard = "GUI State\\PDU Wizard";
constexpr const char* SearchHistory = "GUI State\\Search History";
constexpr const char* FindHistory = "GUI State\\Search History\\Find";
constexpr const char* ReplaceHistory = "GUI State\\Search History\\Replace";
constexpr const char* FolderHistory = "GUI State\\Search History\\Folder";
constexpr const char* InstanceFilterHistory = "GUI State\\Instance Filter History";
constexpr const char* MainFrame = "GUI State\\Main Frame";
constexpr const char* Docking = "GUI State\\Docking\\Docking";
constexpr const char* Network = "Network";
} // namespace ZuProfileSection

// "GUI State\Miscellaneous"/"Verbosity" (default 2); a level outside -1 to 8, or 4, reads as 2.
int32_t ZuReadStoredVerbosity();

// The PDU wizard's shared options.
struct CZuPDUWizardProfile
{
    int32_t addressDec = 0;
    BOOL highlightChildren = FALSE;
    BOOL toolTips = TRUE;
    void Read();
};

// What exit writes, in its order: "Verbosity", then "AddressDec", "HighlightChildren", "ToolTips".
void ZuWriteExitProfile(int32_t verbosity, const CZuPDUWizardProfile& wizard);

// A history of at most 16 texts under values "0" to "15": loading takes every non-empty value in
// order; saving writes the first 16 non-empty items under their indexes and clears the values a
// longer history left above them, so that a shortened history does not grow back.
constexpr int32_t kZuHistorySize = 16;
void ZuLoadHistory(const CString& section, CArrayEx<CString>& items);
void ZuSaveHistory(const CString& section, const CArrayEx<CString>& items);
// The recent-file list at exit: "File1" onward under "Recent File List", the same way (an empty
// list writes nothing unless an earlier list left values).
constexpr int32_t kZuRecentFileCount = 16;
void ZuSaveRecentFileList(const CArrayEx<CString>& files);

// "Network": "ShowDeviceNameInIPSetup" (flag, default 1) and "WinPCAPBufSize" (default -1).
struct CZuNetworkProfile
{
    BOOL showDeviceNameInIPSetup = TRUE;
    int32_t captureBufferSize = -1;
    void Read();
};
