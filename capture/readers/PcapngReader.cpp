#include "capture/readers/PcapngReader.h"

#include "capture/readers/ByteOrder.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace zu_pcapng;
using zu_capture_bytes::Load16;
using zu_capture_bytes::Load32;

namespace {

// A block read into a buffer: the fixed fields of its type, and where its data and options lie
// inside the buffer. Nothing here points outside the block.
struct BlockView
{
    uint32_t type = 0;
    uint32_t totalLength = 0;
    uint32_t magic = 0;
    uint16_t major = 0;
    uint16_t minor = 0;
    int64_t sectionLength = 0;
    uint16_t linkType = 0;
    uint16_t reserved = 0;
    uint32_t snapshotLength = 0;
    uint32_t interfaceId = 0;
    uint16_t drops = 0;
    uint32_t tsHigh = 0;
    uint32_t tsLow = 0;
    uint32_t capturedLength = 0;
    uint32_t originalLength = 0;
    uint32_t secretsType = 0;
    uint32_t secretsLength = 0;
    const uint8_t* data = nullptr;
    size_t dataLength = 0;
    const uint8_t* options = nullptr;
    size_t optionsLength = 0;
};

size_t Pad4(size_t n)
{
    return (n + 3) & ~size_t(3);
}

CString OffsetText(uint64_t offset)
{
    CString s;
    s.Format("%llu", static_cast<unsigned long long>(offset));
    return s;
}

CString Damaged(uint64_t offset, const char* why)
{
    return "damaged block at byte offset " + OffsetText(offset) + ": " + why;
}

// Reads exactly n bytes; the count read otherwise.
size_t ReadSome(std::FILE* file, void* to, size_t n)
{
    return n ? std::fread(to, 1, n, file) : 0;
}

// Reads one block into `raw` (type, length and, for the first block of a file, the byte-order
// magic decided here). False at the end of the file (error left empty) or for a block that
// cannot be read (error set).
bool ReadRawBlock(std::FILE* file, bool* swapOut, const bool* byteSwap, uint64_t offset, std::vector<uint8_t>& raw,
                  CString& error)
{
    uint8_t head[12];
    const size_t got = ReadSome(file, head, 8);
    if (got == 0) {
        if (std::ferror(file)) error = "cannot read at byte offset " + OffsetText(offset) + ": " + std::strerror(errno);
        return false;
    }
    if (got < 8) {
        error = "the file ends inside the block header at byte offset " + OffsetText(offset);
        return false;
    }
    uint32_t type = Load32(head, false);
    uint32_t length = Load32(head + 4, false);
    size_t already = 8;
    bool swap = false;
    if (byteSwap) {
        swap = *byteSwap;
    } else if (type == blockSectionHeader && length != 0) {
        if (ReadSome(file, head + 8, 4) < 4) {
            error = "the file ends inside the section header at byte offset " + OffsetText(offset);
            return false;
        }
        already = 12;
        swap = Load32(head + 8, false) == byteOrderMagicSwapped;
    }
    if (swap) {
        type = zu_capture_bytes::Swap32(type);
        length = zu_capture_bytes::Swap32(length);
    }
    *swapOut = swap;
    if (length < minBlockLength || length > maxBlockLength) {
        CString why;
        why.Format("total length %u outside 12 to 16777216", length);
        error = Damaged(offset, why);
        return false;
    }
    if (length % 4 != 0) {
        CString why;
        why.Format("total length %u is not a multiple of 4", length);
        error = Damaged(offset, why);
        return false;
    }
    if (already > length) {
        error = Damaged(offset, "total length shorter than its section header");
        return false;
    }
    raw.resize(length);
    std::memcpy(raw.data(), head, already);
    if (ReadSome(file, raw.data() + already, length - already) < length - already) {
        error = "the file ends inside the block at byte offset " + OffsetText(offset);
        return false;
    }
    // Keep type and length in the reader's byte order at the front of the buffer.
    zu_capture_bytes::Store32(raw.data(), type);
    zu_capture_bytes::Store32(raw.data() + 4, length);
    return true;
}

// Parses a raw block into a view. False (error set) when its lengths contradict themselves.
bool ParseBlock(const std::vector<uint8_t>& raw, bool swap, uint64_t offset, BlockView& v, CString& error)
{
    v = BlockView{};
    v.type = Load32(raw.data(), false);
    v.totalLength = Load32(raw.data() + 4, false);
    const uint8_t* body = raw.data() + 8;
    const size_t bodyLength = v.totalLength - 12; // the trailing copy of the length is not part of it
    size_t fixed = 0;
    auto need = [&](size_t n) {
        if (bodyLength >= n) return true;
        error = Damaged(offset, "body shorter than the fixed part of its type");
        return false;
    };
    // The packet, secrets or record data of a body, checked against the room the body has.
    auto takeData = [&](size_t at, size_t n, const char* what) {
        if (n > bodyLength - at) {
            CString why;
            why.Format("%s length %zu reaches past the block", what, n);
            error = Damaged(offset, why);
            return false;
        }
        v.data = body + at;
        v.dataLength = n;
        fixed = at + Pad4(n);
        return true;
    };
    switch (v.type) {
    case blockSectionHeader:
        if (!need(16)) return false;
        v.magic = Load32(body, false);
        v.major = Load16(body + 4, swap);
        v.minor = Load16(body + 6, swap);
        v.sectionLength = static_cast<int64_t>(zu_capture_bytes::Load64(body + 8, swap));
        fixed = 16;
        break;
    case blockInterface:
        if (!need(8)) return false;
        v.linkType = Load16(body, swap);
        v.reserved = Load16(body + 2, swap);
        v.snapshotLength = Load32(body + 4, swap);
        fixed = 8;
        break;
    case blockObsoletePacket:
    case blockEnhancedPacket:
        // The same layout but for the interface number: 16 bits and a drops count in the
        // obsolete block, 32 bits in the enhanced one.
        if (!need(20)) return false;
        if (v.type == blockObsoletePacket) {
            v.interfaceId = Load16(body, swap);
            v.drops = Load16(body + 2, swap);
        } else {
            v.interfaceId = Load32(body, swap);
        }
        v.tsHigh = Load32(body + 4, swap);
        v.tsLow = Load32(body + 8, swap);
        v.capturedLength = Load32(body + 12, swap);
        v.originalLength = Load32(body + 16, swap);
        if (!takeData(20, v.capturedLength, "captured")) return false;
        break;
    case blockSimplePacket:
        if (!need(4)) return false;
        v.originalLength = Load32(body, swap);
        v.data = body + 4;
        v.dataLength = bodyLength - 4;
        v.capturedLength = std::min<uint32_t>(v.originalLength, static_cast<uint32_t>(v.dataLength));
        return true; // a simple packet has no options
    case blockNameResolution: {
        size_t at = 0;
        bool ended = false;
        while (at + 4 <= bodyLength) {
            const uint16_t recordType = Load16(body + at, swap);
            const uint16_t valueLength = Load16(body + at + 2, swap);
            if (Pad4(valueLength) > bodyLength - at - 4) {
                error = Damaged(offset, "name-resolution record reaches past the block");
                return false;
            }
            at += 4 + Pad4(valueLength);
            if (recordType == 0) {
                ended = true;
                break;
            }
        }
        v.data = body;
        v.dataLength = at;
        fixed = ended ? at : bodyLength;
        break;
    }
    case blockInterfaceStatistics:
        if (!need(12)) return false;
        v.interfaceId = Load32(body, swap);
        v.tsHigh = Load32(body + 4, swap);
        v.tsLow = Load32(body + 8, swap);
        fixed = 12;
        break;
    case blockDecryptionSecrets:
        if (!need(8)) return false;
        v.secretsType = Load32(body, swap);
        v.secretsLength = Load32(body + 4, swap);
        if (!takeData(8, v.secretsLength, "secrets")) return false;
        break;
    default:
        v.data = body;
        v.dataLength = bodyLength;
        return true; // unknown blocks keep their raw body and no options
    }
    if (fixed < bodyLength) {
        v.options = body + fixed;
        v.optionsLength = bodyLength - fixed;
    }
    return true;
}

// Walks an option area. The callback gets code, length and the value inside the block; it
// answers false to stop.
template <typename F> void ForEachOption(const uint8_t* p, size_t n, bool swap, F&& f)
{
    size_t at = 0;
    while (p && n - at >= 4) {
        const uint16_t code = Load16(p + at, swap);
        const uint16_t length = Load16(p + at + 2, swap);
        const size_t room = n - at - 4;
        if (code == optEndOfOptions) {
            // Kept only as a proper end: no value and nothing after it.
            if (length == 0 && room == 0) f(code, length, p + at + 4);
            return;
        }
        if (Pad4(length) > room) return;
        if (!f(code, length, p + at + 4)) return;
        at += 4 + Pad4(length);
    }
}

pcapng_option_list OptionsOf(const BlockView& v, bool swap)
{
    pcapng_option_list list;
    ForEachOption(v.options, v.optionsLength, swap, [&](uint16_t code, uint16_t length, const uint8_t* value) {
        pcapng_option o;
        o.code = code;
        o.length = length;
        o.value.assign(value, value + length);
        o.value.resize(Pad4(length), 0);
        list.push_back(std::move(o));
        return true;
    });
    return list;
}

std::unique_ptr<pcapng_block> MakeBlock(const BlockView& v, bool swap)
{
    auto b = std::make_unique<pcapng_block>();
    b->type = v.type;
    b->total_length = v.totalLength;
    b->magic = v.magic;
    b->major_version = v.major;
    b->minor_version = v.minor;
    b->section_length = v.sectionLength;
    b->link_type = v.linkType;
    b->reserved = v.reserved;
    b->snapshot_length = v.snapshotLength;
    b->interface_id = v.interfaceId;
    b->drops_count = v.drops;
    b->timestamp_high = v.tsHigh;
    b->timestamp_low = v.tsLow;
    b->captured_length = v.capturedLength;
    b->original_length = v.originalLength;
    b->secrets_type = v.secretsType;
    b->secrets_length = v.secretsLength;
    if (v.data) b->data.assign(v.data, v.data + v.dataLength);
    b->options = OptionsOf(v, swap);
    return b;
}

void AddInterface(pcapng_file_info& info, const BlockView& v, bool swap)
{
    light_pcapng_iface_info iface;
    iface.link_type = v.linkType;
    iface.snapshot_length = v.snapshotLength;
    uint8_t tsresol = 6;
    ForEachOption(v.options, v.optionsLength, swap, [&](uint16_t code, uint16_t length, const uint8_t* value) {
        if (code != optTimeResolution) return true;
        if (length >= 1) tsresol = value[0];
        return false;
    });
    iface.resolution = pcapng_resolution_of(tsresol);
    iface.options = OptionsOf(v, swap);
    info.interfaces.Add(std::move(iface));
}

void AddSecrets(pcapng_file_info& info, const BlockView& v)
{
    if (info.secrets_count >= maxSecrets) return;
    pcapng_secrets_entry& e = info.secrets[info.secrets_count++];
    e.type = v.secretsType;
    e.length = v.secretsLength;
    e.data.assign(v.data, v.data + v.dataLength);
}

void AddNameResolution(pcapng_file_info& info, const BlockView& v, bool swap)
{
    light_pcapng_name_resolution_block nrb;
    size_t at = 0;
    bool ended = false;
    while (at + 4 <= v.dataLength) {
        _light_name_resolution_record r;
        r.record_type = Load16(v.data + at, swap);
        r.value_length = Load16(v.data + at + 2, swap);
        r.value.assign(v.data + at + 4, v.data + at + 4 + r.value_length);
        at += 4 + Pad4(r.value_length);
        ended = r.record_type == 0;
        nrb.records.Add(std::move(r));
        if (ended) break;
    }
    if (!ended) nrb.records.Add(_light_name_resolution_record{});
    nrb.options = OptionsOf(v, swap);
    info.name_resolution.Add(std::move(nrb));
}

void AddStatistics(pcapng_file_info& info, const BlockView& v, bool swap)
{
    if (v.interfaceId >= static_cast<uint64_t>(info.interfaces.GetSize())) return;
    light_pcapng_iface_info& iface = info.interfaces[v.interfaceId];
    iface.statistics_present = true;
    pcapng_time_of(v.tsHigh, v.tsLow, info, v.interfaceId, iface.statistics_seconds, iface.statistics_nanoseconds);
    iface.statistics_options = OptionsOf(v, swap);
}

void SetError(char* errorText, const char* text)
{
    if (!errorText) return;
    std::strncpy(errorText, text, errorBufferSize - 1);
    errorText[errorBufferSize - 1] = 0;
}

} // namespace

pcapng_block::~pcapng_block()
{
    // Free a chain without recursing once per block.
    std::unique_ptr<pcapng_block> rest = std::move(next);
    while (rest)
        rest = std::move(rest->next);
}

pcapng_handle::~pcapng_handle()
{
    if (file) std::fclose(file);
    if (owns_info) delete info;
}

uint64_t pcapng_resolution_of(uint8_t tsresol)
{
    const unsigned power = tsresol & 0x7F;
    if (!(tsresol & 0x80)) {
        if (power >= 20) return invalidResolution;
        uint64_t r = 1;
        for (unsigned i = 0; i < power; ++i)
            r *= 10;
        return r;
    }
    if (tsresol & 0x40) return invalidResolution;
    return uint64_t(1) << power;
}

void pcapng_time_of(uint32_t high, uint32_t low, const pcapng_file_info& info, uint32_t interfaceId, uint32_t& seconds,
                    uint32_t& nanoseconds)
{
    const uint64_t units = (uint64_t(high) << 32) | low;
    const uint64_t r = interfaceId < static_cast<uint64_t>(info.interfaces.GetSize())
                           ? info.interfaces[interfaceId].resolution
                           : 1000000;
    seconds = static_cast<uint32_t>(units / r);
    nanoseconds = static_cast<uint32_t>(static_cast<unsigned __int128>(units % r) * 1000000000u / r);
}

std::unique_ptr<pcapng_block> pcapng_read_block(std::FILE* file, const bool* byteSwap, uint64_t offset, CString* error)
{
    std::vector<uint8_t> raw;
    CString why;
    bool swap = false;
    BlockView v;
    if (!ReadRawBlock(file, &swap, byteSwap, offset, raw, why) || !ParseBlock(raw, swap, offset, v, why)) {
        if (error) *error = why;
        return nullptr;
    }
    return MakeBlock(v, swap);
}

pcapng_handle* pcapng_open(const char* path, char* errorText, pcapng_file_info* info)
{
    // Only a regular file is read, and opening never blocks on a FIFO or a device.
    CFileException failure;
    const int fd = ZuOpenRegularFile(path, O_RDONLY, 0, &failure);
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!file) {
        if (fd >= 0) ::close(fd);
        // The system's text for an open that failed; what a path that is no file is, named.
        const CString why = fd >= 0                     ? CString("could not open file")
                            : failure.m_pNotRegularKind ? failure.GetErrorMessage()
                            : failure.m_lOsError        ? CString(std::strerror(failure.m_lOsError))
                                                        : CString("could not open file");
        SetError(errorText, why.GetString());
        return nullptr;
    }
    auto handle = std::make_unique<pcapng_handle>();
    handle->file = file;
    handle->buffer.resize(1 << 18);
    std::setvbuf(file, handle->buffer.data(), _IOFBF, handle->buffer.size());
    std::vector<uint8_t> raw;
    CString why;
    bool swap = false;
    BlockView v;
    if (!ReadRawBlock(file, &swap, nullptr, 0, raw, why) || !ParseBlock(raw, swap, 0, v, why)) {
        SetError(errorText, "failed to read SHB");
        return nullptr;
    }
    if (v.type != blockSectionHeader) {
        SetError(errorText, "first block is not SHB");
        return nullptr;
    }
    if (!info) {
        info = new pcapng_file_info;
        handle->owns_info = true;
    }
    handle->info = info;
    handle->section_header = MakeBlock(v, swap);
    info->major_version = v.major;
    info->minor_version = v.minor;
    info->byte_swapped = swap;
    info->section_length_unspecified = v.sectionLength == -1;
    info->section_options = handle->section_header->options;
    handle->offset = v.totalLength;
    bool interfaceSeen = false;
    for (;;) {
        const uint64_t at = handle->offset;
        CString error;
        bool blockSwap = false;
        if (!ReadRawBlock(file, &blockSwap, &info->byte_swapped, at, raw, error) ||
            !ParseBlock(raw, swap, at, v, error)) {
            // The end of the file, or a block that ends the stream before the first packet.
            handle->error = error;
            return handle.release();
        }
        if (v.type == blockInterface) {
            AddInterface(*info, v, swap);
            interfaceSeen = true;
        } else if (v.type == blockDecryptionSecrets) {
            AddSecrets(*info, v);
            if (interfaceSeen) info->secrets_after_interface = true;
        } else if (v.type == blockNameResolution) {
            AddNameResolution(*info, v, swap);
        } else {
            if (fseeko(file, static_cast<off_t>(at), SEEK_SET) != 0) {
                handle->error = "cannot return to byte offset " + OffsetText(at);
            }
            return handle.release();
        }
        handle->offset += v.totalLength;
    }
}

int pcapng_read_packet(pcapng_handle* handle, pcapng_packet_info* out, uint8_t* buffer, uint32_t capacity,
                       std::unique_ptr<pcapng_option_list>* options)
{
    if (!handle || !handle->file || !handle->error.IsEmpty()) return 0;
    pcapng_file_info& info = *handle->info;
    const bool swap = info.byte_swapped;
    std::vector<uint8_t>& raw = handle->block;
    BlockView v;
    for (;;) {
        const uint64_t at = handle->offset;
        bool blockSwap = false;
        if (!ReadRawBlock(handle->file, &blockSwap, &swap, at, raw, handle->error) ||
            !ParseBlock(raw, swap, at, v, handle->error))
            return 0;
        handle->offset += v.totalLength;
        if (v.type == blockEnhancedPacket || v.type == blockObsoletePacket || v.type == blockSimplePacket) break;
        if (v.type == blockNameResolution) {
            AddNameResolution(info, v, swap);
            info.name_resolution_among_packets = true;
        } else if (v.type == blockInterfaceStatistics) {
            AddStatistics(info, v, swap);
        } else if (v.type == blockDecryptionSecrets) {
            AddSecrets(info, v);
        }
    }
    const uint64_t interfaces = static_cast<uint64_t>(info.interfaces.GetSize());
    if (v.type == blockSimplePacket) {
        out->interface_id = 0;
        out->seconds = 0;
        out->nanoseconds = 0;
        out->link_type = interfaces ? info.interfaces[0].link_type : 0;
    } else {
        out->interface_id = v.interfaceId;
        pcapng_time_of(v.tsHigh, v.tsLow, info, v.interfaceId, out->seconds, out->nanoseconds);
        out->link_type = v.interfaceId < interfaces ? info.interfaces[v.interfaceId].link_type : 0;
    }
    out->captured_length = v.capturedLength;
    out->original_length = v.originalLength;
    if (buffer) std::memcpy(buffer, v.data, std::min<size_t>(v.capturedLength, capacity));
    bool hasComment = false;
    size_t others = 0;
    ForEachOption(v.options, v.optionsLength, swap, [&](uint16_t code, uint16_t length, const uint8_t* value) {
        if (code == optComment && !hasComment) {
            hasComment = true;
            if (out->comment) std::memcpy(out->comment, value, std::min<size_t>(length, out->comment_capacity));
            out->comment_length = length;
        } else if (code != optEndOfOptions) {
            ++others;
        }
        return true;
    });
    if (!hasComment) {
        out->comment = nullptr;
        out->comment_length = -1;
    }
    if (options) {
        if (others > 0)
            *options = std::make_unique<pcapng_option_list>(OptionsOf(v, swap));
        else
            options->reset();
    }
    return 1;
}

const CString& pcapng_last_error(const pcapng_handle* handle)
{
    static const CString none;
    return handle ? handle->error : none;
}

void pcapng_close(pcapng_handle* handle, bool freeFileInfo)
{
    if (!handle) return;
    // A file info the handle made is its own; a caller's is emptied when asked, and stays the
    // caller's object.
    if (freeFileInfo && !handle->owns_info && handle->info) pcapng_file_info_destroy(*handle->info);
    delete handle;
}

std::vector<uint8_t> pcapng_flatten_options(const pcapng_option_list& options, bool byteSwap)
{
    std::vector<uint8_t> out;
    for (const pcapng_option& o : options) {
        const size_t at = out.size();
        out.resize(at + 4 + Pad4(o.length), 0);
        zu_capture_bytes::Store16(out.data() + at, byteSwap ? zu_capture_bytes::Swap16(o.code) : o.code);
        zu_capture_bytes::Store16(out.data() + at + 2, byteSwap ? zu_capture_bytes::Swap16(o.length) : o.length);
        if (!o.value.empty())
            std::memcpy(out.data() + at + 4, o.value.data(), std::min<size_t>(o.value.size(), Pad4(o.length)));
    }
    return out;
}

const pcapng_option* pcapng_find_option(const pcapng_block& block, uint16_t code)
{
    for (const pcapng_option& o : block.options)
        if (o.code == code) return &o;
    return nullptr;
}

pcapng_option_list pcapng_copy_options(const pcapng_option_list& options)
{
    return options;
}

void pcapng_free_options(pcapng_option_list& options)
{
    pcapng_option_list().swap(options);
}

void pcapng_free_block(std::unique_ptr<pcapng_block> block)
{
    block.reset();
}

void pcapng_file_info_init(pcapng_file_info& info)
{
    info = pcapng_file_info{};
}

void pcapng_file_info_copy(pcapng_file_info& target, const pcapng_file_info& source)
{
    target = source;
}

void pcapng_file_info_destroy(pcapng_file_info& info)
{
    info = pcapng_file_info{};
}

void pcapng_file_info_clear(pcapng_file_info& info)
{
    info.major_version = 0;
    info.minor_version = 0;
}

int32_t pcapng_link_type_of(const pcapng_file_info& info, uint32_t interfaceId)
{
    if (interfaceId >= static_cast<uint64_t>(info.interfaces.GetSize())) return -1;
    return info.interfaces[interfaceId].link_type;
}
