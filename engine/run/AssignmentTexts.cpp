// Display texts of assignments between variables and PDU fields.
#include "datatypes/model/DTD.h"
#include "datatypes/paths/ValRef.h"
#include "engine/records/UserVariables.h"
#include "platform/Exceptions.h"
#include "stack/send/SendPDUTree.h"

CString CZuEngineRecords::CUDVarAss::GetFieldText(const CZuDV* field) const
{
    CZuValPath path = m_path;
    if (field) {
        path = CZuValPath();
        CZuDVRef(field, 1).GetAbsPath(path);
    }
    CString pathText;
    path.ToStr(pathText, TRUE);
    const CString text = m_pduType.GetName() + FormatSameTypeSuffix(m_nSameTypeIdx) + pathText;
    if (m_strFormula.IsEmpty()) return text;
    CString shown = m_strFormula;
    shown.Replace("Packet_field", text.GetString());
    return shown;
}

CString CZuEngineRecords::CUDVarAss::GetText(int32_t kind, const CZuDV* field) const
{
    switch (kind) {
    case 0: return ZuFormat("%s := %s", GetFieldText(field).GetString(), m_strVarName.GetString());
    case 1: return ZuFormat("%s := %s", m_strVarName.GetString(), GetFieldText(field).GetString());
    case 2: return ZuFormat("%s == %s", m_strVarName.GetString(), GetFieldText(field).GetString());
    default: return CString();
    }
}

CString CZuEngineRecords::CUDVar::GetTypeText(BOOL withDefinition) const
{
    if (m_pDTD) return m_pDTD->GetKindName();
    const CZuDTD* pduType = m_likeType.GetDTD();
    if (!pduType) return CString();
    const CZuDTD* fieldType = pduType;
    try {
        if (m_likePath.GetSize()) fieldType = pduType->GetSubDTDByPath(m_likePath, 0);
    } catch (const CException&) {
        fieldType = nullptr;
    }
    if (!fieldType) return CString();
    CString text = m_likeType.GetName();
    if (m_likePath.GetSize()) text += "." + m_likePath.ToStr();
    if (withDefinition) text += " ::= " + fieldType->GetKindName();
    return text;
}
