#include "platform/File.h"

#include "platform/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CMemFile, CFile)

CFile::CFile(const char* fileName, UINT openFlags)
{
    CFileException error;
    if (!Open(fileName, openFlags, &error)) error.Throw();
}

CFile::~CFile()
{
    if (m_fd >= 0) ::close(m_fd);
}

int ZuOpenRegularFile(const char* path, int flags, unsigned mode, CFileException* error)
{
    const char* name = path ? path : "";
    const int fd = ::open(name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, static_cast<mode_t>(mode));
    struct stat st;
    if (fd < 0) {
        const int cause = errno;
        // A FIFO without a reader (opened to write) or a socket: no file to open.
        if ((cause == ENXIO || cause == EOPNOTSUPP) && ::stat(name, &st) == 0 && !S_ISREG(st.st_mode)) {
            if (error) *error = CFileException::NotRegularFile(path, st.st_mode);
        } else if (error) {
            *error = CFileException(CFileException::ErrnoToCause(cause), cause, path);
        }
        return -1;
    }
    if (::fstat(fd, &st) != 0) {
        const int cause = errno;
        ::close(fd);
        if (error) *error = CFileException(CFileException::ErrnoToCause(cause), cause, path);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = S_ISDIR(st.st_mode) ? CFileException(CFileException::accessDenied, EISDIR, path)
                                         : CFileException::NotRegularFile(path, st.st_mode);
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        const int cause = errno;
        ::close(fd);
        if (error) *error = CFileException(CFileException::ErrnoToCause(cause), cause, path);
        return -1;
    }
    return fd;
}

bool CFile::Open(const char* fileName, UINT openFlags, CFileException* error)
{
    if (m_fd >= 0) Close();
    int flags = 0;
    switch (openFlags & 3) {
    case modeWrite: flags |= O_WRONLY; break;
    case modeReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
    }
    if (openFlags & modeCreate) {
        flags |= O_CREAT;
        if (!(openFlags & modeNoTruncate)) flags |= O_TRUNC;
    }
    const int fd = ZuOpenRegularFile(fileName, flags, 0666, error);
    if (fd < 0) return false;
    m_fd = fd;
    m_path = fileName;
    return true;
}

void CFile::Close()
{
    if (m_fd >= 0) {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) ThrowErrno(errno);
    }
}

void CFile::Abort()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

UINT CFile::Read(void* buffer, UINT count)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(m_fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<UINT>(done);
}

void CFile::Write(const void* buffer, UINT count)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        done += static_cast<size_t>(n);
    }
}

void CFile::Flush()
{
    if (m_fd >= 0 && ::fsync(m_fd) != 0 && errno != EINVAL) ThrowErrno(errno);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    const int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
    const off_t r = ::lseek(m_fd, offset, whence);
    if (r < 0) ThrowErrno(errno);
    return static_cast<ULONGLONG>(r);
}

ULONGLONG CFile::GetPosition() const
{
    const off_t r = ::lseek(m_fd, 0, SEEK_CUR);
    if (r < 0) ThrowErrno(errno);
    return static_cast<ULONGLONG>(r);
}

ULONGLONG CFile::GetLength() const
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0) ThrowErrno(errno);
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG newLength)
{
    if (::ftruncate(m_fd, static_cast<off_t>(newLength)) != 0) ThrowErrno(errno);
}

void CFile::ThrowErrno(int error) const
{
    AfxThrowFileException(CFileException::ErrnoToCause(error), error, m_path);
}

CMemFile::CMemFile(const void* data, size_t size)
    : m_data(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size)
{
}

void CMemFile::Close()
{
    m_data.clear();
    m_position = 0;
}

UINT CMemFile::Read(void* buffer, UINT count)
{
    const size_t avail = m_position < m_data.size() ? m_data.size() - m_position : 0;
    const size_t n = std::min<size_t>(count, avail);
    if (n) std::memcpy(buffer, m_data.data() + m_position, n);
    m_position += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count)
{
    if (count == 0) return;
    if (m_position + count > m_data.size()) m_data.resize(m_position + count);
    std::memcpy(m_data.data() + m_position, buffer, count);
    m_position += count;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from)
{
    LONGLONG base = from == current ? static_cast<LONGLONG>(m_position)
                    : from == end   ? static_cast<LONGLONG>(m_data.size())
                                    : 0;
    const LONGLONG target = base + offset;
    if (target < 0) AfxThrowFileException(CFileException::badSeek);
    m_position = static_cast<size_t>(target);
    return m_position;
}

void CMemFile::SetLength(ULONGLONG newLength)
{
    m_data.resize(static_cast<size_t>(newLength));
    if (m_position > m_data.size()) m_position = m_data.size();
}

std::vector<BYTE> CMemFile::Detach()
{
    std::vector<BYTE> out;
    out.swap(m_data);
    m_position = 0;
    return out;
}

void CMemFile::Attach(std::vector<BYTE> data)
{
    m_data = std::move(data);
    m_position = 0;
}
