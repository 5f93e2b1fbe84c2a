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

void CZuMSAction::AssignBase(const CZuMSAction& src)
{
    if (this == &src) return;
    m_streak.m_nValue = src.m_streak.m_nValue;
    m_streak.m_strings = src.m_streak.m_strings;
    for (int i = 0; i < 5; ++i)
        m_dwSettings[i] = src.m_dwSettings[i];
    m_ints = src.m_ints;
    m_vars.RemoveAll();
    for (int32_t i = 0; i < src.m_vars.GetCount(); ++i)
        m_vars.Add(src.m_vars.GetAt(i));
}

CZuMSActionOperations& CZuMSActionOperations::operator=(const CZuMSActionOperations& src)
{
    if (this == &src) return *this;
    AssignBase(src);
    m_ops = src.m_ops;
    return *this;
}

CZuMSActionProcess& CZuMSActionProcess::operator=(const CZuMSActionProcess& src)
{
    if (this == &src) return *this;
    AssignBase(src);
    m_ops = src.m_ops;
    m_strDelay = src.m_strDelay;
    m_strPeriod = src.m_strPeriod;
    m_strRepeat = src.m_strRepeat;
    return *this;
}

CZuMSActionReceive::CZuMSActionReceive(const CZuMSActionReceive& src)
    : CZuMSAction(src), m_types(src.m_types), m_nValue(src.m_nValue), m_strText(src.m_strText), m_pcos(src.m_pcos),
      m_strings(src.m_strings), m_asses1(src.m_asses1), m_asses2(src.m_asses2), m_tree(src.m_tree)
{
}

CZuMSActionReceive& CZuMSActionReceive::operator=(const CZuMSActionReceive& src)
{
    if (this == &src) return *this;
    AssignBase(src);
    m_types = src.m_types;
    m_nValue = src.m_nValue;
    m_strText = src.m_strText;
    m_pcos = src.m_pcos;
    m_strings = src.m_strings;
    m_asses1 = src.m_asses1;
    m_asses2 = src.m_asses2;
    m_tree = src.m_tree;
    return *this;
}

CZuMSActionSend::CZuMSActionSend(const CZuMSActionSend& src)
    : CZuMSAction(src), m_tree(src.m_tree), m_asses(src.m_asses)
{
}

CZuMSActionSend& CZuMSActionSend::operator=(const CZuMSActionSend& src)
{
    if (this == &src) return *this;
    AssignBase(src);
    m_tree = src.m_tree;
    // The texts are keyed by values of the source's tree: each entry moves to the value at the
    // same place of this action's own copy; an entry whose key is not in the source's tree goes.
    std::unordered_map<const CZuDV*, const CZuDV*> places;
    PairNodes(src.m_tree, m_tree, places);
    std::vector<std::pair<const CZuDV*, CString>> texts;
    texts.reserve(src.m_valueTexts.size());
    for (const auto& [key, text] : src.m_valueTexts)
        if (auto it = places.find(key); it != places.end()) texts.emplace_back(it->second, text);
    m_valueTexts = std::move(texts);
    m_asses = src.m_asses;
    return *this;
}
