// A stand-in for the formula language in engine tests: a formula is one identifier with an
// optional member path and an index, written
//   name(.member)*        the value itself (index code -1)
//   name(.member)*[n]     element n
//   Len(name(.member)*)   the length (index code -2)
//   Exists(name(.member)*) the presence test (index code -3)
// Anything else is a syntax error ("Syntax error at 'text'"). Evaluation calls the identifier
// callback once, with the slot that the formula keeps.
#pragma once

#include "engine/records/Formula.h"

#include <cctype>
#include <string>

namespace enginetest {

class CFakeFormula : public CFormula::CCompiled
{
public:
    std::unique_ptr<CCompiled> Clone() const override { return std::make_unique<CFakeFormula>(*this); }
    bool GetFieldRef(CString* name, CArrayEx<CString>* path, int32_t* index) const override
    {
        if (name) *name = m_name;
        if (path) *path = m_path;
        if (index) *index = m_index;
        return true;
    }
    CFormula::Value Evaluate(CFormula::CResolver resolver, void* context) const override
    {
        CFormula::Value v;
        resolver(v, m_name.GetString(), &m_slot, m_path, m_index, context, 0);
        return v;
    }

    // Reads the text; false when it is not of the forms above.
    bool Read(const std::string& text)
    {
        std::string body = text;
        for (auto [prefix, code] : {std::pair<const char*, int32_t>{"Len(", -2}, {"Exists(", -3}}) {
            const std::string p = prefix;
            if (body.rfind(p, 0) == 0) {
                if (body.size() < p.size() + 1 || body.back() != ')') return false;
                body = body.substr(p.size(), body.size() - p.size() - 1);
                m_index = code;
            }
        }
        if (const size_t open = body.find('['); open != std::string::npos) {
            if (m_index != -1 || body.back() != ']' || open + 2 > body.size() - 1) return false;
            const std::string digits = body.substr(open + 1, body.size() - open - 2);
            for (char c : digits)
                if (!std::isdigit(static_cast<unsigned char>(c))) return false;
            m_index = std::stoi(digits);
            body = body.substr(0, open);
        }
        size_t start = 0;
        for (;;) {
            const size_t dot = body.find('.', start);
            const std::string part = body.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            if (part.empty()) return false;
            for (char c : part)
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != ' ') return false;
            if (start == 0) {
                if (std::isdigit(static_cast<unsigned char>(part[0])) || part.find(' ') != std::string::npos)
                    return false;
                m_name = part.c_str();
            } else {
                m_path.Add(part.c_str());
            }
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
        return true;
    }

    static std::unique_ptr<CCompiled> Factory(const char* text, CString* error)
    {
        auto f = std::make_unique<CFakeFormula>();
        if (f->Read(text ? text : "")) return f;
        if (error) *error = CString("Syntax error at '") + text + "'";
        return nullptr;
    }
    // The option words of the parses made through the options factory.
    static DWORD& LastOptions()
    {
        static DWORD options = 0;
        return options;
    }
    static int& ParseCount()
    {
        static int count = 0;
        return count;
    }
    static std::unique_ptr<CCompiled> OptionsFactory(const char* text, CString* error, DWORD options)
    {
        LastOptions() = options;
        ++ParseCount();
        auto f = Factory(text, error);
        if (f && error) error->Empty();
        return f;
    }
    // Installs both factories.
    static void Install()
    {
        CFormula::SetFactory(Factory);
        CFormula::SetOptionsFactory(OptionsFactory);
    }

    CString m_name;
    CArrayEx<CString> m_path;
    int32_t m_index = -1;
    mutable int32_t m_slot = -1;
};

} // namespace enginetest
