// The trace store of an import: every decoded message and call marker in numbered order, in
// blocks of 100 messages, in one private ".ocap" file (a 40-byte header, section 1 with the
// blocks, section 2 with the trace description and the block table); the calls in a ".cdr"
// record file with a ".cdx" index of one 32-bit entry per call.
#pragma once

#include "capture/store/StoreFolder.h"
#include "decoding_settings/record/DecodingSettings.h"
#include "decoding_settings/trace/StockMsg.h"
#include "platform/String.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// A store file: positioned reads and writes over a descriptor, appends collected in a tail buffer
// of 256 octets (the whole buffers of a long append, a message block, written in one go), so that
// the small records of the call files reach the disk a buffer at a time. The logical file is the
// bytes on disk followed by the tail buffer. Failures raise the framework's file exception.
class CStoreFile
{
public:
    static constexpr size_t kTailSize = 256;

    CStoreFile() = default;
    ~CStoreFile();
    CStoreFile(const CStoreFile&) = delete;
    CStoreFile& operator=(const CStoreFile&) = delete;

    // Creates the file (it must not exist; 0600, no symbolic link followed); false on failure.
    bool Create(const char* path);
    // Flushes and closes; position 0.
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    const CString& GetPath() const { return m_path; }

    void Seek(uint64_t position) { m_pos = position; }
    uint64_t GetPosition() const { return m_pos; }
    uint64_t GetLength() const { return m_disk + m_tailCount; }
    // Grows the file with zeros to the length (never shrinks it).
    void GrowTo(uint64_t length);
    void Write(const void* data, size_t count);
    // The bytes delivered (fewer at the end of the file).
    size_t Read(void* buffer, size_t count);
    void Flush();

private:
    void WriteDisk(uint64_t at, const BYTE* data, size_t count);
    void AppendTail(const BYTE* data, size_t count);

    int m_fd = -1;
    CString m_path;
    uint64_t m_disk = 0;
    uint64_t m_pos = 0;
    // Allocated by the first Create and kept until the file object goes.
    std::unique_ptr<BYTE[]> m_tail;
    size_t m_tailCount = 0;
};

// The ".ocap" header and the order of its two sections. Every setter writes its field to the
// header at once; the file's position is kept.
class CLogDescriptor
{
public:
    static constexpr uint16_t kMarker = 0xFFFF;
    static constexpr uint16_t kVersion = 4;
    // Block offsets of 64 bits, for a section 1 that passes 4 GiB.
    static constexpr uint16_t kVersionWide = 5;
    static constexpr uint64_t kHeaderSize = 40;

    // A new header (both sections at 40, empty) written at offset 0; the file is left at 40.
    CLogDescriptor(CStoreFile& file, uint16_t version = kVersion);

    void BeginSection1();
    void BeginSection2();
    void EndSection1();
    // The end is the section's offset plus the length, or the file's position for 0.
    void EndSection2(uint64_t length = 0);
    // Positions the file at the offset from the origin (0 start of section 1, 1 its end, 2 start
    // of section 2, 3 its end); the file must be this descriptor's.
    void Seek(CStoreFile& file, uint64_t offset, int origin);

    void SetVersion(uint16_t version);
    void SetSection1Offset(uint64_t v) { Put(8, m_s1Offset = v); }
    void SetSection1Length(uint64_t v) { Put(16, m_s1Length = v); }
    void SetSection2Offset(uint64_t v) { Put(24, m_s2Offset = v); }
    void SetSection2Length(uint64_t v) { Put(32, m_s2Length = v); }
    uint16_t GetVersion() const { return m_version; }
    uint64_t GetSection1Offset() const { return m_s1Offset; }
    uint64_t GetSection1Length() const { return m_s1Length; }
    uint64_t GetSection2Offset() const { return m_s2Offset; }
    uint64_t GetSection2Length() const { return m_s2Length; }

private:
    [[noreturn]] void Refuse() const;
    void Put(uint64_t at, uint64_t value);

    CStoreFile& m_file;
    uint16_t m_version;
    uint64_t m_s1Offset = kHeaderSize, m_s1Length = 0, m_s2Offset = kHeaderSize, m_s2Length = 0;
    bool m_writing1 = false, m_writing2 = false;
};

// The call files of a store: ".cdr" call records appended, ".cdx" one entry per call number
// (the record's offset, 0xFFFFFFFF while the call has none).
class CTraceCallFiles
{
public:
    static constexpr uint32_t kNoRecord = 0xFFFFFFFF;
    static constexpr uint32_t kRecordVersion = 6;

    // Creates base + suffix + ".cdx" and ".cdr"; false on failure.
    bool OpenCallFiles(const CString& base, const char* suffix);
    void Close();
    // The call's number (calls numbered so far); its index entry is 0xFFFFFFFF.
    uint32_t AddCall();
    // Appends the call's record and points its index entry at it. The call's key record (which
    // may hold secrets) is not written.
    void StoreCall(const stock_call& call, uint32_t number, const std::vector<uint32_t>& messages);
    uint32_t GetCallCount() const { return m_calls; }
    CStoreFile& Index() { return m_index; }
    CStoreFile& Records() { return m_records; }

private:
    CStoreFile m_index;
    CStoreFile m_records;
    uint32_t m_calls = 0;
};

// The trace's own fields that section 2 keeps beside the decoding settings.
struct CTraceStoreFields
{
    uint64_t m_Section1Length = 0;
    uint32_t m_Kept = 0;
    uint32_t m_Dropped = 0;
    uint32_t m_Records = 0;
    int32_t m_First[2] = {-1, -1};
    int32_t m_Last[2] = {-1, -1};
    std::vector<uint32_t> m_TimeReferences;
    int32_t m_UtcOffset = 1000; // minutes; 1000 = none of its own
    bool operator==(const CTraceStoreFields&) const = default;
};

class CTraceStore
{
public:
    static constexpr int kBlockMessages = 100;
    // The most one message record takes, and a block's room.
    static constexpr size_t kRecordBudget = 1065088;
    static constexpr size_t kBlockBudget = kBlockMessages * kRecordBudget;

    CTraceStore() = default;
    // Closes the store and deletes its files.
    ~CTraceStore();
    CTraceStore(const CTraceStore&) = delete;
    CTraceStore& operator=(const CTraceStore&) = delete;

    // Creates B".ocap", B".cdx" and B".cdr" for the ".ocap" path; none of them may exist. False
    // (with the reason in GetError) on failure, nothing left behind.
    bool CreateStore(const char* ocapPath);
    bool IsOpen() const { return m_ocap.IsOpen(); }
    const CString& GetError() const { return m_error; }
    const CString& GetBasePath() const { return m_base; }

    // Numbers and stores a message or a call marker (kind 100); kind 5 is dropped.
    void StoreRecord(stock_msg& msg);
    // Writes the block being built (when it holds bytes).
    void WriteBlock();
    // Ends section 1 and writes section 2: the trace description and the block table.
    void WriteTail(const CDecodingSettings& settings);
    // Closes the files; with del they are deleted.
    void CloseStore(bool del);

    // The stored message of that number (not a call marker) read into out.
    bool ReadMessage(int32_t number, stock_msg& out);
    uint32_t GetMessageCount() const { return static_cast<uint32_t>(m_nextMessage); }
    uint64_t GetPacketCount() const { return m_packets; }
    CTraceStoreFields& Fields() { return m_fields; }
    // The block that holds the message of that number: a written one, or the one being built
    // (index GetBlockCount()); -1 when no block holds it.
    int64_t FindBlock(int32_t number) const;
    // The records of a block: a written one read back, the one being built in place. False when
    // the block has none.
    bool GetBlockBytes(size_t index, const BYTE*& data, size_t& size);
    // A message read back from a block gets the fields its stored form leaves out (link type,
    // wire length, decoder code, direction, the extended record's octets), as they were when it
    // was stored.
    void RestoreFrameFields(stock_msg& msg) const;
    const std::vector<uint64_t>& GetBlockOffsets() const { return m_offsets; }
    size_t GetBlockCount() const { return m_blockCount; }
    // The room the block buffer holds now (it grows as records come).
    size_t GetBlockCapacity() const { return m_block.capacity(); }
    CLogDescriptor* GetDescriptor() { return m_descriptor.get(); }
    CTraceCallFiles& GetCallFiles() { return m_callFiles; }
    // A call marker clears the previous message's time when set.
    void SetMarkerClearsTime(bool on) { m_markerClearsTime = on; }

    // Whether the record is a packet (anything but a call marker).
    static bool IsPacketRecord(const stock_msg& msg) { return msg.GetKind() != 100; }
    // 5 for an export to a flowchart (the extension ".qdl" in any case), else 0.
    static int GetExportKind(const char* path);

    // Tests: the section 1 length past which the block table takes 64-bit offsets (4 GiB).
    static void SetWideOffsetLimitForTest(uint64_t limit);
    // Tests: a block's room (kBlockBudget), to see blocks written before their 100 messages.
    static void SetBlockRoomForTest(size_t room);

private:
    struct COpenCall
    {
        stock_call* m_Call;
        uint32_t m_Number;
        std::vector<uint32_t> m_Messages;
    };
    void LoadBlock(size_t index);

    CString m_error;
    CString m_ocapPath;
    CString m_base;
    CStoreFile m_ocap;
    std::unique_ptr<CLogDescriptor> m_descriptor;
    CTraceCallFiles m_callFiles;
    std::unordered_map<const stock_call*, COpenCall> m_openCalls;
    int32_t m_nextMessage = 0;
    int32_t m_nextFrame = 1;
    uint64_t m_packets = 0;
    std::vector<uint64_t> m_offsets{0};
    std::vector<int32_t> m_blockFirst; // the first message number of each block written
    size_t m_blockCount = 0;
    std::vector<BYTE> m_block;
    int m_blockMessages = 0;
    int32_t m_blockFirstMessage = 0;
    std::vector<BYTE> m_loaded;
    size_t m_loadedIndex = SIZE_MAX;
    bool m_hasPrevious = false;
    uint32_t m_previous[2] = {0, 0};
    bool m_markerClearsTime = false;
    bool m_tailWritten = false;
    CTraceStoreFields m_fields;
    // Per message number: what a re-decode needs that the stored form does not keep.
    struct CFrameFields
    {
        int32_t m_LinkType;
        uint32_t m_WireLength;
        int32_t m_DecoderCode;
        BYTE m_Direction;
        bool m_HasExtension;
        BYTE m_Extension[8];
    };
    std::vector<CFrameFields> m_frameFields;
};

// A store's ".ocap" image read back: its header, section 2 and every block's records.
struct CTraceStoreImage
{
    uint16_t m_Version = 0;
    CDecodingSettings m_Settings;
    CTraceStoreFields m_Fields;
    std::vector<uint64_t> m_Offsets;
    uint32_t m_Messages = 0;
    uint32_t m_Markers = 0;
};
// False for an image that is cut, inconsistent or out of range.
bool ZuReadTraceStoreImage(const BYTE* data, size_t size, CTraceStoreImage& out);
