// The "'Delay' settings" dialog: how long the script waits at a Delay block, and the block's
// optional name; the period and repeat marks of the block stay as they are.
#pragma once

#include "ui/step_editors/MsgSeqActionEditor.h"

#include <functional>

class CZuMSActionProcess;

class CZuMsgSeqDelay : public CZuMsgSeqActionEditor
{
public:
    CZuMsgSeqDelay();

    std::unique_ptr<CZuMSAction> CloneAction(const CZuMSAction& action) override;
    BOOL OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    CString GetToolTipText(UINT nID) override;

    CString m_strName;
    static void SetOpenedObserver(std::function<void(CZuMsgSeqDelay&)> observer);
    CZuMSActionProcess* Work() const { return dynamic_cast<CZuMSActionProcess*>(m_pWork.get()); }

private:
    void OnFormula();
};
