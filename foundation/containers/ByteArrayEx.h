// CByteArrayEx: the byte array under bit and octet strings. It grows by the rule of CArrayEx
// and travels through the archive as an object: the size as an archive count, then the raw bytes.
#pragma once

#include "foundation/containers/ArrayEx.h"

class CByteArrayEx : public CArrayEx<BYTE, BYTE>
{
public:
    CByteArrayEx() = default;
    CByteArrayEx(const CByteArrayEx&) = default;
    CByteArrayEx(CByteArrayEx&&) noexcept = default;
    CByteArrayEx& operator=(const CByteArrayEx&) = default;
    CByteArrayEx& operator=(CByteArrayEx&&) noexcept = default;

    static const CRuntimeClass classCByteArray;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCByteArray; }

    // Storing: the size as an archive count, then the bytes. Loading: the count (checked
    // against the bytes that remain before anything is allocated), then the bytes; a short
    // read raises the end-of-file archive error.
    void Serialize(CArchive& ar) override;
    void Serialize(CArchive& ar, int) { Serialize(ar); }

    // Sets the size to n without touching the buffer: bytes already written into the buffer
    // become part of the array. n must lie within 0..capacity, else an invalid argument.
    void SetSizeNoAlloc(int64_t n)
    {
        if (n < 0 || n > m_nMaxSize) AfxThrowInvalidArgException();
        m_nSize = n;
    }
};
