#include "ui/step_editors/model/WZControl.h"

#include "datatypes/model/DTD.h"
#include "datatypes/model/DV.h"
#include "datatypes/paths/ValRef.h"
#include "stack/pdutypes/PDUDefaults.h"

CString CZuWZControlVar::SuggestName(const CZuTIDObject&, const char*, CZuProvider*)
{
    return CString("x");
}

int32_t CZuWZControlVar::CheckName(const char*, CZuProvider*, CString&)
{
    return 1;
}

std::unique_ptr<CZuDV> CZuWZControlVar::CreateValue(const CZuDTD* type, const CZuDV*)
{
    return type ? type->CreateDV(16, nullptr, -1) : nullptr;
}

CString CZuWZControlLastUsed::SuggestName(const CZuTIDObject&, const char*, CZuProvider*)
{
    return CString();
}

int32_t CZuWZControlLastUsed::CheckName(const char*, CZuProvider*, CString&)
{
    return 1;
}

std::unique_ptr<CZuDV> CZuWZControlLastUsed::CreateValue(const CZuDTD* type, const CZuDV* current)
{
    if (!type) return nullptr;
    CZuPDUDefaults* defaults = ZuGetPDUDefaults();
    if (!defaults) return type->CreateDV(16, nullptr, -1);
    if (current) defaults->SetValue(current->GetDTD(), current);
    CZuDV* fresh = defaults->GetFreshValue(type, 16);
    return std::unique_ptr<CZuDV>(fresh);
}

CString CZuWZControlAss::SuggestName(const CZuTIDObject&, const char*, CZuProvider*)
{
    return CString();
}

int32_t CZuWZControlAss::CheckName(const char*, CZuProvider*, CString&)
{
    return 1;
}

namespace {

// The first PDU of the tree, in pre-order, whose value is of the type.
const CZuDV* FindPDUOfType(const CZuPDUNode* node, const CZuDTD* type)
{
    if (!node) return nullptr;
    const CZuDV* value = node->GetValue();
    if (value && value->GetDTD() == type) return value;
    for (int64_t i = 0; i < node->GetChildCount(); ++i)
        if (const CZuDV* found = FindPDUOfType(node->GetChild(i), type)) return found;
    return nullptr;
}

} // namespace

std::unique_ptr<CZuDV> CZuWZControlAss::CreateValue(const CZuDTD* type, const CZuDV* /*current*/)
{
    if (!type) return nullptr;
    std::unique_ptr<CZuDV> answer;
    if (!m_pTree) {
        answer = type->CreateDV(16, nullptr, -1);
    } else if (const CZuDV* pdu = FindPDUOfType(m_pTree, type)) {
        answer = pdu->Clone(16, 0);
    }
    // Without a value the wizard keeps its own, and the record keeps the PDU type it names.
    if (!answer || !m_pAss) return answer;
    if (m_pAss->m_pduType.GetDTD()) {
        m_pAss->m_pduType = CZuGnrlzdPDUType(type);
    } else if (m_pAss->m_pduType.IsWholePCO()) {
        if (const CZuPCO* pco = CZuGnrlzdPDUType(type).GetPCO()) m_pAss->m_pduType = CZuGnrlzdPDUType(pco);
    }
    m_pAss->m_nSameTypeIdx = -1;
    CZuDVRef(answer.get(), 0).FindByPath(m_pAss->GetConcretePath());
    return answer;
}

bool ZuWZSwitchType(IWZControl& control, const CZuDTD* type, std::unique_ptr<CZuDV>& value)
{
    std::unique_ptr<CZuDV> fresh = control.CreateValue(type, value.get());
    if (!fresh) return false;
    value = std::move(fresh);
    return true;
}
