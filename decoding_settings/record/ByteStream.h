// Raw little-endian transfer of the settings records' fields over a byte stream, one routine for
// both directions: storing writes, loading reads and answers false at a short read (the stream's
// own errors raise its exceptions).
#pragma once

#include "platform/File.h"
#include "platform/String.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

class CZuByteStream
{
public:
    // The longest zero-terminated text a loader takes.
    static constexpr int kMaxText = 65536;

    CZuByteStream(CFile& file, bool storing) : m_File(file), m_Storing(storing) {}

    bool IsStoring() const { return m_Storing; }
    CFile& GetFile() { return m_File; }

    bool Bytes(void* data, size_t count)
    {
        if (count == 0) return true;
        if (m_Storing) {
            m_File.Write(data, static_cast<UINT>(count));
            return true;
        }
        return m_File.Read(data, static_cast<UINT>(count)) == count;
    }
    // An integer of its own width, little-endian.
    template <typename T> bool Int(T& value)
    {
        static_assert(std::is_integral_v<T> || std::is_enum_v<T>);
        using U = std::make_unsigned_t<std::conditional_t<std::is_enum_v<T>, int32_t, T>>;
        BYTE b[sizeof(T)];
        if (m_Storing) {
            U u = static_cast<U>(value);
            for (size_t i = 0; i < sizeof(T); ++i)
                b[i] = static_cast<BYTE>(u >> (8 * i));
            return Bytes(b, sizeof b);
        }
        if (!Bytes(b, sizeof b)) return false;
        U u = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            u |= static_cast<U>(static_cast<U>(b[i]) << (8 * i));
        value = static_cast<T>(u);
        return true;
    }
    // A byte read and range-checked: false when it is above max.
    bool ByteMax(BYTE& value, BYTE max) { return Int(value) && value <= max; }
    bool Bool(bool& value)
    {
        BYTE b = value ? 1 : 0;
        if (!ByteMax(b, 1)) return false;
        value = b != 0;
        return true;
    }
    // A zero-terminated text.
    bool Text(CString& text)
    {
        if (m_Storing) return Bytes(const_cast<char*>(text.GetString()), static_cast<size_t>(text.GetLength()) + 1);
        text.Empty();
        for (int n = 0; n <= kMaxText; ++n) {
            char c = 0;
            if (!Bytes(&c, 1)) return false;
            if (c == 0) return true;
            text += c;
        }
        return false;
    }
    // A fixed field of size bytes holding a zero-terminated text shorter than size.
    bool FixedText(char* field, size_t size)
    {
        if (!Bytes(field, size)) return false;
        return std::memchr(field, 0, size) != nullptr;
    }

private:
    CFile& m_File;
    bool m_Storing;
};
