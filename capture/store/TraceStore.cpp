#include "capture/store/TraceStore.h"

#include "capture/parser/MsgHeader.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

namespace {

uint64_t g_wideOffsetLimit = 0xFFFFFFFFull;
size_t g_blockRoom = CTraceStore::kBlockBudget;
// The most block buffer room kept from one block to the next.
constexpr size_t kKeptBlockRoom = size_t{1} << 20;

void Put16(std::vector<BYTE>& out, uint16_t v)
{
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
}
void Put32(std::vector<BYTE>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}
void Put64(std::vector<BYTE>& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}
void PutBytes(std::vector<BYTE>& out, const BYTE* data, size_t count)
{
    out.insert(out.end(), data, data + count);
}

// Little-endian reads over a bounded byte range; any read past its end sets the failure.
struct CCursor
{
    const BYTE* p;
    size_t size;
    size_t at = 0;
    bool failed = false;
    uint64_t Get(int width)
    {
        if (size - at < static_cast<size_t>(width) || at > size) {
            failed = true;
            at = size;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < width; ++i)
            v |= static_cast<uint64_t>(p[at + i]) << (8 * i);
        at += width;
        return v;
    }
};

void WriteFields(std::vector<BYTE>& out, const CTraceStoreFields& f)
{
    Put64(out, f.m_Section1Length);
    Put32(out, f.m_Kept);
    Put32(out, f.m_Dropped);
    Put32(out, f.m_Records);
    for (int32_t v : {f.m_First[0], f.m_First[1], f.m_Last[0], f.m_Last[1]})
        Put32(out, static_cast<uint32_t>(v));
    Put32(out, static_cast<uint32_t>(f.m_TimeReferences.size()));
    for (uint32_t v : f.m_TimeReferences)
        Put32(out, v);
    Put32(out, static_cast<uint32_t>(f.m_UtcOffset));
}

bool ReadFields(CCursor& c, CTraceStoreFields& f)
{
    f.m_Section1Length = c.Get(8);
    f.m_Kept = static_cast<uint32_t>(c.Get(4));
    f.m_Dropped = static_cast<uint32_t>(c.Get(4));
    f.m_Records = static_cast<uint32_t>(c.Get(4));
    for (int32_t* v : {&f.m_First[0], &f.m_First[1], &f.m_Last[0], &f.m_Last[1]})
        *v = static_cast<int32_t>(c.Get(4));
    const uint64_t refs = c.Get(4);
    if (c.failed || refs > (c.size - c.at) / 4) return false;
    f.m_TimeReferences.resize(refs);
    for (auto& v : f.m_TimeReferences)
        v = static_cast<uint32_t>(c.Get(4));
    f.m_UtcOffset = static_cast<int32_t>(c.Get(4));
    return !c.failed;
}

uint32_t HeaderU32(const BYTE* header, int offset)
{
    return zu_msg_header::U32(header, offset);
}
void HeaderPut32(BYTE* header, int offset, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        header[offset + i] = static_cast<BYTE>(v >> (8 * i));
}

} // namespace

// ---- CStoreFile ----

CStoreFile::~CStoreFile()
{
    try {
        Close();
    } catch (...) {
    }
}

bool CStoreFile::Create(const char* path)
{
    Close();
    m_fd = ZuCreatePrivateFile(path);
    if (m_fd < 0) return false;
    if (!m_tail) m_tail = std::make_unique_for_overwrite<BYTE[]>(kTailSize);
    m_path = path;
    m_disk = 0;
    m_pos = 0;
    m_tailCount = 0;
    return true;
}

void CStoreFile::Close()
{
    if (m_fd < 0) return;
    const int fd = m_fd;
    try {
        Flush();
    } catch (...) {
        ::close(fd);
        m_fd = -1;
        m_pos = 0;
        m_tailCount = 0;
        throw;
    }
    ::close(fd);
    m_fd = -1;
    m_pos = 0;
    m_tailCount = 0;
}

void CStoreFile::WriteDisk(uint64_t at, const BYTE* data, size_t count)
{
    while (count > 0) {
        const ssize_t n = ::pwrite(m_fd, data, count, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) AfxThrowFileException(CFileException::ErrnoToCause(n < 0 ? errno : ENOSPC), errno, m_path);
        data += n;
        count -= static_cast<size_t>(n);
        at += static_cast<uint64_t>(n);
        m_disk = std::max(m_disk, at);
    }
}

void CStoreFile::AppendTail(const BYTE* data, size_t count)
{
    while (count > 0) {
        // Whole tail buffers of a long append go to the end of the disk file in one write, as
        // filling and writing the buffer once for each would leave them.
        if (m_tailCount == 0 && count >= kTailSize) {
            const size_t whole = count - count % kTailSize;
            WriteDisk(m_disk, data, whole);
            data += whole;
            count -= whole;
            continue;
        }
        const size_t take = std::min(count, kTailSize - m_tailCount);
        std::memcpy(m_tail.get() + m_tailCount, data, take);
        m_tailCount += take;
        data += take;
        count -= take;
        if (m_tailCount == kTailSize) Flush();
    }
}

void CStoreFile::Write(const void* bytes, size_t count)
{
    const auto* data = static_cast<const BYTE*>(bytes);
    if (m_fd < 0) AfxThrowFileException(CFileException::genericException, 0, m_path);
    // A gap past the end of the logical file is filled with zeros.
    if (m_pos > GetLength()) GrowTo(m_pos);
    while (count > 0) {
        if (m_pos < m_disk) {
            const size_t part = static_cast<size_t>(std::min<uint64_t>(count, m_disk - m_pos));
            WriteDisk(m_pos, data, part);
            data += part, count -= part, m_pos += part;
        } else if (m_pos < GetLength()) {
            const size_t at = static_cast<size_t>(m_pos - m_disk);
            const size_t part = std::min(count, m_tailCount - at);
            std::memcpy(m_tail.get() + at, data, part);
            data += part, count -= part, m_pos += part;
        } else {
            AppendTail(data, count);
            m_pos += count;
            count = 0;
        }
    }
}

size_t CStoreFile::Read(void* buffer, size_t count)
{
    auto* out = static_cast<BYTE*>(buffer);
    size_t delivered = 0;
    while (count > 0 && m_pos < GetLength()) {
        if (m_pos < m_disk) {
            const size_t part = static_cast<size_t>(std::min<uint64_t>(count, m_disk - m_pos));
            const ssize_t n = ::pread(m_fd, out, part, static_cast<off_t>(m_pos));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) AfxThrowFileException(CFileException::ErrnoToCause(errno), errno, m_path);
            if (n == 0) break;
            out += n, count -= static_cast<size_t>(n), m_pos += static_cast<uint64_t>(n);
            delivered += static_cast<size_t>(n);
        } else {
            const size_t at = static_cast<size_t>(m_pos - m_disk);
            const size_t part = std::min(count, m_tailCount - at);
            std::memcpy(out, m_tail.get() + at, part);
            out += part, count -= part, m_pos += part, delivered += part;
        }
    }
    return delivered;
}

void CStoreFile::GrowTo(uint64_t length)
{
    if (length <= GetLength()) return;
    Flush();
    if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0)
        AfxThrowFileException(CFileException::ErrnoToCause(errno), errno, m_path);
    m_disk = length;
}

void CStoreFile::Flush()
{
    if (m_fd < 0 || m_tailCount == 0) return;
    const size_t n = m_tailCount;
    m_tailCount = 0;
    WriteDisk(m_disk, m_tail.get(), n);
}

// ---- CLogDescriptor ----

CLogDescriptor::CLogDescriptor(CStoreFile& file, uint16_t version) : m_file(file), m_version(version)
{
    std::vector<BYTE> header;
    Put16(header, kMarker);
    Put16(header, version);
    Put32(header, 0);
    for (uint64_t v : {m_s1Offset, m_s1Length, m_s2Offset, m_s2Length})
        Put64(header, v);
    m_file.Seek(0);
    m_file.Write(header.data(), header.size());
    m_file.Seek(kHeaderSize);
}

void CLogDescriptor::Refuse() const
{
    AfxThrowFileException(CFileException::genericException, 0, m_file.GetPath());
}

void CLogDescriptor::Put(uint64_t at, uint64_t value)
{
    BYTE bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<BYTE>(value >> (8 * i));
    const uint64_t keep = m_file.GetPosition();
    m_file.Seek(at);
    m_file.Write(bytes, sizeof bytes);
    m_file.Seek(keep);
}

void CLogDescriptor::SetVersion(uint16_t version)
{
    m_version = version;
    const BYTE bytes[2] = {static_cast<BYTE>(version), static_cast<BYTE>(version >> 8)};
    const uint64_t keep = m_file.GetPosition();
    m_file.Seek(2);
    m_file.Write(bytes, 2);
    m_file.Seek(keep);
}

void CLogDescriptor::BeginSection1()
{
    if (m_writing1 || (m_writing2 && m_s2Length == 0) || m_s1Length != 0) Refuse();
    uint64_t start = std::max(m_file.GetPosition(), kHeaderSize);
    if (start >= m_s2Offset) start = std::max(start, m_s2Offset + m_s2Length);
    m_file.GrowTo(start);
    SetSection1Offset(start);
    m_file.Seek(start);
    m_writing1 = true;
}

void CLogDescriptor::BeginSection2()
{
    if (m_writing2 || (m_writing1 && m_s1Length == 0) || m_s2Length != 0) Refuse();
    uint64_t start = std::max(m_file.GetPosition(), kHeaderSize);
    if (start >= m_s1Offset) start = std::max(start, m_s1Offset + m_s1Length);
    m_file.GrowTo(start);
    SetSection2Offset(start);
    m_file.Seek(start);
    m_writing2 = true;
}

void CLogDescriptor::EndSection1()
{
    const uint64_t length = m_file.GetLength();
    if (!m_writing1 || length < m_s1Offset) Refuse();
    SetSection1Length(length - m_s1Offset);
    m_writing1 = false;
}

void CLogDescriptor::EndSection2(uint64_t length)
{
    if (!m_writing2) Refuse();
    const uint64_t end = length ? m_s2Offset + length : m_file.GetPosition();
    if (end < m_s2Offset || (m_s2Offset < m_s1Offset && end > m_s1Offset)) Refuse();
    m_file.GrowTo(end);
    SetSection2Length(end - m_s2Offset);
    m_writing2 = false;
}

void CLogDescriptor::Seek(CStoreFile& file, uint64_t offset, int origin)
{
    if (&file != &m_file && file.GetPath() != m_file.GetPath())
        AfxThrowFileException(CFileException::genericException, 0, file.GetPath());
    uint64_t base = 0;
    switch (origin) {
    case 0: base = m_s1Offset; break;
    case 1: base = m_s1Offset + m_s1Length; break;
    case 2: base = m_s2Offset; break;
    case 3: base = m_s2Offset + m_s2Length; break;
    default: Refuse();
    }
    file.Seek(base + offset);
}

// ---- CTraceCallFiles ----

bool CTraceCallFiles::OpenCallFiles(const CString& base, const char* suffix)
{
    const CString stem = base + (suffix ? suffix : "");
    if (!m_index.Create(stem + ".cdx")) return false;
    if (!m_records.Create(stem + ".cdr")) {
        m_index.Close();
        ::unlink(stem + ".cdx");
        return false;
    }
    m_calls = 0;
    return true;
}

void CTraceCallFiles::Close()
{
    m_index.Close();
    m_records.Close();
}

uint32_t CTraceCallFiles::AddCall()
{
    const uint32_t number = m_calls++;
    const BYTE none[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    m_index.Seek(4ull * number);
    m_index.Write(none, 4);
    return number;
}

void CTraceCallFiles::StoreCall(const stock_call& call, uint32_t number, const std::vector<uint32_t>& messages)
{
    const std::vector<BYTE> info = call.InfoBytes(65536);
    std::vector<BYTE> out;
    out.reserve(4 + sizeof call.m_Header + 9 + 40 + 40 + 89 + 8 + 4 * messages.size() + 8 + info.size());
    Put32(out, kRecordVersion);
    PutBytes(out, call.m_Header, sizeof call.m_Header);
    PutBytes(out, call.m_CallData, 9);
    PutBytes(out, call.m_CallData + 9, 40);  // calling party
    PutBytes(out, call.m_CallData + 49, 40); // called party
    PutBytes(out, call.m_CallData + 89, 89);
    Put32(out, number);
    Put32(out, static_cast<uint32_t>(messages.size()));
    for (uint32_t m : messages)
        Put32(out, m);
    Put32(out, static_cast<uint32_t>(call.m_SubPduKey.nIdx));
    Put32(out, static_cast<uint32_t>(call.m_SubPduKey.nSubIdx));
    PutBytes(out, info.data(), info.size());

    const uint64_t at = m_records.GetLength();
    if (at > 0xFFFFFFFEull) AfxThrowFileException(CFileException::diskFull, 0, m_records.GetPath());
    m_records.Seek(at);
    m_records.Write(out.data(), out.size());
    BYTE entry[4];
    for (int i = 0; i < 4; ++i)
        entry[i] = static_cast<BYTE>(at >> (8 * i));
    m_index.Seek(4ull * number);
    m_index.Write(entry, 4);
}

// ---- CTraceStore ----

void CTraceStore::SetWideOffsetLimitForTest(uint64_t limit)
{
    g_wideOffsetLimit = limit;
}

void CTraceStore::SetBlockRoomForTest(size_t room)
{
    g_blockRoom = room;
}

CTraceStore::~CTraceStore()
{
    try {
        CloseStore(true);
    } catch (...) {
    }
    for (auto& [key, open] : m_openCalls)
        stock_call::Release(open.m_Call);
}

int CTraceStore::GetExportKind(const char* path)
{
    const size_t n = path ? std::strlen(path) : 0;
    return n >= 4 && strcasecmp(path + n - 4, ".qdl") == 0 ? 5 : 0;
}

bool CTraceStore::CreateStore(const char* ocapPath)
{
    m_ocapPath = ocapPath;
    m_base = m_ocapPath;
    const int dot = m_base.ReverseFind('.');
    const int slash = m_base.ReverseFind('/');
    if (dot > slash) m_base = m_base.Left(dot);
    const CString ocap = m_base + ".ocap";
    if (!m_ocap.Create(ocap)) {
        m_error = CString("Unable to open ") + ocapPath;
        return false;
    }
    if (!m_callFiles.OpenCallFiles(m_base, "")) {
        m_ocap.Close();
        ::unlink(ocap);
        m_error = CString("Unable to open ") + ocapPath;
        return false;
    }
    m_descriptor = std::make_unique<CLogDescriptor>(m_ocap);
    m_descriptor->BeginSection1();
    m_nextMessage = 0;
    m_nextFrame = 1;
    m_offsets.assign(1, 0);
    m_blockFirst.clear();
    m_frameFields.clear();
    m_blockCount = 0;
    m_block.clear();
    m_blockMessages = 0;
    m_blockFirstMessage = 0;
    m_hasPrevious = false;
    m_tailWritten = false;
    return true;
}

void CTraceStore::StoreRecord(stock_msg& msg)
{
    using namespace zu_msg_header;
    if (!IsOpen() || m_tailWritten) return;
    const BYTE kind = msg.GetKind();
    if (kind == 5) return;
    const bool marker = kind == 100;
    msg.SetMessageNumber(marker ? -1 : m_nextMessage);
    msg.Set32(frameNumber, marker ? -1 : m_nextFrame);
    ++m_fields.m_Records;

    if (marker) {
        stock_call* call = msg.GetFirstCall();
        if (call && msg.FindCode(0)) {
            if (!m_openCalls.count(call)) {
                call->AddRef();
                m_openCalls.emplace(call, COpenCall{call, m_callFiles.AddCall(), {}});
            }
        } else if (call && msg.FindCode(1)) {
            auto it = m_openCalls.find(call);
            if (it != m_openCalls.end()) {
                m_callFiles.StoreCall(*call, it->second.m_Number, it->second.m_Messages);
                stock_call::Release(it->second.m_Call);
                m_openCalls.erase(it);
            }
            call->m_Listed = false;
        }
    } else {
        CFrameFields& f = m_frameFields.emplace_back(CFrameFields{
            msg.m_LinkType, msg.m_WireLength, msg.m_DecoderCode, msg.m_Direction, msg.GetExtras().m_HasExtension, {}});
        std::memcpy(f.m_Extension, msg.GetExtras().m_Extension, sizeof f.m_Extension);
        for (int64_t i = 0; i < msg.m_Calls.GetSize(); ++i) {
            auto it = m_openCalls.find(msg.m_Calls[i]);
            if (it != m_openCalls.end()) it->second.m_Messages.push_back(static_cast<uint32_t>(m_nextMessage));
        }
        const uint32_t weight = msg.m_Count & 0x7FFFFFFF;
        m_packets += weight == 0 || weight == 0x7FFFFFFF ? 1 : weight;
    }

    // The time since the previous message.
    const uint32_t seconds = HeaderU32(msg.m_Header, timeSeconds);
    const uint32_t nanos = HeaderU32(msg.m_Header, timeNanoseconds);
    const bool hasTime = !(seconds == 0xFFFFFFFF && nanos == 0xFFFFFFFF);
    if (!m_hasPrevious || !hasTime || marker) {
        HeaderPut32(msg.m_Header, secondTime, 0xFFFFFFFF);
        HeaderPut32(msg.m_Header, secondTime + 4, 0xFFFFFFFF);
    } else {
        int64_t s = static_cast<int64_t>(seconds) - m_previous[0];
        int64_t ns = static_cast<int64_t>(nanos) - m_previous[1];
        if (ns < 0) ns += 1000000000, --s;
        HeaderPut32(msg.m_Header, secondTime, static_cast<uint32_t>(s));
        HeaderPut32(msg.m_Header, secondTime + 4, static_cast<uint32_t>(ns));
    }
    if (!marker && hasTime) {
        m_hasPrevious = true;
        m_previous[0] = seconds;
        m_previous[1] = nanos;
    } else if (marker && m_markerClearsTime) {
        m_hasPrevious = false;
    }

    // Every record is bounded by the flat form's limit, so a block never passes its room: a
    // block that could not take one more record of the most size is written first.
    // The record goes straight behind the block's records; when the block could not take it, the
    // records before it are written as their own block first.
    const size_t before = m_block.size();
    const size_t size = msg.AppendFlat(m_block);
    if (before > 0 && before + std::max(size, kRecordBudget) > g_blockRoom) {
        std::vector<BYTE> record(m_block.begin() + static_cast<std::ptrdiff_t>(before), m_block.end());
        m_block.resize(before);
        WriteBlock();
        m_block = std::move(record);
    }
    if (m_block.size() == size) m_blockFirstMessage = m_nextMessage;
    if (!marker) {
        ++m_nextMessage;
        ++m_nextFrame;
        m_fields.m_Kept = static_cast<uint32_t>(m_nextMessage);
        if (++m_blockMessages == kBlockMessages) WriteBlock();
    }
}

void CTraceStore::WriteBlock()
{
    if (!IsOpen() || m_block.empty()) return;
    const uint64_t offset = m_offsets[m_blockCount];
    m_descriptor->Seek(m_ocap, offset, 0);
    m_ocap.Write(m_block.data(), m_block.size());
    m_descriptor->SetSection1Length(m_ocap.GetLength() - m_descriptor->GetSection1Offset());
    m_offsets.push_back(offset + m_block.size());
    m_blockFirst.push_back(m_blockFirstMessage);
    ++m_blockCount;
    // The room of an ordinary block is kept for the next one; a block that grew past it gives its
    // memory back.
    m_block.clear();
    if (m_block.capacity() > kKeptBlockRoom) m_block.shrink_to_fit();
    m_blockMessages = 0;
    m_blockFirstMessage = m_nextMessage;
}

void CTraceStore::WriteTail(const CDecodingSettings& settings)
{
    if (!IsOpen() || m_tailWritten) return;
    WriteBlock();
    // Section 1 ends at the last block's end.
    m_descriptor->Seek(m_ocap, m_offsets[m_blockCount], 0);
    m_descriptor->EndSection1();
    m_fields.m_Section1Length = m_descriptor->GetSection1Length();
    const bool wide = m_fields.m_Section1Length > g_wideOffsetLimit;
    if (wide) m_descriptor->SetVersion(CLogDescriptor::kVersionWide);

    CMemFile description;
    CDecodingSettings copy(settings);
    copy.Serialize(description, true);
    std::vector<BYTE> out(description.GetLength());
    description.SeekToBegin();
    if (!out.empty()) description.Read(out.data(), static_cast<UINT>(out.size()));
    WriteFields(out, m_fields);
    Put16(out, 0xFFFF);
    Put32(out, static_cast<uint32_t>(m_blockCount));
    for (size_t i = 0; i <= m_blockCount; ++i) {
        if (wide)
            Put64(out, m_offsets[i]);
        else
            Put32(out, static_cast<uint32_t>(m_offsets[i]));
    }
    Put32(out, 0);

    m_ocap.Seek(m_ocap.GetLength());
    m_descriptor->BeginSection2();
    m_ocap.Write(out.data(), out.size());
    m_descriptor->EndSection2();
    m_ocap.Flush();
    m_tailWritten = true;
}

void CTraceStore::CloseStore(bool del)
{
    if (!m_ocap.IsOpen()) return;
    m_descriptor.reset();
    m_ocap.Close();
    m_callFiles.Close();
    for (const char* ext : {".ocap.tmp", ".cdx.tmp", ".cdr.tmp"})
        ::unlink(m_base + ext);
    if (del)
        for (const char* ext : {".ocap", ".cdr", ".cdx"})
            ::unlink(m_base + ext);
    m_block.clear();
    m_block.shrink_to_fit();
    m_loaded.clear();
    m_loadedIndex = SIZE_MAX;
}

void CTraceStore::LoadBlock(size_t index)
{
    if (index == m_loadedIndex) return;
    const uint64_t size = m_offsets[index + 1] - m_offsets[index];
    std::vector<BYTE> data(size);
    m_descriptor->Seek(m_ocap, m_offsets[index], 0);
    if (m_ocap.Read(data.data(), data.size()) != data.size())
        AfxThrowFileException(CFileException::endOfFile, 0, m_ocap.GetPath());
    m_loaded = std::move(data);
    m_loadedIndex = index;
}

bool CTraceStore::ReadMessage(int32_t number, stock_msg& out)
{
    if (!IsOpen() || number < 0 || number >= m_nextMessage) return false;
    const std::vector<BYTE>* block = &m_block;
    if (number < m_blockFirstMessage || m_block.empty()) {
        const auto it = std::upper_bound(m_blockFirst.begin(), m_blockFirst.end(), number);
        if (it == m_blockFirst.begin()) return false;
        LoadBlock(static_cast<size_t>(it - m_blockFirst.begin()) - 1);
        block = &m_loaded;
    }
    size_t at = 0;
    while (at < block->size()) {
        stock_msg record;
        const int64_t used = record.FromFlat(block->data() + at, block->size() - at);
        if (used <= 0) return false;
        if (record.GetKind() != 100 && record.GetMessageNumber() == number) {
            if (out.FromFlat(block->data() + at, block->size() - at) <= 0) return false;
            RestoreFrameFields(out);
            return true;
        }
        at += static_cast<size_t>(used);
    }
    return false;
}

void CTraceStore::RestoreFrameFields(stock_msg& msg) const
{
    const int32_t number = msg.GetMessageNumber();
    if (msg.GetKind() == 100 || number < 0 || static_cast<size_t>(number) >= m_frameFields.size()) return;
    const CFrameFields& f = m_frameFields[static_cast<size_t>(number)];
    msg.m_LinkType = f.m_LinkType;
    msg.m_WireLength = f.m_WireLength;
    msg.m_DecoderCode = f.m_DecoderCode;
    msg.m_Direction = f.m_Direction;
    if (f.m_HasExtension || msg.HasExtras()) {
        stock_msg::CExtras& extras = msg.Extras();
        extras.m_HasExtension = f.m_HasExtension;
        std::memcpy(extras.m_Extension, f.m_Extension, sizeof extras.m_Extension);
    }
}

int64_t CTraceStore::FindBlock(int32_t number) const
{
    if (!IsOpen() || number < 0 || number >= m_nextMessage) return -1;
    if (number >= m_blockFirstMessage && !m_block.empty()) return static_cast<int64_t>(m_blockCount);
    const auto it = std::upper_bound(m_blockFirst.begin(), m_blockFirst.end(), number);
    if (it == m_blockFirst.begin()) return -1;
    return static_cast<int64_t>(it - m_blockFirst.begin()) - 1;
}

bool CTraceStore::GetBlockBytes(size_t index, const BYTE*& data, size_t& size)
{
    data = nullptr;
    size = 0;
    if (!IsOpen() || index > m_blockCount) return false;
    const std::vector<BYTE>* block = &m_block;
    if (index < m_blockCount) {
        LoadBlock(index);
        block = &m_loaded;
    }
    if (block->empty()) return false;
    data = block->data();
    size = block->size();
    return true;
}

bool ZuReadTraceStoreImage(const BYTE* data, size_t size, CTraceStoreImage& out)
{
    CCursor c{data, size};
    if (c.Get(2) != CLogDescriptor::kMarker) return false;
    out.m_Version = static_cast<uint16_t>(c.Get(2));
    c.Get(4);
    const uint64_t s1 = c.Get(8), s1len = c.Get(8), s2 = c.Get(8), s2len = c.Get(8);
    if (c.failed || (out.m_Version != CLogDescriptor::kVersion && out.m_Version != CLogDescriptor::kVersionWide))
        return false;
    if (s1 < CLogDescriptor::kHeaderSize || s1 > size || s1len > size - s1 || s2 < s1 + s1len || s2 > size ||
        s2len > size - s2)
        return false;
    // Section 2: the decoding settings, the trace fields, the block table.
    try {
        CMemFile section(data + s2, static_cast<size_t>(s2len));
        if (!out.m_Settings.Serialize(section, false)) return false;
        CCursor t{data + s2, static_cast<size_t>(s2len), static_cast<size_t>(section.GetPosition())};
        if (!ReadFields(t, out.m_Fields) || t.Get(2) != 0xFFFF) return false;
        const uint64_t blocks = t.Get(4);
        const int width = out.m_Version == CLogDescriptor::kVersionWide ? 8 : 4;
        if (t.failed || blocks + 1 > (t.size - t.at) / width) return false;
        out.m_Offsets.resize(blocks + 1);
        for (auto& o : out.m_Offsets)
            o = t.Get(width);
        if (t.Get(4) != 0 || t.failed || out.m_Offsets[0] != 0 || out.m_Offsets.back() != s1len) return false;
        // Every block lies inside section 1: the whole table ascends (from 0 to section 1's
        // length) before any block is read.
        if (!std::is_sorted(out.m_Offsets.begin(), out.m_Offsets.end())) return false;
        for (size_t i = 0; i < blocks; ++i) {
            const BYTE* block = data + s1 + out.m_Offsets[i];
            const size_t length = static_cast<size_t>(out.m_Offsets[i + 1] - out.m_Offsets[i]);
            size_t at = 0;
            while (at < length) {
                stock_msg record;
                const int64_t used = record.FromFlat(block + at, length - at);
                if (used <= 0) return false;
                if (record.GetKind() == 100)
                    ++out.m_Markers;
                else
                    ++out.m_Messages;
                at += static_cast<size_t>(used);
            }
        }
    } catch (const CException&) {
        return false;
    } catch (const std::exception&) {
        // Whatever else the image's bytes made go wrong in the readers of its sections is a bad
        // image as well.
        return false;
    }
    return true;
}
