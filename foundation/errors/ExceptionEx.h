// CExceptionEx: the program's coded error. Its code is also the id of the string resource that
// holds its message format; it carries the formatted message, the name and index of the object
// in which it arose, and the path of member names from the root value to the member concerned.
// Like every exception of the class library it is thrown by value and caught by reference;
// lists of errors keep Clone() copies.
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "foundation/errors/ErrorCodes.h"
#include "platform/Exceptions.h"
#include "platform/String.h"

class CExceptionEx : public COleDispatchException
{
public:
    ZU_DECLARE_EXCEPTION(CExceptionEx)

    // No description, code 0, empty plain message, no context (index -1), empty path.
    CExceptionEx() = default;

    // code = the named code; description = plain message = the code's format with the
    // arguments (checked against the format when the call is compiled).
    template <int32_t N, class... A> void SetMessage(ZuErrorCode<N> code, const A&... args)
    {
        SetCodedMessage(N, ZuFormatError(code, args...));
    }
    // code = id; description = plain message = the string resource of that id when it takes no
    // arguments (empty when the id has no resource or its format takes arguments).
    void SetMessage(int32_t code);
    // code = id; description = plain message = text.
    void SetCodedMessage(int32_t code, const CString& text);
    void SetCodedMessage(int32_t code, CString&& text);
    // plain message = description = text; the code stays.
    void SetMessageText(const char* text);
    // description = text; the plain message stays.
    void SetDescription(const char* text) { m_strDescription = text; }
    const CString& GetDescription() const { return m_strDescription; }

    const CString& GetPlainMessage() const { return m_strPlainMessage; }
    int32_t GetCode() const { return m_nCode; }

    // The object in which the error arose: a name and an index (-1 for none).
    void SetContext(const char* name, int32_t index)
    {
        m_strContextName = name;
        m_nContextIndex = index;
    }
    const CString& GetContext(int32_t& index) const
    {
        index = m_nContextIndex;
        return m_strContextName;
    }
    const CString& GetContext() const { return m_strContextName; }

    // Member names from the root value to the member where the error arose.
    CArrayEx<CString>& GetPath() { return m_arrPath; }
    const CArrayEx<CString>& GetPath() const { return m_arrPath; }

    // ZuGetExceptionText of this error.
    CString GetErrorText() const;

private:
    CString m_strPlainMessage;
    int32_t m_nCode = 0;
    CString m_strContextName;
    int32_t m_nContextIndex = -1;
    CArrayEx<CString> m_arrPath;
};

// The text of any class-library exception: the system's message for the status of an OLE
// error; otherwise the error message (at most 511 characters) without a trailing run of '.',
// carriage returns, line feeds, tabs and blanks.
CString ZuGetExceptionText(const CException& e);
