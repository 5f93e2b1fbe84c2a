// CFormula: a formula of the operations subsystem as the engine's records hold it. The engine
// keeps only its text and an opaque compiled form; the operations subsystem installs the factory
// that compiles a text (tests install fakes). A copy keeps the text and a clone of the compiled
// form. The compiled form answers whether the formula is a single identifier and evaluates with
// the identifier callback that the engine gives (engine/resolve/).
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "platform/String.h"

#include <memory>

class CZuDTD;

class CFormula
{
public:
    // The value of a formula or of one operand: empty, a number held as a whole part and a
    // fraction (0 <= fraction < 1), or a string; a list of values chains through next.
    struct Value
    {
        enum Type : int32_t
        {
            Empty = 0,
            Number = 1,
            String = 2
        };
        Value() = default;
        Value(const Value& src);
        Value& operator=(const Value& src);
        Value(Value&&) noexcept = default;
        Value& operator=(Value&&) noexcept = default;
        ~Value() = default;

        // Forgets the value and its list.
        void SetEmpty();
        // Turn this value into a number or a string; the list behind it stays.
        void SetNumber(int64_t number);
        void SetString(CString str);
        bool IsEmpty() const { return type == Empty; }
        bool IsNumber() const { return type == Number; }
        bool IsString() const { return type == String; }

        Type type = Empty;
        int64_t whole = 0;
        double fraction = 0;
        CString text;
        std::unique_ptr<Value> next;
    };
    // The evaluator's identifier callback: fills the result for the name with its member path
    // and index code (-3 presence, -2 length, 0 and up an element, -1 the value itself). slot is
    // the look-up cache the formula keeps per identifier (-1 until the first look-up); handle is
    // what the parse-time resolver answered for the identifier.
    using CResolver = void (*)(Value& result, const char* name, int32_t* slot, const CArrayEx<CString>& path,
                               int32_t index, void* context, int64_t handle);

    // The compiled form that the operations subsystem makes.
    class CCompiled
    {
    public:
        virtual ~CCompiled() = default;
        virtual std::unique_ptr<CCompiled> Clone() const = 0;
        // A formula that is one identifier with an optional member path and index: copies out
        // the parts (each output optional) and answers true.
        virtual bool GetFieldRef(CString* name, CArrayEx<CString>* path, int32_t* index) const
        {
            (void)name, (void)path, (void)index;
            return false;
        }
        // Evaluates with the identifier callback and its context.
        virtual Value Evaluate(CResolver resolver, void* context) const
        {
            (void)resolver, (void)context;
            return Value();
        }
    };
    // Compiles a text; null with an error text when it cannot.
    using CFactory = std::unique_ptr<CCompiled> (*)(const char* text, CString* error);
    static void SetFactory(CFactory factory);
    static CFactory GetFactory();
    // A factory that also takes the parse option word; used in place of the plain one when set.
    using COptionsFactory = std::unique_ptr<CCompiled> (*)(const char* text, CString* error, DWORD options);
    static void SetOptionsFactory(COptionsFactory factory);

    CFormula() = default;
    CFormula(const CFormula& src);
    CFormula& operator=(const CFormula& src);
    CFormula(CFormula&&) noexcept = default;
    CFormula& operator=(CFormula&&) noexcept = default;
    ~CFormula() = default;

    // Compiles the text through the installed factory (the options go to the options factory);
    // false (with the error text) when no factory is installed or the factory refuses.
    bool Parse(const char* text, CString* error, DWORD options = 0);
    // Takes a text with the form that a caller compiled with its own identifier resolver.
    void Adopt(const char* text, std::unique_ptr<CCompiled> compiled)
    {
        m_strText = text ? text : "";
        m_pCompiled = std::move(compiled);
    }
    // Forgets text and compiled form.
    void Clear();
    bool IsEmpty() const { return !m_pCompiled && m_strText.IsEmpty(); }
    bool IsCompiled() const { return m_pCompiled != nullptr; }
    const CString& GetText() const { return m_strText; }
    CCompiled* GetCompiled() const { return m_pCompiled.get(); }
    bool GetFieldRef(CString* name, CArrayEx<CString>* path, int32_t* index) const
    {
        return m_pCompiled && m_pCompiled->GetFieldRef(name, path, index);
    }
    // The empty value when nothing is compiled.
    Value Evaluate(CResolver resolver, void* context) const
    {
        return m_pCompiled ? m_pCompiled->Evaluate(resolver, context) : Value();
    }
    // The type that the formula assigns to when it is one identifier with an optional path and
    // index over the script's names (vars: the variable set, CZuEngine::CUDVars), else null;
    // "Unknown identifier: " and the name, or the path's error, go to error (engine/resolve/).
    template <class CVars> CZuDTD* GetLValueDTD(const CVars& vars, CString* error, int32_t* index) const;

private:
    CString m_strText;
    std::unique_ptr<CCompiled> m_pCompiled;
};
