#include "platform/Registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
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

// Reads the whole store; a missing file is an empty store. Lines are bounded by the file. A key
// that appears in several sections is one key.
CRegStore Load()
{
    CRegStore store;
    std::ifstream in(ZuRegistryFilePath().GetString(), std::ios::binary);
    if (!in) return store;
    std::string line;
    int current = -1;
    auto keep = [&](const std::string& text) {
        if (current < 0)
            store.preamble.push_back(text);
        else
            store.keys[current].kept.push_back(text);
    };
    while (std::getline(in, line)) {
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
// renames it over the store; on any failure the store is left as it was.
bool Save(const CRegStore& store)
{
    const std::string path = ZuRegistryFilePath().GetString();
    // Make the folders on the way (owner only).
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
        ::mkdir(path.substr(0, pos).c_str(), 0700);
    std::string text;
    for (const std::string& line : store.preamble)
        text += line + '\n';
    for (const CRegKey& k : store.keys) {
        text += '[' + k.path + "]\n";
        for (const CRegValue& v : k.values)
            text += v.name + '=' + FormatValue(v) + '\n';
        for (const std::string& line : k.kept)
            text += line + '\n';
    }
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
    std::lock_guard<std::mutex> lock(StoreMutex());
    CRegStore store = Load();
    const CRegKey* k = FindKey(store.keys, key);
    if (!k) return false;
    for (const CRegValue& v : k->values) {
        if (EqualNoCase(v.name, name)) {
            type = v.type;
            data = v.data;
            return true;
        }
    }
    return false;
}

bool ZuRegKeyExists(ZuRegRoot root, const char* keyPath)
{
    if (root != ZuRegRoot::CurrentUser) return false;
    const std::string key = NormalizeKey(keyPath);
    std::lock_guard<std::mutex> lock(StoreMutex());
    CRegStore store = Load();
    return FindKey(store.keys, key) != nullptr;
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
    std::lock_guard<std::mutex> lock(StoreMutex());
    CRegStore store = Load();
    CRegKey* target = FindKey(store.keys, key);
    if (!target) {
        store.keys.push_back(CRegKey{key, {}, {}});
        target = &store.keys.back();
    }
    for (CRegValue& v : target->values) {
        if (EqualNoCase(v.name, nv.name)) {
            v = nv;
            return Save(store);
        }
    }
    target->values.push_back(nv);
    return Save(store);
}
