#include "app/core/RunState.h"

int32_t CZuRunState::GetRunState() const
{
    CZuRunStateLock lock(m_csRun);
    return m_nRunState;
}

void CZuRunState::SetRunState(int32_t state)
{
    CZuRunStateLock lock(m_csRun);
    m_nRunState = state;
}

BOOL CZuRunState::GetStepFlag() const
{
    CZuRunStateLock lock(m_csRun);
    return m_bStep;
}

void CZuRunState::SetStepFlag(BOOL step)
{
    CZuRunStateLock lock(m_csRun);
    m_bStep = step;
}
