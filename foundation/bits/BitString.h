// CZuBitString: the carrier of every encoding. A sequence of bits kept in a growable byte array
// (a root string), or a view: a window into a parent string that starts at a bit offset and
// keeps no bytes of its own, so that a field of a packet is read and written in place.
//
// Every access to a run of bits names its bit order:
//   order 0, most significant bit first: position p is bit 7 - (p mod 8) of byte p / 8, and a
//            value's most significant bit lies at the first position (big-endian);
//   order 1, least significant bit first: position p is bit p mod 8 of byte p / 8, and a value's
//            least significant bit lies at the first position (little-endian).
// One access reads or writes at most 64 bits.
//
// Effective lengths: a view never reaches past its parent; a parent that shrinks shortens its
// views. A growing view grows its parent (and every ancestor); only the root at the top of a
// chain owns and reallocates bytes, so data pointers stay valid only until the next length
// change anywhere in the chain. Views may nest at any bit offsets: a view's bit i is its
// parent's bit offset + i, so its root's bit at the offsets of the chain summed, plus i. Its data
// (GetData) is the root's octet that holds its first bit, at GetFirstBit in that octet.
// Bits of the last byte beyond the length are not cleared; reads and comparisons ignore them.
#pragma once

#include "foundation/containers/ByteArrayEx.h"
#include "platform/Archive.h"
#include "platform/String.h"
#include "platform/Types.h"

class CZuBitString
{
public:
    CZuBitString() = default;
    // A new root string holding the source's effective bits (also when the source is a view).
    CZuBitString(const CZuBitString& source);
    // A view of 0 bits at a bit offset of the parent.
    CZuBitString(CZuBitString* parent, int bitOffset);
    // A root string holding a copy of the bytes (count x 8 bits).
    CZuBitString(const void* bytes, int count);
    virtual ~CZuBitString() = default;

    // Called after the bits [first, end) changed; value kinds override it to mark themselves
    // changed. Length changes alone do not call it.
    virtual void OnModified(UINT first, UINT end);
    // Sets the length in bits; a grow step in bits (-1 keeps the current one). A growing view
    // grows its parent; a view never shrinks its parent.
    virtual void SetBitLength(UINT bits, int32_t growStep = -1);

    // Turns the string into a view of 0 bits at another place; no bytes are copied.
    void SetView(CZuBitString* parent, int bitOffset);

    // A root string answers from its own members, a view of a root string from the two of them;
    // a deeper view asks its parent chain.
    UINT GetLengthInBits() const
    {
        if (m_pParent == nullptr) return m_nBitLength;
        if (m_pParent->m_pParent == nullptr) return ViewOfRootLength();
        return ViewLengthInBits();
    }
    UINT GetLengthInBytes() const
    {
        return m_pParent == nullptr ? static_cast<UINT>(m_bytes.GetSize()) : ViewLengthInBytes();
    }
    BYTE* GetData()
    {
        if (m_pParent == nullptr) return m_bytes.GetData();
        if (m_pParent->m_pParent == nullptr) return ViewOfRootData();
        return ViewData();
    }
    // GetData and GetLengthInBits together, a view's parent chain walked once.
    const BYTE* GetDataAndLength(UINT& lengthInBits) const
    {
        if (m_pParent == nullptr) {
            lengthInBits = m_nBitLength;
            return m_bytes.GetData();
        }
        if (m_pParent->m_pParent == nullptr) {
            lengthInBits = ViewOfRootLength();
            return ViewOfRootData();
        }
        return ViewDataAndLength(lengthInBits);
    }
    // The same, and the bit of the first octet at which bit 0 lies (0 to 7).
    const BYTE* GetDataAndLength(UINT& lengthInBits, UINT& firstBit) const
    {
        if (m_pParent == nullptr) {
            lengthInBits = m_nBitLength;
            firstBit = 0;
            return m_bytes.GetData();
        }
        if (m_pParent->m_pParent == nullptr) {
            lengthInBits = ViewOfRootLength();
            firstBit = m_nBitOffset & 7;
            return ViewOfRootData();
        }
        return ViewPlace(lengthInBits, firstBit);
    }
    const BYTE* GetData() const { return const_cast<CZuBitString*>(this)->GetData(); }
    // The bit of the first octet (GetData) at which bit 0 lies: 0 for a root string, for a view
    // the offsets of its chain summed, modulo 8.
    UINT GetFirstBit() const
    {
        if (m_pParent == nullptr) return 0;
        return m_pParent->m_pParent == nullptr ? m_nBitOffset & 7 : ViewFirstBit();
    }
    void Empty() { SetBitLength(0, -1); }

    CZuBitString* GetParent() const { return m_pParent; }
    UINT GetBitOffset() const { return m_nBitOffset; }
    // 1 when the latest bit write used order 1.
    int32_t GetLastOrder() const { return m_nLastOrder; }

    // Bits [position, position + count) as a right-aligned value; 61265 past the end.
    ULONGLONG GetBits(UINT position, UINT count, int order) const;
    // Writes the low count bits of value, growing the string when the run ends past its end.
    void SetBits(UINT position, ULONGLONG value, UINT count, int order);
    void AppendBits(ULONGLONG value, UINT count, int order) { SetBits(GetLengthInBits(), value, count, order); }
    // Makes destination hold exactly bits [position, position + count); 61265 past the end.
    void ExtractBits(UINT position, CZuBitString& destination, UINT count) const;

    // Appends all bits of another string.
    void Append(const CZuBitString& other, int order);
    CZuBitString& operator+=(const CZuBitString& other)
    {
        Append(other, 0);
        return *this;
    }
    CZuBitString operator+(const CZuBitString& other) const;
    CZuBitString& operator=(const CZuBitString& source);

    // Equal effective lengths and equal bits; strings of different lengths are unequal.
    bool IsEqual(const CZuBitString& other) const;
    bool operator!=(const CZuBitString& other) const { return !IsEqual(other); }
    // The first count bits of both strings are equal (false when either holds fewer).
    bool BitsEqual(const CZuBitString& other, UINT count) const;

    // Whole-byte edits of a root string: ceil(count / 8) zero bytes inserted (removed) at byte
    // ceil(position / 8); the length grows (shrinks) by count.
    void InsertAt(UINT position, UINT count);
    void RemoveAt(UINT position, UINT count);

    // The octet at an index counted from GetData; 61266 when not below the byte length. A view
    // counts at most the octets its own length needs and, for each string up its chain, that
    // string's octets after the first octet boundary at or after the view's start in it.
    BYTE* ElementAt(UINT index);
    BYTE GetOctetAt(UINT index) const;

    // '0' and '1' become bits in order 0; any other character stops and answers false.
    bool FromBinaryText(const char* text);

    // The display text: an optional count prefix ("%d octets: " / "%d Octets (hex): ", "%d bits: "
    // / "%d Bits: " by the text style), then at most maxOctets octets in hex ("..." when more
    // follow) in octet mode, or every bit as '0'/'1' in bit mode.
    CString Format(bool withCount, bool octetMode, UINT maxOctets = 0xFFFFFFFFu, int* prefixLength = nullptr) const;
    CString FormatOctets(bool withCount, UINT maxOctets = 0xFFFFFFFFu, int* prefixLength = nullptr) const
    {
        return Format(withCount, true, maxOctets, prefixLength);
    }

    // Storing: the bit length as an archive count, then the bytes. Loading: the count, the
    // virtual SetBitLength, then as many bytes as the byte length then is.
    void Serialize(CArchive& ar);

protected:
    // A view whose parent is a root string: its own length, at most what the root holds past its
    // offset; its data, the root's octet that holds its first bit (null when the root has none).
    UINT ViewOfRootLength() const
    {
        const int64_t room = static_cast<int64_t>(m_pParent->m_nBitLength) - m_nBitOffset;
        const int64_t bits = room < m_nBitLength ? room : m_nBitLength;
        return bits > 0 ? static_cast<UINT>(bits) : 0;
    }
    BYTE* ViewOfRootData() const
    {
        BYTE* base = m_pParent->m_bytes.GetData();
        return base != nullptr ? base + m_nBitOffset / 8 : nullptr;
    }
    UINT ViewLengthInBits() const;
    UINT ViewLengthInBytes() const;
    BYTE* ViewData();
    const BYTE* ViewDataAndLength(UINT& lengthInBits) const
    {
        UINT firstBit = 0;
        return ViewPlace(lengthInBits, firstBit);
    }
    // A view's data, length in bits and first bit, from one walk up its chain.
    const BYTE* ViewPlace(UINT& lengthInBits, UINT& firstBit) const;
    UINT ViewFirstBit() const;
    // Sets a root string's byte array to a byte count (grow step in bytes, -1 keeps). An array
    // that keeps its size and step is left as it is here, without a call.
    void ResizeRoot(int64_t bytes, int64_t growStep)
    {
        if (bytes == m_bytes.GetSize() && growStep < 0) return;
        ResizeRootArray(bytes, growStep);
    }
    void ResizeRootArray(int64_t bytes, int64_t growStep);
    // Octets a receive buffer may use from s on: the root's array size, minus the octets before
    // the first octet boundary at or after s's start in the root.
    static UINT AvailableOctetsOf(const CZuBitString& s);
    static void StoreBitLength(CZuBitString& s, UINT bits) { s.m_nBitLength = bits; }
    static void ResizeRootOf(CZuBitString& s, int64_t bytes, int64_t growStep) { s.ResizeRoot(bytes, growStep); }
    void ThrowPastEndBits(uint64_t required) const;
    void ThrowPastEndOctets(uint64_t required) const;

    CByteArrayEx m_bytes;
    UINT m_nBitLength = 0;
    CZuBitString* m_pParent = nullptr;
    UINT m_nBitOffset = 0;
    int32_t m_nLastOrder = 0;
};
