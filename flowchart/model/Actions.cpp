#include "flowchart/model/Actions.h"

#include <unordered_map>

namespace {

// Pairs every value of a value tree with the value at the same place of a tree of the same shape.
void PairValues(const CZuDV* src, const CZuDV* dst, std::unordered_map<const CZuDV*, const CZuDV*>& out)
{
    if (!src || !dst) return;
    out.emplace(src, dst);
    const int32_t n = std::min(src->GetSubValCount(), dst->GetSubValCount());
    for (int32_t i = 0; i < n; ++i)
        PairValues(src->GetSubValAt(i), dst->GetSubValAt(i), out);
}

void PairNodes(const CZuPDUNode& src, const CZuPDUNode& dst, std::unordered_map<const CZuDV*, const CZuDV*>& out)
{
    PairValues(src.GetValue(), dst.GetValue(), out);
    const int64_t n = std::min(src.GetChildCount(), dst.GetChildCount());
    for (int64_t i = 0; i < n; ++i)
        if (src.GetChild(i) && dst.GetChild(i)) PairNodes(*src.GetChild(i), *dst.GetChild(i), out);
}

} // namespace

IMPLEMENT_DYNAMIC(CZuMSAction, CObject)
IMPLEMENT_SERIAL(CZuMSActionSend, CZuMSAction, 1)
IMPLEMENT_SERIAL(CZuMSActionReceive, CZuMSAction, 1)
IMPLEMENT_SERIAL(CZuMSActionSleep, CZuMSAction, 1)
IMPLEMENT_SERIAL(CZuMSActionOperations, CZuMSAction, 1)
IMPLEMENT_SERIAL(CZuMSActionProcess, CZuMSAction, 1)
IMPLEMENT_SERIAL(CZuMS, CObject, 1)

void CZuMSAction::AssignBase(const CZuMSAction& src)
{
    if (this == &src) return;
    m_Value = src.m_Value;
    m_Texts = src.m_Texts;
    m_State = src.m_State;
    m_Number = src.m_Number;
    m_Aux1 = src.m_Aux1;
    m_Aux2 = src.m_Aux2;
    m_Tag = src.m_Tag;
    m_IntList = src.m_IntList;
    m_Vars.RemoveAll();
    for (int32_t i = 0; i < src.m_Vars.GetCount(); ++i)
        m_Vars.Add(src.m_Vars.GetAt(i));
}

CZuMSActionOperations& CZuMSActionOperations::operator=(const CZuMSActionOperations& src)
{
    if (this == &src) return *this;
    AssignBase(src);
    m_Ops = src.m_Ops;
    return *this;
}

CZuMSActionProcess& CZuMSActionProcess::operator=(const CZuMSActionProcess& src)
{
    if (this == &src) return *this;
    AssignBase(src);
    m_Ops = src.m_Ops;
    m_Delay = src.m_Delay;
    m_Period = src.m_Period;
    m_Count = src.m_Count;
    return *this;
}

CZuMSActionReceive::CZuMSActionReceive(const CZuMSActionReceive& src)
    : CZuMSAction(src), m_ExpectedTypes(src.m_ExpectedTypes), m_Timeout(src.m_Timeout), m_AuxText(src.m_AuxText),
      m_AdditionalPCOs(src.m_AdditionalPCOs), m_AuxTexts(src.m_AuxTexts), m_SpecialCases(src.m_SpecialCases),
      m_Assignments(src.m_Assignments), m_InstanceKey(src.m_InstanceKey), m_ReceivedTree(src.m_ReceivedTree)
{
}

CZuMSActionReceive& CZuMSActionReceive::operator=(const CZuMSActionReceive& src)
{
    if (this == &src) return *this;
    AssignBase(src);
    m_ExpectedTypes = src.m_ExpectedTypes;
    m_Timeout = src.m_Timeout;
    m_AuxText = src.m_AuxText;
    m_AdditionalPCOs = src.m_AdditionalPCOs;
    m_AuxTexts = src.m_AuxTexts;
    m_SpecialCases = src.m_SpecialCases;
    m_Assignments = src.m_Assignments;
    m_InstanceKey = src.m_InstanceKey;
    m_ReceivedTree = src.m_ReceivedTree;
    return *this;
}

CZuMSActionSend::CZuMSActionSend(const CZuMSActionSend& src)
    : CZuMSAction(src), m_PDUTree(src.m_PDUTree), m_Assignments(src.m_Assignments)
{
}

CZuMSActionSend& CZuMSActionSend::operator=(const CZuMSActionSend& src)
{
    if (this == &src) return *this;
    AssignBase(src);
    m_PDUTree = src.m_PDUTree;
    // The texts are keyed by values of the source's tree: each entry moves to the value at the
    // same place of this action's own copy; an entry whose key is not in the source's tree goes.
    std::unordered_map<const CZuDV*, const CZuDV*> places;
    PairNodes(src.m_PDUTree, m_PDUTree, places);
    std::vector<std::pair<const CZuDV*, CString>> texts;
    texts.reserve(src.m_ValueMap.size());
    for (const auto& [key, text] : src.m_ValueMap)
        if (auto it = places.find(key); it != places.end()) texts.emplace_back(it->second, text);
    m_ValueMap = std::move(texts);
    m_Assignments = src.m_Assignments;
    return *this;
}
