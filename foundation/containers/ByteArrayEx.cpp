#include "foundation/containers/ByteArrayEx.h"

const CRuntimeClass CByteArrayEx::classCByteArray = {"CByteArray", static_cast<int>(sizeof(CByteArrayEx)), 0xFFFF,
                                                     nullptr, RUNTIME_CLASS(CObject)};

void CByteArrayEx::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<ULONGLONG>(m_nSize));
        for (int64_t done = 0; done < m_nSize;) {
            const int64_t k = m_nSize - done < 0x40000000 ? m_nSize - done : 0x40000000;
            ar.Write(m_pData + done, static_cast<UINT>(k));
            done += k;
        }
        return;
    }
    const ULONGLONG n = ar.ReadCount();
    ar.EnsureRemaining(n);
    SetSize(static_cast<int64_t>(n));
    if (n) ar.ReadExact(m_pData, static_cast<size_t>(n));
}
