#include "flowchart/model/TID.h"

#include "foundation/errors/ArchiveException.h"

HRESULT CTID::Generate()
{
    HRESULT hr;
    do {
        hr = CoCreateGuid(this);
        if (hr < 0) return hr;
    } while (Data1 == 0);
    return hr;
}

CString CTID::ToString() const
{
    const uint32_t lo = static_cast<uint32_t>(Data4[0]) | static_cast<uint32_t>(Data4[1]) << 8 |
                        static_cast<uint32_t>(Data4[2]) << 16 | static_cast<uint32_t>(Data4[3]) << 24;
    const uint32_t hi = static_cast<uint32_t>(Data4[4]) | static_cast<uint32_t>(Data4[5]) << 8 |
                        static_cast<uint32_t>(Data4[6]) << 16 | static_cast<uint32_t>(Data4[7]) << 24;
    CString s;
    s.Format("%08x%04x%04x%08x%08x", Data1, static_cast<unsigned>(Data2), static_cast<unsigned>(Data3), lo, hi);
    return s;
}

int CTID::Compare(const CTID& o) const
{
    if (Data1 != o.Data1) return Data1 < o.Data1 ? -1 : 1;
    if (Data2 != o.Data2) return Data2 < o.Data2 ? -1 : 1;
    if (Data3 != o.Data3) return Data3 < o.Data3 ? -1 : 1;
    const int c = std::memcmp(Data4, o.Data4, 8);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void CTID::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<BYTE>(2) << Data1 << Data2 << Data3;
        ar.Write(Data4, 8);
        return;
    }
    BYTE version;
    ar >> version;
    if (version > 2) {
        CString name;
        if (ar.GetFile()) name = ar.GetFile()->GetFilePath();
        throw CZuArchiveException(CZuArchiveException::newerVersion, name);
    }
    // Versions 0 and 1 hold the identifier's 16 bytes as laid out, which is the same order.
    ar >> Data1 >> Data2 >> Data3;
    ar.ReadExact(Data4, 8);
}

bool ZuRemoveTIDKey(CZuTIDIndexMap& map, const CTID& tid)
{
    return map.RemoveKey(tid);
}

CZuTIDSet& CZuTIDSet::operator=(const CZuTIDSet& src)
{
    if (this == &src) return *this;
    const int32_t n = src.GetSize();
    m_block.SetSize(n);
    for (int32_t i = 0; i < n; ++i)
        m_block[i] = src.m_block[i];
    if (m_pMap) {
        m_pMap->RemoveAll();
        for (int32_t i = 0; i < n; ++i)
            (*m_pMap)[m_block[i]] = i;
    }
    return *this;
}

CZuTIDIndexMap& CZuTIDSet::GetIndexMap()
{
    if (!m_pMap) {
        m_pMap = std::make_unique<CZuTIDIndexMap>();
        for (int32_t i = 0; i < GetSize(); ++i)
            (*m_pMap)[m_block[i]] = i;
    }
    return *m_pMap;
}

int32_t CZuTIDSet::Add(const CTID& tid)
{
    const int32_t n = GetSize();
    m_block.SetSize(n + 1);
    m_block[n] = tid;
    if (m_pMap) (*m_pMap)[tid] = n;
    return n;
}

int32_t CZuTIDSet::Find(const CTID& tid) const
{
    if (m_pMap) {
        int v;
        return m_pMap->Lookup(tid, v) ? v : -1;
    }
    for (int32_t i = 0; i < GetSize(); ++i)
        if (m_block[i] == tid) return i;
    return -1;
}

void CZuTIDSet::RemoveAt(int32_t pos)
{
    const int32_t n = GetSize();
    if (pos < 0 || pos >= n) AfxThrowInvalidArgException();
    const CTID removed = m_block[pos];
    if (m_pMap) {
        for (int32_t i = pos + 1; i < n; ++i)
            (*m_pMap)[m_block[i]] = i - 1;
        ZuRemoveTIDKey(*m_pMap, removed);
    }
    for (int32_t i = pos; i + 1 < n; ++i)
        m_block[i] = m_block[i + 1];
    m_block.SetSize(n - 1);
}

void CZuTIDSet::RemoveAll()
{
    m_block.SetSize(0);
    if (m_pMap) m_pMap->RemoveAll();
}
