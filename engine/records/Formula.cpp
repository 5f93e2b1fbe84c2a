#include "engine/records/Formula.h"

namespace {
CFormula::CFactory& Factory()
{
    static CFormula::CFactory factory = nullptr;
    return factory;
}
CFormula::COptionsFactory& OptionsFactory()
{
    static CFormula::COptionsFactory factory = nullptr;
    return factory;
}
} // namespace

CFormula::Value::Value(const Value& src)
    : type(src.type), whole(src.whole), fraction(src.fraction), text(src.text),
      next(src.next ? std::make_unique<Value>(*src.next) : nullptr)
{
}

CFormula::Value& CFormula::Value::operator=(const Value& src)
{
    if (this != &src) {
        type = src.type;
        whole = src.whole;
        fraction = src.fraction;
        text = src.text;
        next = src.next ? std::make_unique<Value>(*src.next) : nullptr;
    }
    return *this;
}

void CFormula::Value::SetEmpty()
{
    type = Empty;
    whole = 0;
    fraction = 0;
    text.Empty();
    next.reset();
}

void CFormula::Value::SetNumber(int64_t number)
{
    type = Number;
    whole = number;
    fraction = 0;
    text.Empty();
}

void CFormula::Value::SetString(CString str)
{
    type = String;
    whole = 0;
    fraction = 0;
    text = std::move(str);
}

void CFormula::SetOptionsFactory(COptionsFactory factory)
{
    OptionsFactory() = factory;
}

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

bool CFormula::Parse(const char* text, CString* error, DWORD options)
{
    m_strText = text ? text : "";
    m_pCompiled.reset();
    if (COptionsFactory withOptions = OptionsFactory()) {
        m_pCompiled = withOptions(m_strText.GetString(), error, options);
        return m_pCompiled != nullptr;
    }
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
