#include "platform/Exceptions.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

const CRuntimeClass CException::classCException = {"CException", static_cast<int>(sizeof(CException)), 0xFFFF, nullptr,
                                                   RUNTIME_CLASS(CObject)};
static const CRuntimeClassRegistrar s_registerCException(&CException::classCException);
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(COleException, CException)
IMPLEMENT_DYNAMIC(COleDispatchException, CException)

bool CException::GetErrorMessage(char* buffer, UINT maxLength, UINT* helpContext) const
{
    if (helpContext) *helpContext = 0;
    if (!buffer || maxLength == 0) return false;
    const CString text = GetErrorMessage();
    const size_t n = std::min<size_t>(text.size(), maxLength - 1);
    std::memcpy(buffer, text.GetString(), n);
    buffer[n] = '\0';
    return !text.IsEmpty();
}

CString CException::GetErrorMessage() const
{
    return CString("An unknown error has occurred.");
}

int CException::ReportError(UINT type, UINT messageId) const
{
    CString text = GetErrorMessage();
    if (text.IsEmpty() && messageId) text.LoadString(messageId);
    if (text.IsEmpty()) text = "An unknown error has occurred.";
    return ZuMessageBox(text, type == 0 ? 0x30 : type, 1);
}

const char* CException::what() const noexcept
{
    try {
        m_what = GetErrorMessage().str();
    } catch (...) {
        return "exception";
    }
    return m_what.c_str();
}

CString CArchiveException::GetErrorMessage() const
{
    static const char* const texts[] = {
        "No error occurred.",
        "An unexpected error occurred while reading or writing the archive.",
        "Tried to write to an archive opened for loading.",
        "Reached end of file while reading an object.",
        "Tried to read from an archive opened for storing.",
        "Tried to read an invalid object or pointer.",
        "Tried to read an object of an unexpected type.",
        "Tried to read an object with a mismatched schema.",
    };
    CString text = (m_cause >= 0 && m_cause < 8) ? texts[m_cause] : "An unexpected archive error occurred.";
    if (!m_strFileName.IsEmpty()) text += ZuFormat(" (%s)", m_strFileName.GetString());
    return text;
}

int CFileException::ErrnoToCause(int error)
{
    switch (error) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return accessDenied;
    case EBADF: return invalidFile;
    case EBUSY: return sharingViolation;
    case ENOSPC:
    case EDQUOT: return diskFull;
    case ESPIPE:
    case EINVAL: return badSeek;
    case EIO: return hardIO;
    default: return genericException;
    }
}

CFileException CFileException::NotRegularFile(const char* fileName, unsigned mode)
{
    CFileException e(invalidFile, 0, fileName);
    if (S_ISFIFO(mode))
        e.m_pNotRegularKind = "a FIFO";
    else if (S_ISCHR(mode))
        e.m_pNotRegularKind = "a character device";
    else if (S_ISBLK(mode))
        e.m_pNotRegularKind = "a block device";
    else if (S_ISSOCK(mode))
        e.m_pNotRegularKind = "a socket";
    else if (S_ISDIR(mode))
        e.m_pNotRegularKind = "a folder";
    else
        e.m_pNotRegularKind = "a special file";
    return e;
}

CString CFileException::GetErrorMessage() const
{
    const char* name = m_strFileName.IsEmpty() ? "an unnamed file" : m_strFileName.GetString();
    if (m_pNotRegularKind) return ZuFormat("%s is %s, not a regular file.", name, m_pNotRegularKind);
    switch (m_cause) {
    case none: return "No error occurred.";
    case fileNotFound: return ZuFormat("%s was not found.", name);
    case badPath: return ZuFormat("%s contains an incorrect path.", name);
    case tooManyOpenFiles: return ZuFormat("%s could not be opened because there are too many open files.", name);
    case accessDenied: return ZuFormat("Access to %s was denied.", name);
    case invalidFile: return ZuFormat("An incorrect file handle was associated with %s.", name);
    case badSeek: return ZuFormat("An error occurred while setting the file pointer for %s.", name);
    case hardIO: return ZuFormat("A hardware I/O error was reported while accessing %s.", name);
    case sharingViolation: return ZuFormat("A sharing violation occurred while accessing %s.", name);
    case diskFull: return ZuFormat("There was not enough space on the disk for %s.", name);
    case endOfFile: return ZuFormat("An attempt was made to access %s past its end.", name);
    default:
        if (m_lOsError) return ZuFormat("An error occurred while accessing %s: %s.", name, std::strerror(m_lOsError));
        return ZuFormat("An unexpected error occurred while accessing %s.", name);
    }
}

CString COleException::GetErrorMessage() const
{
    return ZuFormat("OLE error 0x%08x.", static_cast<unsigned>(m_sc));
}

void AfxThrowMemoryException()
{
    throw CMemoryException();
}

void AfxThrowInvalidArgException()
{
    throw CInvalidArgException();
}

void AfxThrowNotSupportedException()
{
    throw CNotSupportedException();
}

void AfxThrowArchiveException(int cause, const char* fileName)
{
    throw CArchiveException(cause, fileName);
}

void AfxThrowFileException(int cause, int osError, const char* fileName)
{
    throw CFileException(cause, osError, fileName);
}

void AfxThrowOleException(SCODE sc)
{
    throw COleException(sc);
}

void AfxThrowOleDispatchException(WORD wCode, const char* description, UINT helpId)
{
    throw COleDispatchException(description, helpId, wCode);
}

namespace {
std::atomic<ZuMessageBoxHook> g_messageBoxHook{nullptr};
}

void ZuSetMessageBoxHook(ZuMessageBoxHook hook)
{
    g_messageBoxHook.store(hook);
}

int ZuMessageBox(const char* text, UINT type, int defaultAnswer)
{
    if (ZuMessageBoxHook hook = g_messageBoxHook.load()) return hook(text, type, defaultAnswer);
    std::fprintf(stderr, "%s\n", text ? text : "");
    return defaultAnswer;
}
