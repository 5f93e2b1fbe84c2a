// CFormula: a formula of the operations subsystem as the engine's records hold it. The engine
// keeps only its text and an opaque compiled form; the operations subsystem installs the factory
// that compiles a text (tests install fakes). A copy keeps the text and a clone of the compiled
// form.
#pragma once

#include "platform/String.h"

#include <memory>

class CFormula
{
public:
    // The compiled form that the operations subsystem makes.
    class CCompiled
    {
    public:
        virtual ~CCompiled() = default;
        virtual std::unique_ptr<CCompiled> Clone() const = 0;
    };
    // Compiles a text; null with an error text when it cannot.
    using CFactory = std::unique_ptr<CCompiled> (*)(const char* text, CString* error);
    static void SetFactory(CFactory factory);
    static CFactory GetFactory();

    CFormula() = default;
    CFormula(const CFormula& src);
    CFormula& operator=(const CFormula& src);
    CFormula(CFormula&&) noexcept = default;
    CFormula& operator=(CFormula&&) noexcept = default;
    ~CFormula() = default;

    // Compiles the text through the installed factory; false (with the error text) when no
    // factory is installed or the factory refuses.
    bool Parse(const char* text, CString* error);
    // Forgets text and compiled form.
    void Clear();
    bool IsEmpty() const { return !m_pCompiled && m_strText.IsEmpty(); }
    bool IsCompiled() const { return m_pCompiled != nullptr; }
    const CString& GetText() const { return m_strText; }
    CCompiled* GetCompiled() const { return m_pCompiled.get(); }

private:
    CString m_strText;
    std::unique_ptr<CCompiled> m_pCompiled;
};
