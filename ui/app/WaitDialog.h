// The one wait dialog of the workbench, over the widget library's progress window: shown with a
// text, brought up to date with a count, asked whether the user cancelled, closed. Messages of the
// program go through the widget library's message box once ZuInstallShellMessages has run.
#pragma once

#include "platform/String.h"

// Shows the wait dialog with its text; range is the count that is all (0: no bar), cancel whether
// it offers Cancel, timeFormat the elapsed and estimated time line ("Elapsed: %s.   Estimated:
// %s."; none when null). False when it is shown already.
bool ZuShowWaitDialog(const CString& text, int32_t range, bool cancel, const char* timeFormat = nullptr);
// Brings the bar up to done of total (a total below 1: the range given at show time), scaled to
// the percentage scale (100: the whole range); false when the user cancelled meanwhile.
bool ZuUpdateWaitDialog(uint64_t done, int64_t total, int scale = 100);
// True when the dialog is shown and the user asked to cancel.
bool ZuIsWaitDialogCancelled();
void ZuCloseWaitDialog();
bool ZuIsWaitDialogShown();

// The platform's message function becomes the workbench's message box.
void ZuInstallShellMessages();
