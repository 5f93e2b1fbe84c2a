#include "platform/Registry.h"

#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/MessageBoxStyles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct CRegValue
{
    std::string name;
    DWORD type = ZU_REG_SZ;
    std::vector<unsigned char> data;
};
// Lines of a key that this store does not read (comments, values of other types) are kept as
// they are and written back, so a rewrite never loses them.
struct CRegKey
{
    std::string path;
    std::vector<CRegValue> values;
    std::vector<std::string> kept;
};
struct CRegStore
{
    std::vector<std::string> preamble; // lines before the first key
    std::vector<CRegKey> keys;
};

// One load-change-save at a time within the process.
std::mutex& StoreMutex()
{
    static std::mutex m;
    return m;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Key paths may be given with "\" or "/" between levels; the store uses "/".
std::string NormalizeKey(const char* path)
{
    std::string out;
    for (const char* p = path; p && *p; ++p) {
        const char c = *p == '\\' ? '/' : *p;
        if (c == '/' && (out.empty() || out.back() == '/')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == '/')
        out.pop_back();
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::vector<unsigned char> Unescape(const std::string& s)
{
    std::vector<unsigned char> out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out.push_back(static_cast<unsigned char>(s[i]));
            continue;
        }
        const char c = s[++i];
        switch (c) {
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'x':
            if (i + 2 < s.size() + 0 && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
                out.push_back(static_cast<unsigned char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2])));
                i += 2;
            } else {
                out.push_back('x');
            }
            break;
        default: out.push_back(static_cast<unsigned char>(c)); break;
        }
    }
    return out;
}

std::string Escape(const std::vector<unsigned char>& data)
{
    std::string out;
    for (unsigned char c : data) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

bool ParseValue(const std::string& text, CRegValue& v)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    const std::string kind = text.substr(0, colon);
    const std::string body = text.substr(colon + 1);
    if (kind == "REG_SZ" || kind == "REG_EXPAND_SZ") {
        v.type = kind == "REG_SZ" ? ZU_REG_SZ : ZU_REG_EXPAND_SZ;
        v.data = Unescape(body);
    } else if (kind == "REG_DWORD") {
        // Decimal, or hexadecimal after "0x"; the whole text is the number (a leading zero is
        // not octal).
        const bool hex = body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X');
        const std::string digits = hex ? body.substr(2) : body;
        if (digits.empty() ||
            digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
            return false;
        errno = 0;
        const unsigned long long n = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
        if (errno == ERANGE || n > 0xFFFFFFFFull) return false;
        v.type = ZU_REG_DWORD;
        v.data.clear();
        for (int i = 0; i < 4; ++i)
            v.data.push_back(static_cast<unsigned char>(n >> (8 * i)));
    } else if (kind == "REG_BINARY") {
        if (body.size() % 2) return false;
        v.type = ZU_REG_BINARY;
        v.data.clear();
        for (size_t i = 0; i < body.size(); i += 2) {
            const int hi = HexDigit(body[i]), lo = HexDigit(body[i + 1]);
            if (hi < 0 || lo < 0) return false;
            v.data.push_back(static_cast<unsigned char>(hi * 16 + lo));
        }
    } else {
        return false;
    }
    return true;
}

std::string FormatValue(const CRegValue& v)
{
    switch (v.type) {
    case ZU_REG_SZ: return "REG_SZ:" + Escape(v.data);
    case ZU_REG_EXPAND_SZ: return "REG_EXPAND_SZ:" + Escape(v.data);
    case ZU_REG_DWORD: {
        uint32_t n = 0;
        for (size_t i = 0; i < 4 && i < v.data.size(); ++i)
            n |= static_cast<uint32_t>(v.data[i]) << (8 * i);
        return "REG_DWORD:" + std::to_string(n);
    }
    default: {
        std::string out = "REG_BINARY:";
        char buf[4];
        for (unsigned char c : v.data) {
            std::snprintf(buf, sizeof buf, "%02x", c);
            out += buf;
        }
        return out;
    }
    }
}

CRegKey* FindKey(std::vector<CRegKey>& keys, const std::string& path)
{
    for (CRegKey& k : keys)
        if (EqualNoCase(k.path, path)) return &k;
    return nullptr;
}

// The store read from its file form; lines are bounded by the text. A key that appears in
// several sections is one key.
CRegStore Parse(const std::string& text)
{
    CRegStore store;
    int current = -1;
    auto keep = [&](const std::string& line) {
        if (current < 0)
            store.preamble.push_back(line);
        else
            store.keys[current].kept.push_back(line);
    };
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line[0] == ';' || line[0] == '#') {
            keep(line);
            continue;
        }
        if (line[0] == '[') {
            const size_t close = line.rfind(']');
            if (close != std::string::npos) {
                const std::string path = NormalizeKey(line.substr(1, close - 1).c_str());
                CRegKey* k = FindKey(store.keys, path);
                if (!k) {
                    store.keys.push_back(CRegKey{path, {}, {}});
                    k = &store.keys.back();
                }
                current = static_cast<int>(k - store.keys.data());
                continue;
            }
        }
        const size_t eq = line.find('=');
        CRegValue v;
        if (current >= 0 && eq != std::string::npos && ParseValue(line.substr(eq + 1), v)) {
            v.name = line.substr(0, eq);
            store.keys[current].values.push_back(std::move(v));
        } else {
            keep(line);
        }
    }
    return store;
}

// A line kept as it was read, with its line end: the reader takes a carriage return before the
// line feed as part of the line end, so a line that itself ends with one gets another.
std::string KeptLine(const std::string& line)
{
    return !line.empty() && line.back() == '\r' ? line + "\r\n" : line + '\n';
}

// The store's file form.
std::string Format(const CRegStore& store)
{
    std::string text;
    for (const std::string& line : store.preamble)
        text += KeptLine(line);
    for (const CRegKey& k : store.keys) {
        text += '[' + k.path + "]\n";
        for (const CRegValue& v : k.values)
            text += v.name + '=' + FormatValue(v) + '\n';
        for (const std::string& line : k.kept)
            text += KeptLine(line);
    }
    return text;
}

// What keeps the store file from being read or written, as the text the user is told.
CString StoreProblem(const CFileException& e)
{
    return "The profile store cannot be used: " + e.GetErrorMessage() +
           " The settings are neither read from it nor saved to it.";
}

// Reads the whole store; a missing file is an empty store. Only a regular file is read, and
// reading never blocks on what is not one (a FIFO, a device): that, and a file that cannot be
// read, give an empty store and the problem.
CRegStore Load(CString& problem)
{
    const CString path = ZuRegistryFilePath();
    CFileException e;
    const int fd = ZuOpenRegularFile(path.GetString(), O_RDONLY, 0, &e);
    if (fd < 0) {
        if (e.m_cause != CFileException::fileNotFound) problem = StoreProblem(e);
        return CRegStore();
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = StoreProblem(CFileException(CFileException::ErrnoToCause(errno), errno, path.GetString()));
            ::close(fd);
            return CRegStore();
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return Parse(text);
}

// Tells the user of a problem with the store file once per process and text; called without the
// store's lock (the message may wait for a click, and what runs meanwhile may read the store).
void ReportOnce(const CString& problem)
{
    if (problem.IsEmpty()) return;
    static std::mutex m;
    static std::set<std::string> told;
    {
        std::lock_guard<std::mutex> lock(m);
        if (!told.insert(problem.GetString()).second) return;
    }
    ZuMessageBox(problem, MB_OK | MB_ICONEXCLAMATION, IDOK);
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes the store to a fresh temporary file beside it (owner only), flushes it to disk and
// renames it over the store; on any failure the store is left as it was. A store path that holds
// something other than a regular file is not replaced (the problem says so).
bool Save(const CRegStore& store, CString& problem)
{
    const std::string path = ZuRegistryFilePath().GetString();
    // What stands at the store's place and is no regular file is left alone.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        problem = StoreProblem(S_ISDIR(st.st_mode) ? CFileException(CFileException::accessDenied, EISDIR, path.c_str())
                                                   : CFileException::NotRegularFile(path.c_str(), st.st_mode));
        return false;
    }
    // Make the folders on the way (owner only).
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
        ::mkdir(path.substr(0, pos).c_str(), 0700);
    const std::string text = Format(store);
    std::string tmp = path + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

// Names that the file form can hold: no line ends; a value name holds no "=" and does not start
// like a key or a comment line.
bool IsStorableKey(const std::string& key)
{
    return key.find_first_of("\r\n") == std::string::npos;
}
bool IsStorableValueName(const std::string& name)
{
    if (name.find_first_of("=\r\n") != std::string::npos) return false;
    return name.empty() || (name[0] != '[' && name[0] != ';' && name[0] != '#');
}

} // namespace

CString ZuRegistryFilePath()
{
    CString base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = CString(home ? home : "") + "/.config";
    }
    return base + "/Tessvar/Marlowin/registry.ini";
}

bool ZuRegQueryValue(ZuRegRoot root, const char* keyPath, const char* valueName, DWORD& type,
                     std::vector<unsigned char>& data)
{
    if (root != ZuRegRoot::CurrentUser) return false;
    const std::string key = NormalizeKey(keyPath);
    const std::string name = valueName ? valueName : "";
    CString problem;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(StoreMutex());
        CRegStore store = Load(problem);
        const CRegKey* k = FindKey(store.keys, key);
        for (size_t i = 0; k && !found && i < k->values.size(); ++i) {
            if (EqualNoCase(k->values[i].name, name)) {
                type = k->values[i].type;
                data = k->values[i].data;
                found = true;
            }
        }
    }
    ReportOnce(problem);
    return found;
}

bool ZuRegKeyExists(ZuRegRoot root, const char* keyPath)
{
    if (root != ZuRegRoot::CurrentUser) return false;
    const std::string key = NormalizeKey(keyPath);
    CString problem;
    bool exists = false;
    {
        std::lock_guard<std::mutex> lock(StoreMutex());
        CRegStore store = Load(problem);
        exists = FindKey(store.keys, key) != nullptr;
    }
    ReportOnce(problem);
    return exists;
}

bool ZuRegSetValue(ZuRegRoot root, const char* keyPath, const char* valueName, DWORD type,
                   const std::vector<unsigned char>& data)
{
    if (root != ZuRegRoot::CurrentUser) return false;
    if (type != ZU_REG_SZ && type != ZU_REG_EXPAND_SZ && type != ZU_REG_DWORD && type != ZU_REG_BINARY) return false;
    if (type == ZU_REG_DWORD && data.size() != 4) return false;
    const std::string key = NormalizeKey(keyPath);
    CRegValue nv{valueName ? valueName : "", type, data};
    if (key.empty() || !IsStorableKey(key) || !IsStorableValueName(nv.name)) return false;
    CString problem;
    bool saved = false;
    {
        std::lock_guard<std::mutex> lock(StoreMutex());
        CRegStore store = Load(problem);
        // A store that could not be read is not overwritten with what is known of it.
        if (problem.IsEmpty()) {
            CRegKey* target = FindKey(store.keys, key);
            if (!target) {
                store.keys.push_back(CRegKey{key, {}, {}});
                target = &store.keys.back();
            }
            bool replaced = false;
            for (CRegValue& v : target->values) {
                if (EqualNoCase(v.name, nv.name)) {
                    v = nv;
                    replaced = true;
                    break;
                }
            }
            if (!replaced) target->values.push_back(nv);
            saved = Save(store, problem);
        }
    }
    ReportOnce(problem);
    return saved;
}

CString ZuRegNormalizeStoreText(const std::string& text)
{
    return CString(Format(Parse(text)));
}
