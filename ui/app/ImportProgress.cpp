#include "ui/app/ImportProgress.h"

#include "ui/app/WaitDialog.h"

void CZuImportProgressWindow::Show(const CString& text, int range, const CString& format)
{
    m_nRange = range;
    m_bShown = ZuShowWaitDialog(text, range, true, format.IsEmpty() ? nullptr : format.GetString());
}

void CZuImportProgressWindow::Step(int position)
{
    // Each step lets the dialog repaint and hear its Cancel button.
    if (m_bShown) ZuUpdateWaitDialog(static_cast<uint64_t>(position < 0 ? 0 : position), m_nRange);
}

bool CZuImportProgressWindow::Canceled()
{
    return m_bShown && ZuIsWaitDialogCancelled();
}

void CZuImportProgressWindow::Close()
{
    if (!m_bShown) return;
    m_bShown = false;
    ZuCloseWaitDialog();
}
