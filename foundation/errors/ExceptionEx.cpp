#include "foundation/errors/ExceptionEx.h"

#include "foundation/errors/ErrorMessages.h"
#include "foundation/system/SystemErrors.h"
#include "platform/StringResources.h"

IMPLEMENT_DYNAMIC(CExceptionEx, COleDispatchException)

void CExceptionEx::SetMessage(int32_t code)
{
    ZuEnsureErrorMessages();
    // The format comes only from the compiled-in resource tables, never from outside text.
    const char* format = ZuFindStringResource(static_cast<UINT>(code));
    bool plain = format != nullptr;
    for (const char* p = format; p && *p; ++p)
        if (*p == '%') plain = false;
    SetCodedMessage(code, plain ? CString(format) : CString());
}

void CExceptionEx::SetCodedMessage(int32_t code, const CString& text)
{
    m_nCode = code;
    m_strPlainMessage = text;
    m_strDescription = m_strPlainMessage;
}

void CExceptionEx::SetCodedMessage(int32_t code, CString&& text)
{
    m_nCode = code;
    m_strPlainMessage = std::move(text);
    m_strDescription = m_strPlainMessage;
}

void CExceptionEx::SetMessageText(const char* text)
{
    m_strPlainMessage = text;
    m_strDescription = m_strPlainMessage;
}

CString CExceptionEx::GetErrorText() const
{
    return ZuGetExceptionText(*this);
}

CString ZuGetExceptionText(const CException& e)
{
    if (const auto* ole = dynamic_cast<const COleException*>(&e))
        return ZuGetSystemErrorText(static_cast<DWORD>(ole->m_sc));
    char buffer[512];
    buffer[0] = '\0';
    e.GetErrorMessage(buffer, sizeof buffer);
    CString text(buffer);
    int n = text.GetLength();
    while (n > 0) {
        const char c = text[n - 1];
        if (c != '.' && c != '\r' && c != '\n' && c != '\t' && c != ' ') break;
        --n;
    }
    text.Truncate(n);
    return text;
}
