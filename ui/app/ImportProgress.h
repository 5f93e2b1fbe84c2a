// The capture import's progress window in the workbench: the one wait dialog with its Cancel
// button and the elapsed and estimated time line.
#pragma once

#include "capture/store/TraceCreator.h"

class CZuImportProgressWindow : public IZuImportProgress
{
public:
    ~CZuImportProgressWindow() override { Close(); }
    // Opens the wait dialog (nothing when one is shown already: the import then runs without).
    void Show(const CString& text, int range, const CString& format) override;
    void Step(int position) override;
    bool Canceled() override;
    void Close() override;
    bool IsShown() const { return m_bShown; }

private:
    bool m_bShown = false;
    int m_nRange = 0;
};
