// The classic pcap record reader: the 24-byte file header in either byte order, microsecond or
// nanosecond fractions, and the extended 24-byte record headers. Records are read in a stream
// through a read buffer of fixed size, with 64-bit positions.
#pragma once

#include "platform/File.h"

#include <cstdint>
#include <vector>

// The file header exactly as read. A magic of 0 marks a header that is not in use.
struct PcapFileHeader
{
    uint32_t magic = 0;
    uint16_t version_major = 0;
    uint16_t version_minor = 0;
    int32_t thiszone = 0;
    uint32_t sigfigs = 0;
    uint32_t snaplen = 0;
    uint32_t linktype = 0;

    void Clear() { magic = 0; }
};

// The eight bytes that follow a record header in the extended form, unconverted.
struct PcapRecordExtension
{
    uint32_t ifindex = 0;
    uint16_t protocol = 0;
    uint8_t pkttype = 0;
    uint8_t pad = 0;
};

// A record's time: seconds since 1970 and nanoseconds.
struct PcapRecordTime
{
    uint64_t seconds = 0;
    uint32_t nanoseconds = 0;
};

class CPcapFile : public CFile
{
public:
    static constexpr uint32_t magicMicro = 0xA1B2C3D4;
    static constexpr uint32_t magicMicroSwapped = 0xD4C3B2A1;
    static constexpr uint32_t magicNano = 0xA1B23C4D;
    static constexpr uint32_t magicNanoSwapped = 0x4D3CB2A1;
    static constexpr uint32_t magicExtended = 0xA1B2CD34;
    static constexpr uint32_t magicExtendedSwapped = 0x34CDB2A1;

    CPcapFile() = default;
    ~CPcapFile() override = default;

    // Opens the file for reading and reads its header; false with the reason in error. The file
    // stays open after a header failure; the owner closes it.
    bool Open(const char* path, CString& error, PcapFileHeader* header = nullptr);
    // Reads the next record: the number of data bytes delivered plus 16, or -1 at the end of the
    // file or at a record that cannot be read (GetLastError() then says why). A record longer
    // than the capacity is delivered cut to the capacity (the rest of it skipped) with its
    // original length kept.
    int64_t ReadRecord(PcapRecordTime* time, PcapRecordExtension* extension, uint32_t* capturedLength,
                       uint32_t* originalLength, uint8_t* buffer, uint32_t capacity);
    // The header's link type in the reader's byte order.
    uint32_t GetLinkType() const;
    const PcapFileHeader& GetHeader() const { return m_header; }
    bool IsSwapped() const;
    bool IsNanoseconds() const;
    bool IsExtended() const;
    // Why the record stream ended before the end of the file (empty after a clean end).
    const CString& GetLastError() const { return m_error; }

    // Buffered reading over the descriptor.
    UINT Read(void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override;
    void Close() override;

private:
    int64_t ReadNextRecord(PcapRecordTime* time, PcapRecordExtension* extension, uint32_t* capturedLength,
                           uint32_t* originalLength, uint8_t* buffer, uint32_t capacity);
    bool Skip(uint64_t count);

    PcapFileHeader m_header;
    std::vector<uint8_t> m_buffer;
    size_t m_bufferAt = 0;
    size_t m_bufferEnd = 0;
    uint64_t m_filePosition = 0; // the descriptor's position (end of the buffered bytes)
    CString m_error;
};
