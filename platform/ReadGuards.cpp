#include "platform/ReadGuards.h"

void ZuEnsureRemaining(const CArchive& ar, ULONGLONG count, ULONGLONG elementBytes)
{
    if (elementBytes != 0 && count > ar.GetRemaining() / elementBytes)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
}
