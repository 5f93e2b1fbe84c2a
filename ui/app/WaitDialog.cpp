#include "ui/app/WaitDialog.h"

#include "ui/widgets/controls/MessageBox.h"
#include "ui/widgets/controls/ProgressDlg.h"

namespace {
bool g_shown = false;
} // namespace

bool ZuShowWaitDialog(const CString& text, int32_t range, bool cancel, const char* timeFormat)
{
    if (g_shown) return false;
    g_shown = BeginProgress(text, range, timeFormat, cancel ? TRUE : FALSE, 0) != FALSE;
    return g_shown;
}

bool ZuUpdateWaitDialog(uint64_t done, int64_t total, int scale)
{
    if (!g_shown) return true;
    UpdateProgress(done, total, scale);
    return !IsProgressCancelled();
}

bool ZuIsWaitDialogCancelled()
{
    return g_shown && IsProgressCancelled();
}

void ZuCloseWaitDialog()
{
    if (!g_shown) return;
    g_shown = false;
    EndProgress();
}

bool ZuIsWaitDialogShown()
{
    return g_shown;
}

void ZuInstallShellMessages()
{
    ZuInstallAppMessageBox(true);
}
