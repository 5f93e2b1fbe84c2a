#include "ui/panes/model/ObjectBrowserItems.h"

#include "datatypes/model/DV.h"
#include "datatypes/text/ValueText.h"
#include "foundation/script/ScriptIds.h"

#include <cinttypes>

CString CItemDataIdentified::GetScriptName() const
{
    return ZuVBizeId(GetIdentified().GetIdText());
}

CString CItemDataNamedConst::GetScriptName() const
{
    return m_pRec->GetVal() ? ZuValToStr(m_pRec->GetVal(), ZU_DISP_NO_NAMES) : CString();
}

CString CItemDataNamedRange::GetScriptName() const
{
    CString s;
    if (m_pRec->kind & ZU_RANGE_MIN) s.Format("%" PRId64, m_pRec->min);
    return s;
}

CString CItemDataNamedRange::GetScriptCode() const
{
    CString s;
    if (m_pRec->kind & ZU_RANGE_MAX) s.Format("%" PRId64, m_pRec->max);
    return s;
}

CString CItemDataNamedBit::GetScriptCode() const
{
    CString s;
    s.Format("%u", static_cast<uint32_t>(m_pRec->nBit));
    return s;
}

CZuDTD* CItemDataRegVar::GetDTD() const
{
    return m_pVar->pVal ? m_pVar->pVal->GetDTD() : nullptr;
}

CString CItemDataElem::GetScriptCode() const
{
    CString path;
    if (auto* parent = dynamic_cast<const CItemDataElem*>(m_pParent)) path = parent->GetScriptCode();
    return path + GetPathPart();
}
