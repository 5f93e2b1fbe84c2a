// CZuOctetString: a bit string measured in whole octets; its length is always a whole number
// of octets.
#pragma once

#include "foundation/bits/BitString.h"

#include <limits>

class CZuOctetString : public CZuBitString
{
public:
    CZuOctetString() = default;
    CZuOctetString(const CZuOctetString& source) : CZuBitString() { CopyFrom(source); }
    CZuOctetString(const void* bytes, int count);
    // A view at an octet offset of the parent.
    CZuOctetString(CZuBitString* parent, int octetOffset);

    CZuOctetString& operator=(const CZuBitString& source)
    {
        CZuBitString::operator=(source);
        return *this;
    }
    CZuOctetString& operator=(const CZuOctetString& source)
    {
        CZuBitString::operator=(source);
        return *this;
    }

    // Rounds the length up to whole octets.
    void SetBitLength(UINT bits, int32_t growStep = -1) override;

    // Sets the size in octets (grow step in octets, -1 keeps it). A view that grows grows its
    // parents up the chain as far as they are too short.
    void SetSize(UINT octets, int32_t growStep = -1)
    {
        // A root string, the most frequent case, is sized here; a view walks its chain.
        if (m_pParent == nullptr && octets <= kMaxOctets) {
            m_nBitLength = octets * 8;
            ResizeRoot(static_cast<int64_t>(octets), growStep);
            return;
        }
        SetViewSize(octets, growStep);
    }
    void SetLength(UINT octets, int32_t growStep = -1) { SetSize(octets, growStep); }
    // A root string's length and byte array become exactly that many octets.
    void SetStorageSize(UINT octets);
    // Octets that a receive buffer may still use: the root's array size, or for a view the
    // parent's available octets after the view's start.
    UINT GetAvailableOctets() const;

    // Makes destination hold exactly octets [position, position + count); 61266 past the end.
    void ExtractOctets(UINT position, CZuOctetString& destination, UINT count) const;
    // Sets the size to count octets and copies the bytes in (no change notification).
    void SetData(const void* bytes, UINT count);
    // Pairs of hex digits, each followed by white space or the end ("0a 1b 2c"); false (and an
    // empty string) when the text is not so.
    bool FromHexText(const char* text);

private:
    static constexpr uint64_t kMaxOctets = std::numeric_limits<UINT>::max() / 8;

    // SetSize of a view (or of a root string asked for more than kMaxOctets).
    void SetViewSize(UINT octets, int32_t growStep);
    void CopyFrom(const CZuOctetString& source)
    {
        m_nLastOrder = source.m_nLastOrder;
        CZuBitString::operator=(source);
    }
};
