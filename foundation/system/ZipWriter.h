// CZuZipWriter: writes a ZIP archive (PKWARE APPNOTE layout, deflate through zlib or stored).
// Entries are written one after the other; Finish writes the central directory and the end
// record. Archives stay within the classic limits (4 GiB per entry and archive, 65535 entries):
// an entry beyond them fails instead of producing a damaged archive.
#pragma once

#include "platform/String.h"
#include "platform/Types.h"

#include <string>
#include <sys/types.h>
#include <vector>

class CZuZipWriter
{
public:
    CZuZipWriter() = default;
    ~CZuZipWriter();
    CZuZipWriter(const CZuZipWriter&) = delete;
    CZuZipWriter& operator=(const CZuZipWriter&) = delete;

    // Creates the archive file; it must not exist yet (a link there is not followed).
    bool Create(const char* path);
    // Adds a regular file under the entry name ("dir/name"), deflated.
    bool AddFile(const char* entryName, const char* sourcePath);
    // Adds bytes as a file entry.
    bool AddData(const char* entryName, const void* data, size_t length, time_t modified, uint32_t mode = 0644);
    // Adds a folder entry ("dir/" is written).
    bool AddFolder(const char* entryName, time_t modified, uint32_t mode = 0755);
    // Adds a symbolic link entry holding the link's target text.
    bool AddSymlink(const char* entryName, const char* target, time_t modified);
    // Writes the central directory and the end record and closes the file.
    bool Finish();
    // Closes and removes an unfinished archive.
    void Abandon();

    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    // The device and inode of the archive file (to keep a folder walk from packing it).
    bool GetIdentity(dev_t& device, ino_t& inode) const;

private:
    struct Entry
    {
        std::string name;
        uint16_t method = 0;
        uint16_t flags = 0;
        uint16_t time = 0;
        uint16_t date = 0;
        uint32_t crc = 0;
        uint64_t compressed = 0;
        uint64_t size = 0;
        uint32_t externalAttributes = 0;
        uint64_t offset = 0;
    };

    bool BeginEntry(Entry& entry);
    bool EndEntry(Entry& entry);
    bool Write(const void* data, size_t length);

    int m_fd = -1;
    CString m_path;
    uint64_t m_position = 0;
    std::vector<Entry> m_entries;
};
