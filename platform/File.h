// CFile over a POSIX file descriptor and CMemFile over a growable memory block.
#pragma once

#include "platform/Object.h"
#include "platform/String.h"

#include <vector>

class CFile : public CObject
{
public:
    DECLARE_DYNAMIC(CFile)

    enum OpenFlags : UINT
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition
    {
        begin = 0,
        current = 1,
        end = 2
    };

    CFile() = default;
    CFile(const char* fileName, UINT openFlags); // throws CFileException
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens the file; false (and the cause in error, when given) on failure. Only a regular file
    // is opened, and opening never blocks (ZuOpenRegularFile). Share modes have no meaning here
    // and are ignored.
    virtual bool Open(const char* fileName, UINT openFlags, class CFileException* error = nullptr);
    virtual void Close();
    virtual void Abort();
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    virtual void Flush();
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG newLength);
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    void SeekToBegin() { Seek(0, begin); }
    bool IsOpen() const { return m_fd >= 0; }
    const CString& GetFilePath() const { return m_path; }
    int GetHandle() const { return m_fd; }

protected:
    [[noreturn]] void ThrowErrno(int error) const;

    int m_fd = -1;
    CString m_path;
};

// Opens a path for its bytes without ever blocking on it: the open itself does not wait
// (O_NONBLOCK), and what is not a regular file (a FIFO, a character or block device, a socket)
// is refused at once with an error that names the file and says what it is; a folder is refused
// as access denied. A regular file's descriptor is then made blocking. flags are open(2) flags
// (O_CLOEXEC and O_NOCTTY are added), mode the permissions of a file it creates. Answers the
// descriptor, or -1 with the cause in error (when given).
int ZuOpenRegularFile(const char* path, int flags, unsigned mode, class CFileException* error);

class CMemFile : public CFile
{
public:
    DECLARE_DYNAMIC(CMemFile)

    CMemFile() = default;
    // A file over a copy of the given bytes, positioned at the start.
    CMemFile(const void* data, size_t size);
    ~CMemFile() override = default;

    bool Open(const char*, UINT, class CFileException* = nullptr) override { return false; }
    void Close() override;
    void Abort() override { Close(); }
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    void Flush() override {}
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return m_position; }
    ULONGLONG GetLength() const override { return m_data.size(); }
    void SetLength(ULONGLONG newLength) override;

    // The bytes written so far.
    const std::vector<BYTE>& GetData() const { return m_data; }
    // Takes the content away, leaving the file empty.
    std::vector<BYTE> Detach();
    // Replaces the content and rewinds.
    void Attach(std::vector<BYTE> data);

private:
    std::vector<BYTE> m_data;
    size_t m_position = 0;
};
