// Test helpers: archive something into bytes, load something from bytes, and show bytes as hex.
#pragma once

#include "platform/Archive.h"
#include "platform/File.h"

#include <functional>
#include <string>
#include <vector>

namespace zutest {

inline std::vector<BYTE> StoreToBytes(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    return file.Detach();
}

inline void LoadFromBytes(const std::vector<BYTE>& bytes, const std::function<void(CArchive&)>& read)
{
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    read(ar);
}

// Upper-case hex digits, no separators.
inline std::string HexOf(const std::vector<BYTE>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (BYTE b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

inline std::vector<BYTE> BytesOfHex(const std::string& hex)
{
    std::vector<BYTE> out;
    auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<BYTE>(value(hex[i]) * 16 + value(hex[i + 1])));
    return out;
}

} // namespace zutest
