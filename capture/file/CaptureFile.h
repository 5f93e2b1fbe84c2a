// Capture file access of the capture import: one object opens a pcap or a pcapng capture and
// turns each packet into a frame record for the trace store's load; and the per-user paths and
// file names of the import and of the trace store.
#pragma once

#include "capture/readers/PcapFile.h"
#include "capture/readers/PcapngReader.h"
#include "platform/String.h"

#include <cstdint>
#include <memory>
#include <vector>

class CPr_IPFamily;
class CTraceCreator;
class IZuCaptureImportUI;

// A frame record: byte 0 is 0, byte 1 the kind 56, bytes 2-3 the length of the part from byte 4
// on (data length + 17; all ones when it does not fit 16 bits: the length is m_Length), byte 4
// the link code, bytes 5-8 the original length (-1 when equal to the captured length), bytes
// 9-12 the interface (-1 for a classic file), the data from byte 13, then the time stamp (u32
// seconds, u32 nanoseconds).
struct CCaptureFrame
{
    static constexpr uint32_t kMaxData = 65519;
    static constexpr size_t kCapacity = 65540;
    std::vector<BYTE> m_Record = std::vector<BYTE>(kCapacity);
    // The length of the part from byte 4 on, kept at 32 bits.
    uint32_t m_Length = 0;
    uint32_t DataLength() const { return m_Length - 17; }
    const BYTE* Data() const { return m_Record.data() + 13; }
};

// What ReadFrame gives besides the record.
struct CCaptureFrameExtras
{
    CString m_Comment;
    int32_t m_CommentLength = -1;
    int32_t m_Interface = -1;
    std::vector<uint8_t> m_Options;
    bool m_OptionsPresent = false;
    // The eight octets after an extended classic record header, as they lie in the file.
    PcapRecordExtension m_Extension;
    bool m_ExtensionPresent = false;
};

class CCaptureFile
{
public:
    CCaptureFile();
    CCaptureFile(const CCaptureFile&) = delete;
    CCaptureFile& operator=(const CCaptureFile&) = delete;
    ~CCaptureFile();

    // The empty text on success, else "Failed to open '<path>' for reading:\n<reason>".
    CString Open(const char* path);
    // Opens the capture, lets the user confirm the decoding settings and loads the whole capture
    // into a new trace object, handed out also when the load failed. The empty text on success,
    // "Canceled" when the user cancelled, else the error.
    CString ImportToTrace(const char* path, std::unique_ptr<CTraceCreator>& trace, IZuCaptureImportUI& ui,
                          const CPr_IPFamily* family = nullptr);
    // The capture's distinct link types in order of first appearance.
    std::vector<int32_t> GetLinkTypes() const;
    // Reads the next packet into the frame. False with stop set at the end or a read failure;
    // false with the error text for a named but unsupported link type; false with neither for a
    // Frame Relay packet that carries no IPv4.
    bool ReadFrame(CCaptureFrame& frame, bool& stop, CString& error, CCaptureFrameExtras* extras = nullptr);
    uint64_t GetPosition() const;
    uint64_t GetFileSize() const { return m_nFileSize; }
    const CString& GetPath() const { return m_strPath; }
    const PcapFileHeader* GetPcapHeader() const { return m_pHeader; }
    const pcapng_file_info* GetPcapngInfo() const { return m_pInfo; }

private:
    void Close();

    CPcapFile m_pcap;
    PcapFileHeader m_header{};
    PcapFileHeader* m_pHeader = nullptr;
    pcapng_file_info m_info;
    pcapng_file_info* m_pInfo = nullptr;
    pcapng_handle* m_pHandle = nullptr;
    uint64_t m_nFileSize = 0;
    CString m_strPath;
    // The link type of the frame read last, its link code and whether the import takes it (the
    // answers depend on the type alone).
    // The room a packet's comment is read into (kept from packet to packet).
    std::vector<char> m_comment;
    int32_t m_nCheckedLinkType = -1;
    int32_t m_nCheckedLinkCode = -1;
    bool m_bCheckedLinkUsable = false;
};

// The link code of a capture link type (-1 counts as 1); 16 for a type without a display name,
// -1 for a named type the import does not support.
int32_t ZuCaptureLinkCode(int32_t linkType);
// Whether the path names a pcapng capture: by the extension ".pcapng", else by a first word
// 0x0A0D0D0A (little-endian) of an existing file.
bool ZuIsPcapngFile(const char* path);
// Whether the path names a capture the import reads: a file that begins with the word of a pcapng
// section or of a classic pcap header (either byte order, microseconds, nanoseconds or the
// extended records); a path that cannot be read, by its extension ".pcap", ".cap" or ".pcapng"
// (in any case).
bool ZuIsCaptureFile(const char* path);
// The per-user data folder: $XDG_DATA_HOME (default ~/.local/share), the maker's name, then the
// subfolder (the product's name when empty). No folder is made.
CString ZuGetUserDataFolder(const char* subfolder);
CString ZuGetDecodingSettingsPath();
CString ZuGetCaptureFileFilter();
// The trace store's free base name: the base, else "<base>(n)" for n = 2, 3, ... as long as any
// of the store's files (.ocap, .cdx, .cdr, .tmp) exists under it.
void ZuMakeFreeTraceBaseName(CString& base);
