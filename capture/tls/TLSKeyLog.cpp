#include "capture/tls/TLSKeyLog.h"

#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ValRef.h"
#include "foundation/trace/Trace.h"
#include "platform/Exceptions.h"
#include "stack/provider/Encoco.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Opens the key-log file for reading when it is a regular file of at most the size limit. The
// last path component is not followed when it is a symbolic link, and a FIFO or device is
// refused without blocking on it. Null when refused (a trace line names the file and why) or
// not openable.
std::FILE* OpenKeyLogFile(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) ZuTrace("WARNING: key log file %s not read: %s", path, std::strerror(errno));
        return nullptr;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        ZuTrace("WARNING: key log file %s not read: %s", path, std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode) || st.st_size > kMaxKeyLogFileSize) {
        if (!S_ISREG(st.st_mode))
            ZuTrace("WARNING: key log file not read: %s",
                    CFileException::NotRegularFile(path, st.st_mode).GetErrorMessage().GetString());
        else
            ZuTrace("WARNING: key log file %s not read: larger than %lld octets", path,
                    static_cast<long long>(kMaxKeyLogFileSize));
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "r");
    if (!f) ::close(fd);
    return f;
}

CZuDV* Member(CZuDV* v, const char* name)
{
    auto* st = ZuAsStructuredDV(v);
    const int32_t i = st ? st->FindMbrIdx(name) : -1;
    return i >= 0 ? st->GetOrCreateSubVal(i, ZU_DV_MBR_DEFAULTS) : nullptr;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes a hex field into the octet-string member (its size set to the field's bytes). False
// for an odd count or a character that is not a hex digit.
bool SetHexMember(CZuDV* record, const char* name, std::string_view hex)
{
    if (hex.size() % 2 != 0) return false;
    auto* s = ZuAsOctetStrDV(Member(record, name));
    if (!s) return false;
    const int32_t n = static_cast<int32_t>(hex.size() / 2);
    s->SetSize(n);
    if (s->GetSize() != n) return false;
    for (int32_t i = 0; i < n; ++i) {
        const int hi = HexDigit(hex[2 * static_cast<size_t>(i)]);
        const int lo = HexDigit(hex[2 * static_cast<size_t>(i) + 1]);
        if (hi < 0 || lo < 0) return false;
        s->GetData()[i] = static_cast<BYTE>(hi << 4 | lo);
    }
    return n > 0;
}

void SetRSA(CZuDV* record, bool rsa)
{
    auto* st = ZuAsStructuredDV(record);
    const int32_t i = st ? st->FindMbrIdx("RSA") : -1;
    if (i < 0) return;
    CZuDVRef(Member(record, "RSA"), 0).SetVal(rsa ? 1 : 0);
    if (st->IsSubValControlling(i)) st->UpdateCondMbrs(i, ZU_DV_MBR_DEFAULTS);
}

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The fields of a line, separated by runs of tab, line feed, carriage return and space.
std::string_view NextField(std::string_view& rest)
{
    size_t a = 0;
    while (a < rest.size() && IsSeparator(rest[a]))
        ++a;
    size_t b = a;
    while (b < rest.size() && !IsSeparator(rest[b]))
        ++b;
    const std::string_view field = rest.substr(a, b - a);
    rest.remove_prefix(b);
    return field;
}

struct CSecretLabel
{
    const char* label;
    const char* member;
};
constexpr CSecretLabel kTLS13Labels[] = {
    {"CLIENT_HANDSHAKE_TRAFFIC_SECRET", "Client Handshake Secret"},
    {"SERVER_HANDSHAKE_TRAFFIC_SECRET", "Server Handshake Secret"},
    {"CLIENT_TRAFFIC_SECRET_0", "Client Traffic Secret"},
    {"SERVER_TRAFFIC_SECRET_0", "Server Traffic Secret"},
    {"CLIENT_EARLY_TRAFFIC_SECRET", "Client Early Traffic Secret"},
};

CZuDV* AppendRecord(CZuDV* keys)
{
    auto* list = ZuAsArrayDV(keys);
    list->SetSize(list->GetSize() + 1);
    return list->GetElement(list->GetSize() - 1);
}

// Parses a line and removes the record of a line that was not taken.
void TakeLine(const char* line, CZuDV* keys)
{
    auto* list = ZuAsArrayDV(keys);
    const int32_t before = list->GetSize();
    if (ParseKeyLogLine(line, keys) == 0 && list->GetSize() > before) list->SetSize(before);
}

} // namespace

int ParseKeyLogLine(const char* line, CZuDV* keys)
{
    if (!line || !ZuAsArrayDV(keys)) return 0;
    std::string_view rest(line);
    while (!rest.empty() && IsSeparator(rest.front()))
        rest.remove_prefix(1);
    while (!rest.empty() && IsSeparator(rest.back()))
        rest.remove_suffix(1);
    if (rest.empty()) return 0; // nothing to take, nothing added
    if (rest.front() == '#') return 1;
    const std::string_view label = NextField(rest);
    if (label == "EXPORTER_SECRET") return 1;
    const std::string_view first = NextField(rest);
    const std::string_view second = NextField(rest);
    if (label == "CLIENT_RANDOM") {
        CZuDV* r = AppendRecord(keys);
        SetRSA(r, false);
        if (first.size() != 64 || second.size() != 96) return 0;
        return SetHexMember(r, "Client Random", first) && SetHexMember(r, "Master Key", second) ? 1 : 0;
    }
    if (label == "RSA") {
        CZuDV* r = AppendRecord(keys);
        SetRSA(r, true);
        if (first.size() != 16 || second.size() != 96) return 0;
        return SetHexMember(r, "Encrypted Premaster Key", first) && SetHexMember(r, "Premaster Key", second) ? 1 : 0;
    }
    for (const CSecretLabel& s : kTLS13Labels) {
        if (label != s.label) continue;
        CZuDV* r = AppendRecord(keys);
        // Not an RSA record: its "Master Key" is present and stays empty for TLS 1.3.
        SetRSA(r, false);
        if (first.size() != 64 || (second.size() != 64 && second.size() != 96 && second.size() != 128)) return 0;
        return SetHexMember(r, "Client Random", first) && SetHexMember(r, s.member, second) ? 1 : 0;
    }
    return 0; // an unknown label (labels are compared exactly, upper case as written)
}

void LoadTLSKeyList(CZuEncoco* encoco, const char* keyLogPath, const pcapng_secrets_entry* secrets,
                    uint32_t secretsCount)
{
    if (!encoco) return;
    CZuDV* tls = CZuDVRef(encoco, 0).GetSubValByName("TLS").GetVal();
    CZuDV* keys = Member(tls, "Keys");
    auto* list = ZuAsArrayDV(keys);
    if (!list) return;
    list->SetSize(0);
    if (keyLogPath && *keyLogPath) {
        if (std::FILE* f = OpenKeyLogFile(keyLogPath)) {
            std::string line;
            std::vector<char> chunk(65536);
            char* const buffer = chunk.data();
            // A file that grows while it is read is read up to the size limit. A NUL octet ends
            // the text of its line.
            int64_t taken = 0;
            size_t n = 0;
            while (taken <= kMaxKeyLogFileSize && (n = std::fread(buffer, 1, chunk.size(), f)) > 0) {
                taken += static_cast<int64_t>(n);
                for (size_t at = 0; at < n;) {
                    const char* end = static_cast<const char*>(std::memchr(buffer + at, '\n', n - at));
                    const size_t stop = end ? static_cast<size_t>(end - buffer) : n;
                    line.append(buffer + at, stop - at);
                    at = stop;
                    if (!end) break;
                    ++at;
                    TakeLine(line.c_str(), keys);
                    line.clear();
                }
            }
            if (!line.empty()) TakeLine(line.c_str(), keys);
            std::fclose(f);
        }
    }
    for (uint32_t i = 0; secrets && i < secretsCount && i < zu_pcapng::maxSecrets; ++i) {
        const pcapng_secrets_entry& e = secrets[i];
        if (e.type != zu_pcapng::secretsTLSKeyLog) continue;
        // Lines end at runs of line feed, carriage return and backslash.
        const std::string text(e.data.begin(), e.data.end());
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find_first_of("\n\r\\", at);
            const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (!line.empty()) TakeLine(line.c_str(), keys);
            if (end == std::string::npos) break;
            at = text.find_first_not_of("\n\r\\", end);
            if (at == std::string::npos) break;
        }
    }
}
