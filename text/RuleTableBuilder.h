// The common part of the grammar builders over a rule table: the table, its case rule and width,
// and the registration of rules under names that carry the table's document reference.
#pragma once

#include "text/TextGrammar.h"

class CZuRuleTableBuilder
{
public:
    explicit CZuRuleTableBuilder(CZuTextRuleTable& table) : m_table(table) {}

    CZuTextRuleTable& Table() { return m_table; }
    BOOL CaseSensitive() const { return m_table.m_nCaseSensitive ? TRUE : FALSE; }
    int32_t Width() const { return static_cast<int32_t>(m_table.m_nWidth); }

    // The identification of a rule, a member or a literal: the name kept as a static text.
    CZuIdentified Id(const char* name) const { return CZuIdentified(name, nullptr, nullptr, m_table.m_docRef); }
    template <class T> T* Add(const char* name, T* type)
    {
        m_table.AddRule(Id(name), type);
        return type;
    }

protected:
    CZuTextRuleTable& m_table;
};
