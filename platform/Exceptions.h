// The exception family of the class library. Exceptions are thrown by value and caught by
// reference; Clone() keeps a copy of the dynamic type (for error lists), Throw() raises it again.
#pragma once

#include "platform/Object.h"
#include "platform/String.h"

#include <exception>
#include <memory>

// Every exception class declares its copy and rethrow with this macro.
#define ZU_DECLARE_EXCEPTION(cls)                                                                                      \
    DECLARE_DYNAMIC(cls)                                                                                               \
    cls* Clone() const override                                                                                        \
    {                                                                                                                  \
        return new cls(*this);                                                                                         \
    }                                                                                                                  \
    [[noreturn]] void Throw() const override                                                                           \
    {                                                                                                                  \
        throw cls(*this);                                                                                              \
    }

class CException : public CObject, public std::exception
{
public:
    static const CRuntimeClass classCException;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCException; }

    // A heap copy of the dynamic type; the caller owns it.
    virtual CException* Clone() const { return new CException(*this); }
    // Raises a copy of the dynamic type.
    [[noreturn]] virtual void Throw() const { throw CException(*this); }

    // The error message, cut to the caller's buffer (maxLength bytes with the terminator).
    virtual bool GetErrorMessage(char* buffer, UINT maxLength, UINT* helpContext = nullptr) const;
    // The whole error message.
    virtual CString GetErrorMessage() const;
    // Shows the message to the user (standard error when no user interface is installed).
    virtual int ReportError(UINT type = 0, UINT messageId = 0) const;
    // Kept for callers written in the heap-exception style; thrown copies need no deletion.
    void Delete() {}

    const char* what() const noexcept override;

protected:
    CException() = default;
    CException(const CException&) = default;
    CException& operator=(const CException&) = default;

private:
    mutable std::string m_what;
};

class CSimpleException : public CException
{
public:
    ZU_DECLARE_EXCEPTION(CSimpleException)
    explicit CSimpleException(const char* message = "") : m_message(message) {}
    CString GetErrorMessage() const override { return m_message; }
    using CException::GetErrorMessage;

protected:
    CString m_message;
};

class CMemoryException : public CSimpleException
{
public:
    ZU_DECLARE_EXCEPTION(CMemoryException)
    CMemoryException() : CSimpleException("Out of memory.") {}
};

class CInvalidArgException : public CSimpleException
{
public:
    ZU_DECLARE_EXCEPTION(CInvalidArgException)
    CInvalidArgException() : CSimpleException("Encountered an improper argument.") {}
};

class CNotSupportedException : public CSimpleException
{
public:
    ZU_DECLARE_EXCEPTION(CNotSupportedException)
    CNotSupportedException() : CSimpleException("Unsupported operation was attempted.") {}
};

class CArchiveException : public CException
{
public:
    ZU_DECLARE_EXCEPTION(CArchiveException)
    enum
    {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7
    };
    explicit CArchiveException(int cause = none, const char* fileName = nullptr)
        : m_cause(cause), m_strFileName(fileName)
    {
    }
    CString GetErrorMessage() const override;
    using CException::GetErrorMessage;

    int m_cause;
    CString m_strFileName;
};

class CFileException : public CException
{
public:
    ZU_DECLARE_EXCEPTION(CFileException)
    enum
    {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14
    };
    explicit CFileException(int cause = none, int osError = 0, const char* fileName = nullptr)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
    {
    }
    // The cause that an errno value stands for.
    static int ErrnoToCause(int error);
    // A path that is not a regular file (st_mode from stat): cause invalidFile, with a text that
    // names the file and what it is ("... is a FIFO, not a regular file.").
    static CFileException NotRegularFile(const char* fileName, unsigned mode);
    CString GetErrorMessage() const override;
    using CException::GetErrorMessage;

    int m_cause;
    int m_lOsError; // errno
    CString m_strFileName;
    // What a path that is not a regular file is ("a FIFO", "a socket", ...), or null.
    const char* m_pNotRegularKind = nullptr;
};

class COleException : public CException
{
public:
    ZU_DECLARE_EXCEPTION(COleException)
    explicit COleException(SCODE sc = 0) : m_sc(sc) {}
    CString GetErrorMessage() const override;
    using CException::GetErrorMessage;

    SCODE m_sc;
};

class COleDispatchException : public CException
{
public:
    ZU_DECLARE_EXCEPTION(COleDispatchException)
    COleDispatchException(const char* description = nullptr, UINT helpId = 0, WORD wCode = 0)
        : m_wCode(wCode), m_strDescription(description), m_dwHelpContext(helpId)
    {
    }
    CString GetErrorMessage() const override { return m_strDescription; }
    using CException::GetErrorMessage;

    WORD m_wCode;
    CString m_strDescription;
    DWORD m_dwHelpContext;
    CString m_strHelpFile;
    CString m_strSource;
    SCODE m_scError = 0;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowArchiveException(int cause, const char* fileName = nullptr);
[[noreturn]] void AfxThrowFileException(int cause, int osError = 0, const char* fileName = nullptr);
[[noreturn]] void AfxThrowOleException(SCODE sc);
[[noreturn]] void AfxThrowOleDispatchException(WORD wCode, const char* description, UINT helpId = 0);

// How messages reach the user when no window does: a hook that the user interface installs.
// The default writes the text to standard error and answers defaultAnswer.
using ZuMessageBoxHook = int (*)(const char* text, UINT type, int defaultAnswer);
void ZuSetMessageBoxHook(ZuMessageBoxHook hook);
int ZuMessageBox(const char* text, UINT type, int defaultAnswer);
