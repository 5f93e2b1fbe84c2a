#include "platform/Archive.h"

#include "platform/Exceptions.h"

#include <algorithm>
#include <cstring>

CArchive::CArchive(CFile* file, UINT mode, int bufferSize)
    : m_file(file), m_mode(mode), m_bufferSize(bufferSize < 128 ? 128 : static_cast<size_t>(bufferSize))
{
    if (file) m_strFileName = file->GetFilePath();
}

CArchive::~CArchive()
{
    if (m_file && IsStoring() && !(m_mode & bNoFlushOnDelete)) {
        try {
            Flush();
        } catch (...) {
            // A destructor cannot report; callers that care call Close().
        }
    }
}

void CArchive::CheckMode(bool loading) const
{
    if (!m_file) AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
    if (loading && IsStoring()) AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
    if (!loading && IsLoading()) AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName);
}

void CArchive::Flush()
{
    if (!m_file) return;
    if (IsStoring()) {
        if (!m_buffer.empty()) m_file->Write(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
        m_buffer.clear();
    } else if (m_bufferPos < m_buffer.size()) {
        // Hand the unread bytes back to the file so that its position is the archive's.
        m_file->Seek(-static_cast<LONGLONG>(m_buffer.size() - m_bufferPos), CFile::current);
        m_buffer.clear();
        m_bufferPos = 0;
    }
}

void CArchive::Close()
{
    Flush();
    m_file = nullptr;
}

void CArchive::Abort()
{
    m_buffer.clear();
    m_bufferPos = 0;
    m_file = nullptr;
}

void CArchive::Write(const void* buffer, UINT count)
{
    CheckMode(false);
    const BYTE* p = static_cast<const BYTE*>(buffer);
    // The buffer takes its whole room at the first write instead of growing through small steps.
    if (m_buffer.capacity() < m_bufferSize) m_buffer.reserve(m_bufferSize);
    if (m_buffer.size() + count > m_bufferSize) {
        Flush();
        if (count >= m_bufferSize) {
            m_file->Write(p, count);
            return;
        }
    }
    m_buffer.insert(m_buffer.end(), p, p + count);
}

void CArchive::FillBuffer()
{
    m_buffer.resize(m_bufferSize);
    const UINT n = m_file->Read(m_buffer.data(), static_cast<UINT>(m_bufferSize));
    m_buffer.resize(n);
    m_bufferPos = 0;
}

UINT CArchive::Read(void* buffer, UINT count)
{
    CheckMode(true);
    BYTE* p = static_cast<BYTE*>(buffer);
    size_t done = 0;
    while (done < count) {
        if (m_bufferPos >= m_buffer.size()) {
            const size_t left = count - done;
            if (left >= m_bufferSize) {
                m_buffer.clear();
                m_bufferPos = 0;
                const UINT n = m_file->Read(p + done, static_cast<UINT>(left));
                done += n;
                break;
            }
            FillBuffer();
            if (m_buffer.empty()) break;
        }
        const size_t n = std::min(count - done, m_buffer.size() - m_bufferPos);
        std::memcpy(p + done, m_buffer.data() + m_bufferPos, n);
        m_bufferPos += n;
        done += n;
    }
    return static_cast<UINT>(done);
}

void CArchive::ReadExact(void* buffer, size_t count)
{
    BYTE* p = static_cast<BYTE*>(buffer);
    while (count > 0) {
        const UINT chunk = static_cast<UINT>(std::min<size_t>(count, 0x40000000));
        if (Read(p, chunk) != chunk) AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
        p += chunk;
        count -= chunk;
    }
}

ULONGLONG CArchive::GetRemaining() const
{
    CheckMode(true);
    const ULONGLONG buffered = m_buffer.size() - m_bufferPos;
    const ULONGLONG length = m_file->GetLength();
    const ULONGLONG position = m_file->GetPosition();
    return buffered + (length > position ? length - position : 0);
}

void CArchive::EnsureRemaining(ULONGLONG bytes) const
{
    if (GetRemaining() < bytes) AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
}

void CArchive::WriteCount(ULONGLONG count)
{
    if (count <= 65534) {
        *this << static_cast<WORD>(count);
    } else if (count <= 4294967294ull) {
        *this << static_cast<WORD>(0xFFFF) << static_cast<uint32_t>(count);
    } else {
        *this << static_cast<WORD>(0xFFFF) << static_cast<uint32_t>(0xFFFFFFFF) << static_cast<uint64_t>(count);
    }
}

ULONGLONG CArchive::ReadCount()
{
    WORD w;
    *this >> w;
    if (w != 0xFFFF) return w;
    uint32_t d;
    *this >> d;
    if (d != 0xFFFFFFFF) return d;
    uint64_t q;
    *this >> q;
    return q;
}

CArchive& CArchive::operator<<(float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return *this << u;
}

CArchive& CArchive::operator<<(double v)
{
    uint64_t u;
    std::memcpy(&u, &v, 8);
    return *this << u;
}

CArchive& CArchive::operator<<(const CString& s)
{
    const ULONGLONG n = static_cast<ULONGLONG>(s.GetLength());
    if (n <= 254) {
        *this << static_cast<BYTE>(n);
    } else if (n == 0xFFFE) {
        // FF FE FF marks a wide string: this length takes the 32-bit form.
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<uint32_t>(n);
    } else {
        *this << static_cast<BYTE>(0xFF);
        WriteCount(n);
    }
    Write(s.GetString(), static_cast<UINT>(n));
    return *this;
}

CArchive& CArchive::operator>>(bool& v)
{
    BYTE b;
    *this >> b;
    v = b != 0;
    return *this;
}

CArchive& CArchive::operator>>(float& v)
{
    uint32_t u;
    *this >> u;
    std::memcpy(&v, &u, 4);
    return *this;
}

CArchive& CArchive::operator>>(double& v)
{
    uint64_t u;
    *this >> u;
    std::memcpy(&v, &u, 8);
    return *this;
}

namespace {

// The length after a string's first byte: one byte, or 0xFF and the count form.
ULONGLONG ReadStringLength(CArchive& ar, BYTE first, bool& wideMark)
{
    wideMark = false;
    if (first != 0xFF) return first;
    WORD w;
    ar >> w;
    if (w == 0xFFFE) {
        wideMark = true;
        return 0;
    }
    if (w != 0xFFFF) return w;
    uint32_t d;
    ar >> d;
    if (d != 0xFFFFFFFF) return d;
    uint64_t q;
    ar >> q;
    return q;
}

} // namespace

CArchive& CArchive::operator>>(CString& s)
{
    BYTE b;
    *this >> b;
    bool wide = false;
    ULONGLONG n = ReadStringLength(*this, b, wide);
    if (wide) {
        // A wide string: a second prefix counting UTF-16 units, each narrowed (above 255: '?').
        *this >> b;
        bool again = false;
        n = ReadStringLength(*this, b, again);
        if (again || n > (~0ull >> 1)) AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
        EnsureRemaining(n * 2);
        std::string text(static_cast<size_t>(n), '\0');
        for (size_t i = 0; i < text.size(); ++i) {
            WORD u;
            *this >> u;
            text[i] = static_cast<char>(u > 255 ? '?' : u);
        }
        s = CString(std::move(text));
        return *this;
    }
    EnsureRemaining(n);
    std::string text(static_cast<size_t>(n), '\0');
    ReadExact(text.data(), text.size());
    s = CString(std::move(text));
    return *this;
}
