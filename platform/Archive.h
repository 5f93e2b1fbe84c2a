// CArchive: the binary archive. Scalars are little-endian; counts use the count form (16 bits up
// to 65534, else 0xFFFF and 32 bits up to 4294967294, else 0xFFFFFFFF and 64 bits); strings are
// their byte length (one byte up to 254, else 0xFF and the count form; a length of 65534 takes the
// 32-bit form, since FF FE FF marks a wide string) followed by the bytes. Wide strings (FF FE FF,
// then a second length counting UTF-16 units) are read and narrowed (a unit above 255 as '?').
#pragma once

#include "platform/File.h"
#include "platform/String.h"

#include <vector>

class CArchive
{
public:
    enum Mode : UINT
    {
        store = 0,
        load = 1,
        bNoFlushOnDelete = 2
    };

    CArchive(CFile* file, UINT mode, int bufferSize = 4096);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return (m_mode & load) != 0; }
    bool IsStoring() const { return (m_mode & load) == 0; }
    CFile* GetFile() const { return m_file; }
    void Flush();
    void Close();
    void Abort();

    // Raw bytes. Read answers how many bytes it could read.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    // Reads exactly count bytes or raises the end-of-file archive error.
    void ReadExact(void* buffer, size_t count);

    // Bytes left to load (the file's remaining length plus what is buffered).
    ULONGLONG GetRemaining() const;
    // Raises the end-of-file archive error unless at least bytes remain. Loaders call it before
    // allocating for a count read from the archive.
    void EnsureRemaining(ULONGLONG bytes) const;

    void WriteCount(ULONGLONG count);
    ULONGLONG ReadCount();

    CArchive& operator<<(BYTE v) { return WriteLE(v, 1); }
    CArchive& operator<<(char v) { return WriteLE(static_cast<BYTE>(v), 1); }
    CArchive& operator<<(bool v) { return WriteLE(v ? 1u : 0u, 1); }
    CArchive& operator<<(WORD v) { return WriteLE(v, 2); }
    CArchive& operator<<(int16_t v) { return WriteLE(static_cast<uint16_t>(v), 2); }
    CArchive& operator<<(uint32_t v) { return WriteLE(v, 4); }
    CArchive& operator<<(int32_t v) { return WriteLE(static_cast<uint32_t>(v), 4); }
    CArchive& operator<<(uint64_t v) { return WriteLE(v, 8); }
    CArchive& operator<<(int64_t v) { return WriteLE(static_cast<uint64_t>(v), 8); }
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator<<(const CString& s);
    CArchive& operator<<(const char* s) { return *this << CString(s); }

    CArchive& operator>>(BYTE& v) { return ReadLE(v); }
    CArchive& operator>>(char& v) { return ReadLE(v); }
    CArchive& operator>>(bool& v);
    CArchive& operator>>(WORD& v) { return ReadLE(v); }
    CArchive& operator>>(int16_t& v) { return ReadLE(v); }
    CArchive& operator>>(uint32_t& v) { return ReadLE(v); }
    CArchive& operator>>(int32_t& v) { return ReadLE(v); }
    CArchive& operator>>(uint64_t& v) { return ReadLE(v); }
    CArchive& operator>>(int64_t& v) { return ReadLE(v); }
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(CString& s);

    CString m_strFileName;

private:
    template <typename T> CArchive& WriteLE(T v, int n)
    {
        BYTE b[8];
        const uint64_t u = static_cast<uint64_t>(v);
        for (int i = 0; i < n; ++i)
            b[i] = static_cast<BYTE>(u >> (8 * i));
        Write(b, static_cast<UINT>(n));
        return *this;
    }
    template <typename T> CArchive& ReadLE(T& v)
    {
        BYTE b[sizeof(T)];
        ReadExact(b, sizeof(T));
        uint64_t u = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            u |= static_cast<uint64_t>(b[i]) << (8 * i);
        v = static_cast<T>(u);
        return *this;
    }
    void FillBuffer();
    void CheckMode(bool loading) const;

    CFile* m_file;
    UINT m_mode;
    size_t m_bufferSize;
    std::vector<BYTE> m_buffer;
    size_t m_bufferPos = 0; // loading: next byte to hand out
};
