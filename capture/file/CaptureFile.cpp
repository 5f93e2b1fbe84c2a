#include "capture/file/CaptureFile.h"

#include "foundation/system/AppShellHooks.h"
#include "foundation/system/FileHelpers.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "transport/interfaces/EthernetCapturing.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {
void Put32(BYTE* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}
} // namespace

CCaptureFile::CCaptureFile()
{
    pcapng_file_info_init(m_info);
}

CCaptureFile::~CCaptureFile()
{
    Close();
    pcapng_file_info_destroy(m_info);
}

void CCaptureFile::Close()
{
    m_pcap.Close();
    if (m_pHandle) pcapng_close(m_pHandle, false);
    m_pHandle = nullptr;
    m_pHeader = nullptr;
    m_pInfo = nullptr;
}

CString CCaptureFile::Open(const char* path)
{
    Close();
    if (ZuIsPcapngFile(path)) {
        pcapng_file_info_clear(m_info);
        m_pInfo = &m_info;
        char error[zu_pcapng::errorBufferSize] = {};
        m_pHandle = pcapng_open(path, error, &m_info);
        if (!m_pHandle) {
            m_pInfo = nullptr;
            return ZuFormat("Failed to open '%s' for reading:\n%s", path, error);
        }
        m_header.magic = 0;
    } else {
        m_pHeader = &m_header;
        CString error;
        if (!m_pcap.Open(path, error, &m_header)) {
            m_pcap.Close();
            m_pHeader = nullptr;
            return ZuFormat("Failed to open '%s' for reading:\n%s", path, error.GetString());
        }
        pcapng_file_info_clear(m_info);
    }
    m_nFileSize = ZuGetFileSize(path);
    m_strPath = path;
    return CString();
}

std::vector<int32_t> CCaptureFile::GetLinkTypes() const
{
    std::vector<int32_t> types;
    const auto add = [&](int32_t t) {
        if (std::find(types.begin(), types.end(), t) == types.end()) types.push_back(t);
    };
    if (m_pInfo)
        for (int64_t i = 0; i < m_pInfo->interfaces.GetSize(); ++i)
            add(m_pInfo->interfaces[i].link_type);
    else if (m_pHeader)
        add(static_cast<int32_t>(m_pcap.GetLinkType()));
    return types;
}

uint64_t CCaptureFile::GetPosition() const
{
    if (m_pHandle && m_pHandle->file) {
        const long at = std::ftell(m_pHandle->file);
        return at < 0 ? 0 : static_cast<uint64_t>(at);
    }
    return m_pHeader ? m_pcap.GetPosition() : 0;
}

int32_t ZuCaptureLinkCode(int32_t linkType)
{
    if (linkType == -1) linkType = 1;
    switch (linkType) {
    case 1: return 0;
    case 12:
    case 101:
    case 107: return 1;
    case 113: return 3;
    case 105: return 4;
    case 127: return 5;
    case 108: return 6;
    case 143: return 7;
    case 201: return 8;
    case 0: return 9;
    case 109: return 10;
    case 228: return 11;
    case 229: return 12;
    case 274: return 13;
    case 192: return 14;
    case 272: return 15;
    default: break;
    }
    return GetLinkTypeName(linkType, nullptr).IsEmpty() ? 16 : -1;
}

bool CCaptureFile::ReadFrame(CCaptureFrame& frame, bool& stop, CString& error, CCaptureFrameExtras* extras)
{
    stop = false;
    if (frame.m_Record.size() < CCaptureFrame::kCapacity) frame.m_Record.resize(CCaptureFrame::kCapacity);
    BYTE* record = frame.m_Record.data();
    uint32_t captured = 0, original = 0xFFFFFFFF, seconds = 0, nanoseconds = 0;
    int32_t interface = -1, linkType = 1;
    if (extras) *extras = CCaptureFrameExtras();
    if (m_pHandle) {
        pcapng_packet_info info;
        if (extras && m_comment.size() < 0xFFFF) m_comment.resize(0xFFFF);
        info.comment = extras ? m_comment.data() : nullptr;
        info.comment_capacity = extras ? 0xFFFF : 0;
        std::unique_ptr<pcapng_option_list> options;
        if (pcapng_read_packet(m_pHandle, &info, record + 4, CCaptureFrame::kMaxData, extras ? &options : nullptr) !=
            1) {
            stop = true;
            return false;
        }
        captured = std::min(info.captured_length, CCaptureFrame::kMaxData);
        seconds = info.seconds + info.nanoseconds / 1000000000u;
        nanoseconds = info.nanoseconds % 1000000000u;
        interface = static_cast<int32_t>(info.interface_id);
        if (info.original_length != info.captured_length) original = info.original_length;
        if (extras) {
            extras->m_CommentLength = info.comment_length;
            if (info.comment && info.comment_length > 0) extras->m_Comment = CString(info.comment, info.comment_length);
            if (options && !options->empty()) {
                extras->m_Options = pcapng_flatten_options(*options, m_info.byte_swapped);
                extras->m_OptionsPresent = true;
            }
            if (options) pcapng_free_options(*options);
        }
        linkType = pcapng_link_type_of(m_info, info.interface_id);
    } else if (m_pHeader) {
        PcapRecordTime time;
        uint32_t originalLength = 0;
        if (m_pcap.ReadRecord(&time, extras ? &extras->m_Extension : nullptr, &captured, &originalLength, record + 4,
                              CCaptureFrame::kMaxData) <= 0) {
            stop = true;
            return false;
        }
        if (extras) extras->m_ExtensionPresent = m_pcap.IsExtended();
        captured = std::min(captured, CCaptureFrame::kMaxData);
        seconds = static_cast<uint32_t>(time.seconds);
        nanoseconds = time.nanoseconds;
        if (originalLength != captured) original = originalLength;
        linkType = static_cast<int32_t>(m_pcap.GetLinkType());
    } else {
        stop = true;
        return false;
    }
    if (extras) extras->m_Interface = interface;
    if (linkType == -1) linkType = 1;
    // A capture's frames mostly keep one link type: its answers are taken once while it lasts.
    if (linkType != m_nCheckedLinkType) {
        m_nCheckedLinkType = linkType;
        m_nCheckedLinkCode = ZuCaptureLinkCode(linkType);
        m_bCheckedLinkUsable =
            m_nCheckedLinkCode >= 0 && (GetLinkTypeName(linkType, nullptr).IsEmpty() || IsLinkTypeSupported(linkType));
    }
    const int32_t code = m_nCheckedLinkCode;
    if (!m_bCheckedLinkUsable) {
        error.Format("Unsupported PCAP data link type %d.", linkType);
        return false;
    }
    uint32_t start = 0;
    if (linkType == 107) {
        // The Frame Relay address ends at the first of the first four bytes with bit 0 set.
        const BYTE* data = record + 4;
        uint32_t end = 0;
        while (end < 3 && !(data[end] & 1))
            ++end;
        if (end >= captured) return false;
        uint32_t at = end + ((data[end] & 2) ? 1 : 2);
        while (at < captured && data[at] == 0)
            ++at;
        if (at >= captured || data[at] != 0xCC) return false;
        start = at + 1;
    }
    const uint32_t length = captured - start;
    std::memmove(record + 13, record + 4 + start, length);
    record[0] = 0;
    record[1] = 56;
    frame.m_Length = length + 17;
    const uint16_t field = frame.m_Length > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(frame.m_Length);
    record[2] = static_cast<BYTE>(field);
    record[3] = static_cast<BYTE>(field >> 8);
    record[4] = static_cast<BYTE>(code);
    Put32(record + 5, original);
    Put32(record + 9, static_cast<uint32_t>(interface));
    Put32(record + 13 + length, seconds);
    Put32(record + 17 + length, nanoseconds);
    return true;
}

namespace {
// The first four octets of a regular file (never blocking on a FIFO or a device): false when it
// is no regular file, cannot be opened or is shorter; opened says whether it was opened.
bool FirstWord(const std::string& path, unsigned char (&b)[4], bool& opened)
{
    const int fd = ZuOpenRegularFile(path.c_str(), O_RDONLY, 0, nullptr);
    opened = fd >= 0;
    if (fd < 0) return false;
    size_t got = 0;
    while (got < sizeof b) {
        const ssize_t n = ::read(fd, b + got, sizeof b - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    return got == sizeof b;
}

// The lower-case extension of a path's last name, with its dot ("" without one).
std::string ExtensionOf(const std::string& p)
{
    const size_t dot = p.rfind('.');
    if (dot == std::string::npos || p.find('/', dot) != std::string::npos) return "";
    std::string ext = p.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}
} // namespace

bool ZuIsPcapngFile(const char* path)
{
    const std::string p(path ? path : "");
    if (ExtensionOf(p) == ".pcapng") return true;
    // Only a regular file is looked into; its reader then says why another is not opened.
    unsigned char b[4] = {};
    bool opened = false;
    return FirstWord(p, b, opened) && b[0] == 0x0A && b[1] == 0x0D && b[2] == 0x0D && b[3] == 0x0A;
}

bool ZuIsCaptureFile(const char* path)
{
    const std::string p(path ? path : "");
    if (p.empty()) return false;
    unsigned char b[4] = {};
    bool opened = false;
    if (FirstWord(p, b, opened)) {
        const uint32_t word = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
        for (uint32_t magic :
             {0x0A0D0D0Au, 0xA1B2C3D4u, 0xD4C3B2A1u, 0xA1B23C4Du, 0x4D3CB2A1u, 0xA1B2CD34u, 0x34CDB2A1u})
            if (word == magic) return true;
        return false;
    }
    // A regular file too short for a capture is none; what cannot be opened as one (missing, a
    // folder, a FIFO) is taken for a capture by its name, so that the import says what it is.
    if (opened) return false;
    const std::string ext = ExtensionOf(p);
    return ext == ".pcap" || ext == ".cap" || ext == ".pcapng";
}

CString ZuGetUserDataFolder(const char* subfolder)
{
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"))
        base = std::string(home) + "/.local/share";
    const std::string sub = subfolder && *subfolder ? subfolder : "Marlowin";
    return CString((base + "/" + ZuGetShellMakerName().GetString() + "/" + sub).c_str());
}

CString ZuGetDecodingSettingsPath()
{
    CString path = ZuGetUserDataFolder("");
    path += "/decoding.conf";
    return path;
}

CString ZuGetCaptureFileFilter()
{
    return "All Capture files (*.pcap,*.cap,*.pcapng)|*.pcap;*.cap;*.pcapng|Pcap-NG files (*.pcapng)|*.pcapng|Pcap "
           "files (*.pcap,*.cap)|*.pcap;*.cap|All files (*.*)|*.*||";
}

void ZuMakeFreeTraceBaseName(CString& base)
{
    const CString first = base;
    for (int n = 2;; ++n) {
        bool taken = false;
        for (const char* ext : {".ocap", ".cdx", ".cdr", ".tmp"}) {
            CString name = base;
            name += ext;
            taken = taken || ZuFileExists(name.GetString());
        }
        if (!taken) return;
        base.Format("%s(%d)", first.GetString(), n);
    }
}
