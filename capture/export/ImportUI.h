// What the capture import shows: the "Decoding Settings" sheet, the export options dialog, the
// progress window, message boxes and the wait cursor. The user interface fills it with its
// windows; tests answer it from a script.
#pragma once

#include "capture/store/TraceCreator.h"
#include "platform/String.h"

class CLog2VRKExportDlg;

// A progress window that shows nothing and is never cancelled: imports without a display.
class CZuSilentImportProgress : public IZuImportProgress
{
public:
    void Show(const CString&, int, const CString&) override {}
    void Step(int) override {}
    bool Canceled() override { return false; }
    void Close() override {}
};

class IZuCaptureImportUI
{
public:
    virtual ~IZuCaptureImportUI() = default;
    // A message box (the framework's flags); the answer (IDOK, IDYES, ...).
    virtual int MessageBox(const CString& text, UINT flags) = 0;
    // The "Decoding Settings" sheet over the import settings; true when it ended with OK.
    virtual bool EditDecodingSettings(CCaptureImportSettings& settings) = 0;
    // The export options dialog run modally (OnInitDialog first); true on OK.
    virtual bool RunExportDialog(CLog2VRKExportDlg& dialog) = 0;
    // The progress window of the passes.
    virtual IZuImportProgress& GetProgress() = 0;
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
    // The status bar's text.
    virtual void SetStatusText(const CString&) {}
};
