#include "engine/records/Formula.h"

namespace {
CFormula::CFactory& Factory()
{
    static CFormula::CFactory factory = nullptr;
    return factory;
}
} // namespace

void CFormula::SetFactory(CFactory factory)
{
    Factory() = factory;
}
CFormula::CFactory CFormula::GetFactory()
{
    return Factory();
}

CFormula::CFormula(const CFormula& src)
    : m_strText(src.m_strText), m_pCompiled(src.m_pCompiled ? src.m_pCompiled->Clone() : nullptr)
{
}

CFormula& CFormula::operator=(const CFormula& src)
{
    if (this != &src) {
        m_strText = src.m_strText;
        m_pCompiled = src.m_pCompiled ? src.m_pCompiled->Clone() : nullptr;
    }
    return *this;
}

bool CFormula::Parse(const char* text, CString* error)
{
    m_strText = text ? text : "";
    m_pCompiled.reset();
    CFactory factory = Factory();
    if (!factory) {
        if (error) *error = "formulas are not available";
        return false;
    }
    m_pCompiled = factory(m_strText.GetString(), error);
    return m_pCompiled != nullptr;
}

void CFormula::Clear()
{
    m_strText = CString();
    m_pCompiled.reset();
}
