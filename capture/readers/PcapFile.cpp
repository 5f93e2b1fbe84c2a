#include "capture/readers/PcapFile.h"

#include "capture/readers/ByteOrder.h"
#include "platform/Exceptions.h"

#include <cstring>
#include <unistd.h>

using zu_capture_bytes::Load16;
using zu_capture_bytes::Load32;

namespace {
constexpr size_t bufferSize = 1 << 18;

CString OffsetText(uint64_t offset)
{
    CString s;
    s.Format("%llu", static_cast<unsigned long long>(offset));
    return s;
}
} // namespace

bool CPcapFile::Open(const char* path, CString& error, PcapFileHeader* header)
{
    m_header.Clear();
    m_error.Empty();
    CFileException fe;
    if (!CFile::Open(path, modeRead | shareDenyNone | typeBinary, &fe)) {
        error = fe.GetErrorMessage();
        return false;
    }
    m_buffer.resize(bufferSize);
    m_bufferAt = m_bufferEnd = 0;
    m_filePosition = 0;
    uint8_t raw[24];
    try {
        if (Read(raw, sizeof raw) < sizeof raw) {
            error = "missing header";
            return false;
        }
    } catch (const CFileException& e) {
        error = e.GetErrorMessage();
        return false;
    }
    PcapFileHeader h;
    h.magic = Load32(raw, false);
    switch (h.magic) {
    case magicMicro:
    case magicMicroSwapped:
    case magicNano:
    case magicNanoSwapped:
    case magicExtended:
    case magicExtendedSwapped: break;
    default: error = "Invalid/unrecognized file header. Possibly unsupported file format."; return false;
    }
    m_header = h;
    const bool swap = IsSwapped();
    m_header.version_major = Load16(raw + 4, swap);
    m_header.version_minor = Load16(raw + 6, swap);
    m_header.thiszone = static_cast<int32_t>(Load32(raw + 8, swap));
    m_header.sigfigs = Load32(raw + 12, swap);
    m_header.snaplen = Load32(raw + 16, swap);
    // Kept as read; GetLinkType converts it.
    m_header.linktype = Load32(raw + 20, false);
    if (header) *header = m_header;
    return true;
}

bool CPcapFile::IsSwapped() const
{
    return m_header.magic == magicMicroSwapped || m_header.magic == magicNanoSwapped ||
           m_header.magic == magicExtendedSwapped;
}

bool CPcapFile::IsNanoseconds() const
{
    return m_header.magic == magicNano || m_header.magic == magicNanoSwapped;
}

bool CPcapFile::IsExtended() const
{
    return m_header.magic == magicExtended || m_header.magic == magicExtendedSwapped;
}

uint32_t CPcapFile::GetLinkType() const
{
    return IsSwapped() ? zu_capture_bytes::Swap32(m_header.linktype) : m_header.linktype;
}

int64_t CPcapFile::ReadRecord(PcapRecordTime* time, PcapRecordExtension* extension, uint32_t* capturedLength,
                              uint32_t* originalLength, uint8_t* buffer, uint32_t capacity)
{
    if (!m_error.IsEmpty() || !IsOpen()) return -1;
    try {
        return ReadNextRecord(time, extension, capturedLength, originalLength, buffer, capacity);
    } catch (const CFileException& e) {
        m_error = "cannot read at byte offset " + OffsetText(GetPosition()) + ": " + e.GetErrorMessage();
        return -1;
    }
}

int64_t CPcapFile::ReadNextRecord(PcapRecordTime* time, PcapRecordExtension* extension, uint32_t* capturedLength,
                                  uint32_t* originalLength, uint8_t* buffer, uint32_t capacity)
{
    const uint64_t at = GetPosition();
    uint8_t raw[16];
    const UINT got = Read(raw, sizeof raw);
    if (got == 0) return -1;
    if (got < sizeof raw) {
        m_error = "the file ends inside the record header at byte offset " + OffsetText(at);
        return -1;
    }
    const bool swap = IsSwapped();
    const uint32_t seconds = Load32(raw, swap);
    const uint32_t fraction = Load32(raw + 4, swap);
    const uint32_t captured = Load32(raw + 8, swap);
    const uint32_t original = Load32(raw + 12, swap);
    if (IsExtended()) {
        uint8_t ext[8];
        if (Read(ext, sizeof ext) < sizeof ext) {
            m_error = "the file ends inside the record header at byte offset " + OffsetText(at);
            return -1;
        }
        if (extension) {
            std::memcpy(&extension->ifindex, ext, 4);
            std::memcpy(&extension->protocol, ext + 4, 2);
            extension->pkttype = ext[6];
            extension->pad = ext[7];
        }
    }
    // A record longer than the caller's room is kept cut to it; the rest is skipped.
    const uint32_t take = captured < capacity ? captured : capacity;
    if (take > 0 && Read(buffer, take) < take) {
        m_error = "the file ends inside the record at byte offset " + OffsetText(at);
        return -1;
    }
    if (captured > take && !Skip(captured - take)) {
        m_error = "the file ends inside the record at byte offset " + OffsetText(at);
        return -1;
    }
    if (time) {
        const uint64_t ns = IsNanoseconds() ? uint64_t(fraction) : uint64_t(fraction) * 1000;
        time->seconds = uint64_t(seconds) + ns / 1000000000u;
        time->nanoseconds = static_cast<uint32_t>(ns % 1000000000u);
    }
    if (capturedLength) *capturedLength = take;
    if (originalLength) *originalLength = original;
    return int64_t(take) + 16;
}

bool CPcapFile::Skip(uint64_t count)
{
    const size_t inBuffer = m_bufferEnd - m_bufferAt;
    if (count <= inBuffer) {
        m_bufferAt += count;
        return true;
    }
    const uint64_t target = GetPosition() + count;
    const ULONGLONG length = CFile::GetLength();
    if (target > length) return false;
    Seek(static_cast<LONGLONG>(target), begin);
    return true;
}

UINT CPcapFile::Read(void* to, UINT count)
{
    auto* out = static_cast<uint8_t*>(to);
    UINT done = 0;
    while (done < count) {
        if (m_bufferAt == m_bufferEnd) {
            // Large reads go straight to the caller.
            if (count - done >= m_buffer.size()) {
                const UINT n = CFile::Read(out + done, count - done);
                m_filePosition += n;
                done += n;
                break;
            }
            const UINT n = CFile::Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
            m_filePosition += n;
            m_bufferAt = 0;
            m_bufferEnd = n;
            if (n == 0) break;
        }
        const size_t n = std::min<size_t>(count - done, m_bufferEnd - m_bufferAt);
        std::memcpy(out + done, m_buffer.data() + m_bufferAt, n);
        m_bufferAt += n;
        done += static_cast<UINT>(n);
    }
    return done;
}

ULONGLONG CPcapFile::Seek(LONGLONG offset, UINT from)
{
    if (from == current) offset += static_cast<LONGLONG>(GetPosition());
    m_bufferAt = m_bufferEnd = 0;
    m_filePosition = CFile::Seek(offset, from == current ? static_cast<UINT>(begin) : from);
    return m_filePosition;
}

ULONGLONG CPcapFile::GetPosition() const
{
    return m_filePosition - (m_bufferEnd - m_bufferAt);
}

void CPcapFile::Close()
{
    CFile::Close();
    m_bufferAt = m_bufferEnd = 0;
    m_filePosition = 0;
}
