#include "engine/records/Formula.h"

#include <cmath>
#include <cstdint>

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
}

void CFormula::Value::SetNumber(int64_t number)
{
    type = Number;
    whole = number;
    fraction = 0;
    text.Empty();
}

void CFormula::Value::SetReal(double number)
{
    type = Number;
    text.Empty();
    if (std::isnan(number) || number < -9223372036854775808.0) {
        whole = INT64_MIN;
        fraction = 0;
        return;
    }
    if (number >= 9223372036854775808.0) {
        whole = INT64_MAX;
        fraction = 0;
        return;
    }
    int64_t w = static_cast<int64_t>(std::trunc(number + 1e-9));
    if (number < 0 && static_cast<double>(w) > number + 1e-9) --w;
    whole = w;
    const double f = number - static_cast<double>(w);
    fraction = f < 0 ? 0 : (f >= 1 ? 0 : f);
}

void CFormula::Value::SetString(const CString& str)
{
    type = String;
    whole = 0;
    fraction = 0;
    text = str;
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
