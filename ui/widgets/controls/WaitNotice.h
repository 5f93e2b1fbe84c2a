// A notice for a lengthy step: while it lives the wait cursor shows and the main frame's status
// bar shows the text (painted at once, since the step keeps the thread busy); at its end the idle
// prompt "Ready" returns and the wait cursor ends. An empty text shows nothing.
#pragma once

#include "platform/String.h"

class wxFrame;

class CZuWaitNotice
{
public:
    explicit CZuWaitNotice(const CString& text, wxFrame* frame = nullptr);
    ~CZuWaitNotice();
    CZuWaitNotice(const CZuWaitNotice&) = delete;
    CZuWaitNotice& operator=(const CZuWaitNotice&) = delete;

private:
    wxFrame* m_pFrame = nullptr;
    bool m_bShown = false;
};

// The idle prompt of the status bar's message pane.
constexpr const char* kZuIdlePrompt = "Ready";
