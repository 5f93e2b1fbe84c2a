#include "flowchart/model/Actions.h"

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
    m_valueTexts.clear();
    m_asses = src.m_asses;
    return *this;
}
