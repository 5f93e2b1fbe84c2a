#include "foundation/errors/ArchiveException.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CZuArchiveException, CArchiveException)

CZuArchiveException::CZuArchiveException(int cause, CString fileName, CString pcoName, CString dataTypeName)
    : CArchiveException(cause, fileName), m_strPcoName(std::move(pcoName)), m_strDataTypeName(std::move(dataTypeName))
{
}

bool CZuArchiveException::BuildMessage(CString& text) const
{
    switch (m_cause) {
    case obsoleteFormat:
        text.Format("\"%s\" file has an obsolete format and couldn't be converted to the current one.",
                    m_strFileName.GetString());
        if (!m_strDataTypeName.IsEmpty() || !m_strPcoName.IsEmpty())
            text.AppendFormat("\nPossibly '%s' data type at '%s' PCO was renamed in this version.",
                              m_strDataTypeName.GetString(), m_strPcoName.GetString());
        return true;
    case newerVersion:
        text.Format("\"%s\" file is possibly created with a more recent version of the software.\n"
                    "Please contact manufacturer to receive the upgrade.",
                    m_strFileName.GetString());
        return true;
    case unknownProtocol:
        text.Format("\"%s\" file can't be opened due to lack of support for '%s' protocol (PCO) in this product.",
                    m_strFileName.GetString(), m_strPcoName.GetString());
        return true;
    case emptyArrayExpected: text = "empty array expected."; return true;
    default: return false;
    }
}

bool CZuArchiveException::GetErrorMessage(char* buffer, UINT maxLength, UINT* helpContext) const
{
    if (helpContext) *helpContext = 0;
    if (!buffer) return false;
    CString text;
    if (!BuildMessage(text)) return false;
    if (maxLength == 0) return false; // no room even for the terminator
    const size_t n = std::min<size_t>(text.size(), maxLength - 1);
    std::memcpy(buffer, text.GetString(), n);
    buffer[n] = '\0';
    return true;
}

CString CZuArchiveException::GetErrorMessage() const
{
    CString text;
    if (BuildMessage(text)) return text;
    return CArchiveException::GetErrorMessage();
}

CZuExceptions::~CZuExceptions()
{
    DeleteAll();
}

void CZuExceptions::DeleteAll()
{
    for (CExceptionEx* e : *this)
        delete e;
    RemoveAll();
}
