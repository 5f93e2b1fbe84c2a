#include "flowchart/model/MSChanges.h"

#include "stack/provider/ValueCopies.h"

namespace {

CZuDV* CopyOf(const CZuDV* value)
{
    return value ? ZuCloneDV(value, 16).release() : nullptr;
}

} // namespace

CZuMSChangePDU::CZuMSChangePDU(int32_t treeMode, const CZuDV* oldValue, const CZuDV* newValue, const CZuDV* anchor)
    : m_TreeMode(treeMode)
{
    m_Values.SetSize(3);
    m_Values[kOld] = CopyOf(oldValue);
    m_Values[kNew] = CopyOf(newValue);
    m_Values[kAnchor] = CopyOf(anchor);
}

void CZuMSChangePDU::SetNewValue(const CZuDV* value)
{
    CZuDV* copy = CopyOf(value);
    delete m_Values[kNew];
    m_Values[kNew] = copy;
}
