#include "platform/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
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
struct CRegKey
{
    std::string path;
    std::vector<CRegValue> values;
};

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
        char* end = nullptr;
        const unsigned long long n = std::strtoull(body.c_str(), &end, 0);
        if (end == body.c_str() || n > 0xFFFFFFFFull) return false;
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

// Reads the whole store; a missing file is an empty store. Lines are bounded by the file.
std::vector<CRegKey> Load()
{
    std::vector<CRegKey> keys;
    std::ifstream in(ZuRegistryFilePath().GetString(), std::ios::binary);
    if (!in) return keys;
    std::string line;
    CRegKey* current = nullptr;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            const size_t close = line.rfind(']');
            if (close == std::string::npos) {
                current = nullptr;
                continue;
            }
            keys.push_back(CRegKey{NormalizeKey(line.substr(1, close - 1).c_str()), {}});
            current = &keys.back();
            continue;
        }
        const size_t eq = line.find('=');
        if (!current || eq == std::string::npos) continue;
        CRegValue v;
        v.name = line.substr(0, eq);
        if (ParseValue(line.substr(eq + 1), v)) current->values.push_back(std::move(v));
    }
    return keys;
}

bool Save(const std::vector<CRegKey>& keys)
{
    const std::string path = ZuRegistryFilePath().GetString();
    // Make the folders on the way (owner only).
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
        ::mkdir(path.substr(0, pos).c_str(), 0700);
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        for (const CRegKey& k : keys) {
            out << '[' << k.path << "]\n";
            for (const CRegValue& v : k.values)
                out << v.name << '=' << FormatValue(v) << '\n';
        }
        if (!out.flush()) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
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
    for (const CRegKey& k : Load()) {
        if (!EqualNoCase(k.path, key)) continue;
        for (const CRegValue& v : k.values) {
            if (EqualNoCase(v.name, name)) {
                type = v.type;
                data = v.data;
                return true;
            }
        }
    }
    return false;
}

bool ZuRegKeyExists(ZuRegRoot root, const char* keyPath)
{
    if (root != ZuRegRoot::CurrentUser) return false;
    const std::string key = NormalizeKey(keyPath);
    for (const CRegKey& k : Load())
        if (EqualNoCase(k.path, key)) return true;
    return false;
}

bool ZuRegSetValue(ZuRegRoot root, const char* keyPath, const char* valueName, DWORD type,
                   const std::vector<unsigned char>& data)
{
    if (root != ZuRegRoot::CurrentUser) return false;
    std::vector<CRegKey> keys = Load();
    const std::string key = NormalizeKey(keyPath);
    CRegKey* target = nullptr;
    for (CRegKey& k : keys)
        if (EqualNoCase(k.path, key)) target = &k;
    if (!target) {
        keys.push_back(CRegKey{key, {}});
        target = &keys.back();
    }
    CRegValue nv{valueName ? valueName : "", type, data};
    for (CRegValue& v : target->values) {
        if (EqualNoCase(v.name, nv.name)) {
            v = nv;
            return Save(keys);
        }
    }
    target->values.push_back(nv);
    return Save(keys);
}
