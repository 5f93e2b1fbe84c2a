// The one progress window of the process, "Please Wait": long operations on the user-interface
// thread drive it through free functions. Each update lets the application dispatch what is
// pending, so the window repaints and its Cancel button (or Esc) can ask the operation to stop;
// Enter, Esc and Cancel never close it.
#pragma once

#include "platform/String.h"
#include "ui/widgets/dialogs/DialogEx2.h"
#include "ui/widgets/model/ProgressRules.h"

#include <wx/gauge.h>

constexpr UINT IDD_PROGRESS = 293;

// The bar: setting a position shows it at once.
class CProgressCtrlEx : public wxGauge
{
public:
    using wxGauge::wxGauge;
    CProgressCtrlEx() = default;
    // Nothing happens when p is the position set last.
    void SetPos(int p);
    int m_nLastPos = -1;
};

class CProgressDlg : public CDialogEx2
{
public:
    CProgressDlg();
    ~CProgressDlg() override;

    BOOL OnInitDialog() override;
    bool Destroy() override;
    void OnOK() {}
    // Asks the operation to stop; the window stays.
    void OnCancel();

    bool HasWindow() const { return m_bWindow; }
    CString GetMessageText() const;
    CString GetPercentText() const;
    CString GetTimeText() const;
    CProgressCtrlEx* GetBar() const { return m_pBar; }

    CProgressEstimator m_estimator;
    DWORD m_dwLastUpdate = 0;
    bool m_bPumped = false; // an update has pumped since BeginProgress
    int m_nLastPos = 0;
    CString m_strTimeFormat;
    int m_nStep = 10;
    bool m_bOwnerDisabled = false;
    wxWindow* m_pOwner = nullptr;
    bool m_bWindow = false;
    // The range and the cancel request outlive the window: a progress begun with a negative
    // range keeps both.
    static int s_nRange;
    static bool s_bCancelRequested;

private:
    CProgressCtrlEx* m_pBar = nullptr;
};

BOOL BeginProgress(const char* message, int range, const char* timeFormat, BOOL cancelable, UINT iconId);
BOOL UpdateProgress(uint64_t done, int64_t total, int scale);
bool IsProgressCancelled();
void EndProgress();
void SetProgressMessage(const char* message);
void EnableProgressCancel(BOOL enable);
bool IsProgressCancelEnabled();
