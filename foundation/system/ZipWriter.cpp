#include "foundation/system/ZipWriter.h"

#include "foundation/system/FileHelpers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr uint64_t kLimit32 = 0xFFFFFFFFu;
constexpr size_t kMaxEntries = 0xFFFF;

void Put16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, uint64_t v)
{
    Put16(out, static_cast<uint32_t>(v & 0xFFFF));
    Put16(out, static_cast<uint32_t>((v >> 16) & 0xFFFF));
}

// DOS date and time of a modification time (local time, 1980 at the earliest).
void DosTime(time_t t, uint16_t& dosTime, uint16_t& dosDate)
{
    tm local{};
    if (!localtime_r(&t, &local) || local.tm_year < 80) {
        dosTime = 0;
        dosDate = (1 << 5) | 1; // 1980-01-01
        return;
    }
    dosTime = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    dosDate = static_cast<uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
}

// Bit 11 of the flags marks names in UTF-8; set it for names that are valid UTF-8 beyond ASCII.
uint16_t NameFlags(const std::string& name)
{
    bool nonAscii = false;
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        int extra = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        nonAscii = true;
        if ((c & 0xE0) == 0xC0 && c >= 0xC2)
            extra = 1;
        else if ((c & 0xF0) == 0xE0)
            extra = 2;
        else if ((c & 0xF8) == 0xF0 && c <= 0xF4)
            extra = 3;
        else
            return 0;
        if (i + static_cast<size_t>(extra) >= name.size()) return 0;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(name[i + static_cast<size_t>(k)]) & 0xC0) != 0x80) return 0;
        i += static_cast<size_t>(extra) + 1;
    }
    return nonAscii ? 0x0800 : 0;
}

} // namespace

CZuZipWriter::~CZuZipWriter()
{
    Abandon();
}

bool CZuZipWriter::Create(const char* path)
{
    Abandon();
    m_fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (m_fd < 0) return false;
    m_path = path;
    m_position = 0;
    m_entries.clear();
    return true;
}

void CZuZipWriter::Abandon()
{
    if (m_fd < 0) return;
    close(m_fd);
    m_fd = -1;
    unlink(m_path);
    m_entries.clear();
}

bool CZuZipWriter::GetIdentity(dev_t& device, ino_t& inode) const
{
    struct stat st;
    if (m_fd < 0 || fstat(m_fd, &st) != 0) return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

bool CZuZipWriter::Write(const void* data, size_t length)
{
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = write(m_fd, p, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        length -= static_cast<size_t>(n);
        m_position += static_cast<uint64_t>(n);
    }
    return true;
}

// Writes the local header; sizes and CRC are filled in by EndEntry.
bool CZuZipWriter::BeginEntry(Entry& entry)
{
    if (m_fd < 0 || m_entries.size() >= kMaxEntries || m_position > kLimit32 || entry.name.size() > 0xFFFF)
        return false;
    entry.offset = m_position;
    entry.flags = NameFlags(entry.name);
    std::string header;
    Put32(header, 0x04034B50);
    Put16(header, 20);
    Put16(header, entry.flags);
    Put16(header, entry.method);
    Put16(header, entry.time);
    Put16(header, entry.date);
    Put32(header, entry.crc);
    Put32(header, entry.compressed);
    Put32(header, entry.size);
    Put16(header, static_cast<uint32_t>(entry.name.size()));
    Put16(header, 0);
    header += entry.name;
    return Write(header.data(), header.size());
}

bool CZuZipWriter::EndEntry(Entry& entry)
{
    if (entry.size > kLimit32 || entry.compressed > kLimit32) return false;
    std::string fields;
    Put32(fields, entry.crc);
    Put32(fields, entry.compressed);
    Put32(fields, entry.size);
    if (pwrite(m_fd, fields.data(), fields.size(), static_cast<off_t>(entry.offset + 14)) !=
        static_cast<ssize_t>(fields.size()))
        return false;
    m_entries.push_back(entry);
    return true;
}

bool CZuZipWriter::AddFile(const char* entryName, const char* sourcePath)
{
    const int in = open(sourcePath, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        return false;
    }
    Entry entry;
    entry.name = entryName;
    entry.method = st.st_size > 0 ? 8 : 0;
    entry.externalAttributes = static_cast<uint32_t>(S_IFREG | (st.st_mode & 07777)) << 16;
    DosTime(st.st_mtime, entry.time, entry.date);
    if (!BeginEntry(entry)) {
        close(in);
        return false;
    }
    bool ok = true;
    if (entry.method == 8) {
        z_stream z{};
        if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            close(in);
            return false;
        }
        uLong crc = crc32(0L, Z_NULL, 0);
        std::vector<Bytef> input(65536), output(65536);
        bool end = false;
        while (ok && !end) {
            const ssize_t n = read(in, input.data(), input.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ok = false;
                break;
            }
            end = n == 0;
            crc = crc32(crc, input.data(), static_cast<uInt>(n));
            entry.size += static_cast<uint64_t>(n);
            z.next_in = input.data();
            z.avail_in = static_cast<uInt>(n);
            int rc = Z_OK;
            do {
                z.next_out = output.data();
                z.avail_out = static_cast<uInt>(output.size());
                rc = deflate(&z, end ? Z_FINISH : Z_NO_FLUSH);
                if (rc == Z_STREAM_ERROR) {
                    ok = false;
                    break;
                }
                const size_t produced = output.size() - z.avail_out;
                entry.compressed += produced;
                if (produced > 0 && !Write(output.data(), produced)) ok = false;
            } while (ok && (z.avail_out == 0 || (end && rc != Z_STREAM_END)));
            if (entry.size > kLimit32) ok = false;
        }
        deflateEnd(&z);
        entry.crc = static_cast<uint32_t>(crc);
    }
    close(in);
    return ok && EndEntry(entry);
}

bool CZuZipWriter::AddData(const char* entryName, const void* data, size_t length, time_t modified, uint32_t mode)
{
    Entry entry;
    entry.name = entryName;
    entry.method = 0;
    entry.externalAttributes = static_cast<uint32_t>(S_IFREG | (mode & 07777)) << 16;
    entry.crc =
        static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), static_cast<const Bytef*>(data), static_cast<uInt>(length)));
    entry.size = entry.compressed = length;
    DosTime(modified, entry.time, entry.date);
    if (length > kLimit32 || !BeginEntry(entry) || !Write(data, length)) return false;
    return EndEntry(entry);
}

bool CZuZipWriter::AddFolder(const char* entryName, time_t modified, uint32_t mode)
{
    Entry entry;
    entry.name = entryName;
    if (entry.name.empty() || entry.name.back() != '/') entry.name += '/';
    entry.externalAttributes = (static_cast<uint32_t>(S_IFDIR | (mode & 07777)) << 16) | 0x10;
    DosTime(modified, entry.time, entry.date);
    return BeginEntry(entry) && EndEntry(entry);
}

bool CZuZipWriter::AddSymlink(const char* entryName, const char* target, time_t modified)
{
    const size_t length = std::strlen(target);
    Entry entry;
    entry.name = entryName;
    entry.externalAttributes = static_cast<uint32_t>(S_IFLNK | 0777) << 16;
    entry.crc = static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(target), static_cast<uInt>(length)));
    entry.size = entry.compressed = length;
    DosTime(modified, entry.time, entry.date);
    return BeginEntry(entry) && Write(target, length) && EndEntry(entry);
}

bool CZuZipWriter::Finish()
{
    if (m_fd < 0) return false;
    const uint64_t directoryOffset = m_position;
    std::string directory;
    for (const Entry& e : m_entries) {
        Put32(directory, 0x02014B50);
        Put16(directory, 3 << 8 | 20); // made on Unix, version 2.0
        Put16(directory, 20);
        Put16(directory, e.flags);
        Put16(directory, e.method);
        Put16(directory, e.time);
        Put16(directory, e.date);
        Put32(directory, e.crc);
        Put32(directory, e.compressed);
        Put32(directory, e.size);
        Put16(directory, static_cast<uint32_t>(e.name.size()));
        Put16(directory, 0); // extra
        Put16(directory, 0); // comment
        Put16(directory, 0); // disk
        Put16(directory, 0); // internal attributes
        Put32(directory, e.externalAttributes);
        Put32(directory, e.offset);
        directory += e.name;
    }
    if (directoryOffset > kLimit32 || directory.size() > kLimit32) {
        Abandon();
        return false;
    }
    std::string end;
    Put32(end, 0x06054B50);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, static_cast<uint32_t>(m_entries.size()));
    Put16(end, static_cast<uint32_t>(m_entries.size()));
    Put32(end, directory.size());
    Put32(end, directoryOffset);
    Put16(end, 0);
    const bool ok = Write(directory.data(), directory.size()) && Write(end.data(), end.size());
    if (!ok) {
        Abandon();
        return false;
    }
    const int fd = m_fd;
    m_fd = -1;
    m_entries.clear();
    if (close(fd) != 0) {
        unlink(m_path);
        return false;
    }
    return true;
}

namespace {

// Adds the content of a folder below the entry prefix: folders as folder entries followed by
// their content, files deflated, links as links (never followed). The archive itself is skipped.
bool AddFolderContent(CZuZipWriter& zip, const std::string& folder, const std::string& prefix, dev_t zipDevice,
                      ino_t zipInode)
{
    DIR* d = opendir(folder.c_str());
    if (!d) return false;
    std::vector<std::string> names;
    while (const dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string full = folder + "/" + name;
        const std::string entry = prefix + name;
        struct stat st;
        if (lstat(full.c_str(), &st) != 0) return false;
        if (st.st_dev == zipDevice && st.st_ino == zipInode) continue;
        if (S_ISDIR(st.st_mode)) {
            if (!zip.AddFolder(entry.c_str(), st.st_mtime, st.st_mode) ||
                !AddFolderContent(zip, full, entry + "/", zipDevice, zipInode))
                return false;
        } else if (S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            const ssize_t n = readlink(full.c_str(), target, sizeof target - 1);
            if (n < 0) return false;
            target[n] = '\0';
            if (!zip.AddSymlink(entry.c_str(), target, st.st_mtime)) return false;
        } else if (S_ISREG(st.st_mode)) {
            if (!zip.AddFile(entry.c_str(), full.c_str())) return false;
        }
        // Devices, pipes and sockets have no content to pack.
    }
    return true;
}

} // namespace

bool ZuZip(const char* source, const char* zipPath)
{
    if (!source || !zipPath) return false;
    const bool isFolder = ZuDirExists(source);
    if (!isFolder && !ZuFileExists(source)) return false;

    struct stat st;
    if (lstat(zipPath, &st) == 0) {
        const bool removed = S_ISDIR(st.st_mode) ? ZuDeleteFolder(zipPath) : ZuDeleteFile(zipPath);
        if (!removed) return false;
    }

    CZuZipWriter zip;
    if (!zip.Create(zipPath)) return false;
    dev_t device = 0;
    ino_t inode = 0;
    zip.GetIdentity(device, inode);

    std::string folder = source;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    bool ok = false;
    if (isFolder) {
        ok = AddFolderContent(zip, folder, "", device, inode);
    } else {
        ok = zip.AddFile(ZuGetFileName(source), source);
    }
    if (!ok) {
        zip.Abandon();
        return false;
    }
    return zip.Finish() && ZuFileExists(zipPath);
}
