// The pcapng block reader: sections of either byte order, interface descriptions with their
// time-stamp resolutions, packets (enhanced, simple and obsolete), name resolution, interface
// statistics and decryption secrets. The file is read in a stream, one block at a time, with
// 64-bit positions: memory never grows with the file.
//
// A block whose lengths contradict themselves never makes the reader look outside the block: the
// packet stream ends there with an error text that names the block's byte offset, and every
// packet delivered before it stays valid.
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "platform/String.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace zu_pcapng {
constexpr uint32_t blockSectionHeader = 0x0A0D0D0A;
constexpr uint32_t blockInterface = 1;
constexpr uint32_t blockObsoletePacket = 2;
constexpr uint32_t blockSimplePacket = 3;
constexpr uint32_t blockNameResolution = 4;
constexpr uint32_t blockInterfaceStatistics = 5;
constexpr uint32_t blockEnhancedPacket = 6;
constexpr uint32_t blockDecryptionSecrets = 10;
// The byte-order magic of a section written in the reader's byte order, and as it reads when
// the section was written in the other one.
constexpr uint32_t byteOrderMagic = 0x1A2B3C4D;
constexpr uint32_t byteOrderMagicSwapped = 0x4D3C2B1A;
// Limits of a block's total length (the 12 bytes of framing included).
constexpr uint32_t minBlockLength = 12;
constexpr uint32_t maxBlockLength = 0x1000000;
constexpr uint16_t optEndOfOptions = 0;
constexpr uint16_t optComment = 1;
constexpr uint16_t optTimeResolution = 9;
// The secrets type of a TLS key log.
constexpr uint32_t secretsTLSKeyLog = 0x544C534B;
constexpr size_t maxSecrets = 64;
// An interface whose if_tsresol cannot be represented.
constexpr uint64_t invalidResolution = UINT64_MAX;
constexpr size_t errorBufferSize = 4096;
} // namespace zu_pcapng

// One option: code, value length and a copy of the value padded with zeros to a multiple of 4.
struct pcapng_option
{
    uint16_t code = 0;
    uint16_t length = 0;
    std::vector<uint8_t> value;
};

// An owned option list in the order of the file; it keeps the end-of-options option as its last
// element when the block had one.
using pcapng_option_list = std::vector<pcapng_option>;

// One parsed block. The body fields that a block type has are filled by that type (every field
// in the reader's byte order); packet, secrets and unknown bodies are kept in `data`.
struct pcapng_block
{
    uint32_t type = 0;
    uint32_t total_length = 0;
    // Section header.
    uint32_t magic = 0; // exactly as read, not converted
    uint16_t major_version = 0;
    uint16_t minor_version = 0;
    int64_t section_length = 0;
    // Interface description.
    uint16_t link_type = 0;
    uint16_t reserved = 0;
    uint32_t snapshot_length = 0;
    // Packets and interface statistics.
    uint32_t interface_id = 0;
    uint16_t drops_count = 0;
    uint32_t timestamp_high = 0;
    uint32_t timestamp_low = 0;
    uint32_t captured_length = 0;
    uint32_t original_length = 0;
    // Decryption secrets.
    uint32_t secrets_type = 0;
    uint32_t secrets_length = 0;
    // Packet data, secrets data, name-resolution records (end record included) or the raw body.
    std::vector<uint8_t> data;
    pcapng_option_list options;
    // Used only to free chains.
    std::unique_ptr<pcapng_block> next;

    pcapng_block() = default;
    pcapng_block(const pcapng_block&) = delete;
    pcapng_block& operator=(const pcapng_block&) = delete;
    ~pcapng_block();
};

// A name-resolution record exactly as in the file: record type, value length and value.
struct _light_name_resolution_record
{
    uint16_t record_type = 0;
    uint16_t value_length = 0;
    std::vector<uint8_t> value;
};

// One name-resolution block of the file: its records (the end record included) and options.
struct light_pcapng_name_resolution_block
{
    CArrayEx<_light_name_resolution_record> records;
    pcapng_option_list options;
};

// One interface of the section.
struct light_pcapng_iface_info
{
    uint16_t link_type = 0;
    uint32_t snapshot_length = 0;
    // Time-stamp units per second; zu_pcapng::invalidResolution when not representable.
    uint64_t resolution = 1000000;
    pcapng_option_list options;
    bool statistics_present = false;
    uint32_t statistics_seconds = 0;
    uint32_t statistics_nanoseconds = 0;
    pcapng_option_list statistics_options;
};

// One decryption-secrets block.
struct pcapng_secrets_entry
{
    uint32_t type = 0;
    uint32_t length = 0;
    std::vector<uint8_t> data;
};

// What the reader learns about the file. Value semantics: a copy copies every list and secret.
struct pcapng_file_info
{
    uint16_t major_version = 0;
    uint16_t minor_version = 0;
    bool byte_swapped = false;
    pcapng_option_list section_options;
    CArrayEx<light_pcapng_iface_info> interfaces;
    bool section_length_unspecified = false;
    uint32_t secrets_count = 0;
    pcapng_secrets_entry secrets[zu_pcapng::maxSecrets];
    bool secrets_after_interface = false;
    CArrayEx<light_pcapng_name_resolution_block> name_resolution;
    bool name_resolution_among_packets = false;
};

// The open reader.
struct pcapng_handle
{
    std::unique_ptr<pcapng_block> section_header;
    pcapng_file_info* info = nullptr;
    bool owns_info = false;
    std::FILE* file = nullptr;
    bool write = false; // always off: capture files are only read
    // The file offset of the next block, and why the packet stream ended early (empty at a
    // clean end of the file).
    uint64_t offset = 0;
    CString error;
    std::vector<char> buffer;   // stdio buffer
    std::vector<uint8_t> block; // the block being read
    ~pcapng_handle();
};

// Filled by pcapng_read_packet.
struct pcapng_packet_info
{
    uint32_t interface_id = 0;
    uint32_t seconds = 0;
    uint32_t nanoseconds = 0;
    uint32_t captured_length = 0;
    uint32_t original_length = 0;
    uint32_t link_type = 0;
    // In: the caller's comment buffer; out: kept when the packet has a comment, else null.
    char* comment = nullptr;
    uint16_t comment_capacity = 0;
    int32_t comment_length = -1;
};

// Reads one block at the file's position; the byte-swap flag is null only for the very first
// block of a file. Null at the end of the file or for a block that cannot be read; `error`
// (when given) then says why, or stays empty at a clean end of the file.
std::unique_ptr<pcapng_block> pcapng_read_block(std::FILE* file, const bool* byteSwap, uint64_t offset,
                                                CString* error = nullptr);

// Opens the file and reads the section header and the header blocks after it. Null with the
// reason in errorText (a buffer of zu_pcapng::errorBufferSize bytes) on failure. With a null
// info the handle allocates one of its own.
pcapng_handle* pcapng_open(const char* path, char* errorText, pcapng_file_info* info);
// Reads blocks up to the next packet; 1 for a packet, 0 at the end of the file or at a block
// that cannot be read (`pcapng_last_error` then tells which). At most `capacity` bytes of data
// are copied; the reported captured length is the block's. With an options output, a packet that
// has options beside its comment gets a copy of its whole list there.
int pcapng_read_packet(pcapng_handle* handle, pcapng_packet_info* info, uint8_t* buffer, uint32_t capacity,
                       std::unique_ptr<pcapng_option_list>* options);
// Why the packet stream ended before the end of the file (empty after a clean end).
const CString& pcapng_last_error(const pcapng_handle* handle);
// Closes the file and frees the handle; the file info too when asked.
void pcapng_close(pcapng_handle* handle, bool freeFileInfo);

// The list in file encoding (code, length, value padded to 4), byte-swapped when asked.
std::vector<uint8_t> pcapng_flatten_options(const pcapng_option_list& options, bool byteSwap);
const pcapng_option* pcapng_find_option(const pcapng_block& block, uint16_t code);
pcapng_option_list pcapng_copy_options(const pcapng_option_list& options);
void pcapng_free_options(pcapng_option_list& options);
// Frees the block and every block linked after it.
void pcapng_free_block(std::unique_ptr<pcapng_block> block);

void pcapng_file_info_init(pcapng_file_info& info);
void pcapng_file_info_copy(pcapng_file_info& target, const pcapng_file_info& source);
void pcapng_file_info_destroy(pcapng_file_info& info);
void pcapng_file_info_clear(pcapng_file_info& info);
// The interface's link type, -1 for an unknown interface.
int32_t pcapng_link_type_of(const pcapng_file_info& info, uint32_t interfaceId);
// A time stamp in the interface's resolution as seconds and nanoseconds (exact for every
// resolution up to 2^64 - 1; 1,000,000 units per second for an unknown interface).
void pcapng_time_of(uint32_t high, uint32_t low, const pcapng_file_info& info, uint32_t interfaceId, uint32_t& seconds,
                    uint32_t& nanoseconds);
// The resolution an if_tsresol value stands for (zu_pcapng::invalidResolution when invalid).
uint64_t pcapng_resolution_of(uint8_t tsresol);
