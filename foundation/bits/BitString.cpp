#include "foundation/bits/BitString.h"

#include "foundation/bits/BitOctStrException.h"
#include "foundation/bits/TextStyle.h"
#include "foundation/text/HexText.h"
#include "platform/Exceptions.h"

#include <cstring>
#include <limits>
#include <typeinfo>
#include <vector>

namespace {

using u128 = unsigned __int128;

constexpr uint64_t kMaxBits = std::numeric_limits<UINT>::max();

inline uint64_t Mask(UINT count)
{
    return count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
}

inline uint64_t BytesFor(uint64_t bits)
{
    return (bits + 7) / 8;
}

// Reads count bits (1..64) at absolute bit a of data, which holds every byte they touch.
ULONGLONG ReadRun(const BYTE* data, uint64_t a, UINT count, int order)
{
    const BYTE* p = data + (a >> 3);
    const unsigned shift = static_cast<unsigned>(a & 7);
    const unsigned n = (shift + count + 7) >> 3;
    if (n <= 8) {
        uint64_t w = 0;
        std::memcpy(&w, p, n);
        if (order == 0) {
            w = __builtin_bswap64(w) >> (64 - 8 * n);
            return (w >> (8 * n - shift - count)) & Mask(count);
        }
        return (w >> shift) & Mask(count);
    }
    u128 acc = 0;
    if (order == 0) {
        for (unsigned i = 0; i < n; ++i)
            acc = (acc << 8) | p[i];
        return static_cast<uint64_t>(acc >> (8 * n - shift - count)) & Mask(count);
    }
    for (unsigned i = n; i-- > 0;)
        acc = (acc << 8) | p[i];
    return static_cast<uint64_t>(acc >> shift) & Mask(count);
}

// Writes the low count bits (1..64) of value at absolute bit a; the other bits of the touched
// bytes keep their values.
void WriteRun(BYTE* data, uint64_t a, ULONGLONG value, UINT count, int order)
{
    BYTE* p = data + (a >> 3);
    const unsigned shift = static_cast<unsigned>(a & 7);
    const unsigned n = (shift + count + 7) >> 3;
    const uint64_t v = value & Mask(count);
    if (n <= 8) {
        uint64_t w = 0;
        std::memcpy(&w, p, n);
        if (order == 0) {
            w = __builtin_bswap64(w) >> (64 - 8 * n);
            const unsigned at = 8 * n - shift - count;
            w = (w & ~(Mask(count) << at)) | (v << at);
            w = __builtin_bswap64(w << (64 - 8 * n));
        } else {
            w = (w & ~(Mask(count) << shift)) | (v << shift);
        }
        std::memcpy(p, &w, n);
        return;
    }
    u128 acc = 0;
    const u128 m = static_cast<u128>(Mask(count));
    if (order == 0) {
        for (unsigned i = 0; i < n; ++i)
            acc = (acc << 8) | p[i];
        const unsigned at = 8 * n - shift - count;
        acc = (acc & ~(m << at)) | (static_cast<u128>(v) << at);
        for (unsigned i = n; i-- > 0;) {
            p[i] = static_cast<BYTE>(acc);
            acc >>= 8;
        }
        return;
    }
    for (unsigned i = n; i-- > 0;)
        acc = (acc << 8) | p[i];
    acc = (acc & ~(m << shift)) | (static_cast<u128>(v) << shift);
    for (unsigned i = 0; i < n; ++i) {
        p[i] = static_cast<BYTE>(acc);
        acc >>= 8;
    }
}

UINT CheckedLength(uint64_t bits)
{
    if (bits > kMaxBits) AfxThrowInvalidArgException();
    return static_cast<UINT>(bits);
}

} // namespace

CZuBitString::CZuBitString(const CZuBitString& source) : m_nLastOrder(source.m_nLastOrder)
{
    UINT length = 0;
    UINT firstBit = 0;
    const BYTE* from = source.GetDataAndLength(length, firstBit);
    if (firstBit != 0) {
        *this = source;
        return;
    }
    // What the assignment does for a source starting on an octet, without what a new root
    // string does not need: the source cannot look into this string, and while constructing,
    // the length change and the change notice are this class's own. The root's octets that
    // hold the bits are taken (a view below one that starts inside an octet may count fewer).
    const UINT need = static_cast<UINT>(BytesFor(length));
    const UINT held = AvailableOctetsOf(source);
    const UINT bytes = need < held ? need : held;
    m_nBitLength = length;
    ResizeRoot(static_cast<int64_t>(BytesFor(length)), -1);
    const UINT room = static_cast<UINT>(m_bytes.GetSize());
    if (bytes != 0 && from != nullptr) std::memcpy(m_bytes.GetData(), from, bytes < room ? bytes : room);
}

CZuBitString::CZuBitString(CZuBitString* parent, int bitOffset)
{
    SetView(parent, bitOffset);
}

CZuBitString::CZuBitString(const void* bytes, int count)
{
    if (count < 0) AfxThrowInvalidArgException();
    SetBitLength(CheckedLength(uint64_t(count) * 8), -1);
    if (count > 0) std::memcpy(m_bytes.GetData(), bytes, static_cast<size_t>(count));
}

void CZuBitString::OnModified(UINT, UINT) {}

void CZuBitString::SetView(CZuBitString* parent, int bitOffset)
{
    if (bitOffset < 0) AfxThrowInvalidArgException();
    m_pParent = parent;
    m_nBitOffset = static_cast<UINT>(bitOffset);
    SetBitLength(0, -1);
}

void CZuBitString::ResizeRootArray(int64_t bytes, int64_t growStep)
{
    if (bytes == m_bytes.GetSize()) {
        if (growStep >= 0) m_bytes.SetSize(bytes, growStep);
        return;
    }
    // Growing past the buffer without a step from the caller: grow geometrically, so that
    // strings built bit by bit or field by field cost linear time.
    if (growStep < 0 && bytes > m_bytes.GetCapacity() && m_bytes.GetCapacity() > 0 && m_bytes.GetGrowBy() < bytes / 2)
        growStep = bytes / 2;
    m_bytes.SetSize(bytes, growStep);
}

void CZuBitString::SetBitLength(UINT bits, int32_t growStep)
{
    m_nBitLength = bits;
    if (m_pParent == nullptr) {
        ResizeRoot(static_cast<int64_t>(BytesFor(bits)),
                   growStep == -1 ? -1 : static_cast<int64_t>(BytesFor(growStep)));
        return;
    }
    if (bits != 0) {
        const uint64_t end = uint64_t(m_nBitOffset) + bits;
        if (m_pParent->GetLengthInBits() < end) m_pParent->SetBitLength(CheckedLength(end), -1);
    }
}

// A view holds at most its own length and at most what its parent holds past its offset: up the
// chain, the least of each string's own length less the offsets below it (none below 0).
UINT CZuBitString::ViewLengthInBits() const
{
    int64_t bits = m_nBitLength;
    int64_t offset = 0;
    for (const CZuBitString* s = this; s->m_pParent; s = s->m_pParent) {
        offset += s->m_nBitOffset;
        const int64_t room = static_cast<int64_t>(s->m_pParent->m_nBitLength) - offset;
        if (room < bits) bits = room;
    }
    return bits > 0 ? static_cast<UINT>(bits) : 0;
}

// Up the chain, the least of the octets the own length needs and of each string's octets (a
// root's array size) less the octets before the first boundary at or after the view's start in
// it (none below 0).
UINT CZuBitString::ViewLengthInBytes() const
{
    int64_t bytes = static_cast<int64_t>(BytesFor(m_nBitLength));
    uint64_t offset = 0;
    for (const CZuBitString* s = this; s->m_pParent; s = s->m_pParent) {
        offset += s->m_nBitOffset;
        const CZuBitString* p = s->m_pParent;
        const int64_t held =
            p->m_pParent == nullptr ? p->m_bytes.GetSize() : static_cast<int64_t>(BytesFor(p->m_nBitLength));
        const int64_t room = held - static_cast<int64_t>(BytesFor(offset));
        if (room < bytes) bytes = room;
    }
    return bytes > 0 ? static_cast<UINT>(bytes) : 0;
}

BYTE* CZuBitString::ViewData()
{
    uint64_t offset = 0;
    CZuBitString* s = this;
    for (; s->m_pParent; s = s->m_pParent)
        offset += s->m_nBitOffset;
    BYTE* base = s->m_bytes.GetData();
    return base != nullptr ? base + offset / 8 : nullptr;
}

const BYTE* CZuBitString::ViewPlace(UINT& lengthInBits, UINT& firstBit) const
{
    int64_t bits = m_nBitLength;
    int64_t offset = 0;
    const CZuBitString* s = this;
    for (; s->m_pParent; s = s->m_pParent) {
        offset += s->m_nBitOffset;
        const int64_t room = static_cast<int64_t>(s->m_pParent->m_nBitLength) - offset;
        if (room < bits) bits = room;
    }
    lengthInBits = bits > 0 ? static_cast<UINT>(bits) : 0;
    firstBit = static_cast<UINT>(offset & 7);
    const BYTE* base = s->m_bytes.GetData();
    return base != nullptr ? base + offset / 8 : nullptr;
}

UINT CZuBitString::ViewFirstBit() const
{
    UINT offset = 0;
    for (const CZuBitString* s = this; s->m_pParent; s = s->m_pParent)
        offset += s->m_nBitOffset;
    return offset & 7;
}

UINT CZuBitString::AvailableOctetsOf(const CZuBitString& s)
{
    uint64_t offset = 0;
    const CZuBitString* root = &s;
    for (; root->m_pParent; root = root->m_pParent)
        offset += root->m_nBitOffset;
    const uint64_t available = static_cast<uint64_t>(root->m_bytes.GetSize());
    const uint64_t start = BytesFor(offset);
    return available > start ? static_cast<UINT>(available - start) : 0;
}

void CZuBitString::ThrowPastEndBits(uint64_t required) const
{
    throw CZuExceptionBitOctStr(CZuExceptionBitOctStr::insufficientBits, static_cast<int64_t>(required),
                                GetLengthInBits());
}

void CZuBitString::ThrowPastEndOctets(uint64_t required) const
{
    throw CZuExceptionBitOctStr(CZuExceptionBitOctStr::insufficientOctets, static_cast<int64_t>(required),
                                GetLengthInBytes());
}

ULONGLONG CZuBitString::GetBits(UINT position, UINT count, int order) const
{
    UINT length = 0;
    UINT firstBit = 0;
    const BYTE* data = GetDataAndLength(length, firstBit);
    const uint64_t end = uint64_t(position) + count;
    if (end > length) ThrowPastEndBits(end);
    if (count == 0) return 0;
    if (count > 64) AfxThrowInvalidArgException();
    return ReadRun(data, uint64_t(position) + firstBit, count, order);
}

void CZuBitString::SetBits(UINT position, ULONGLONG value, UINT count, int order)
{
    if (count > 64) AfxThrowInvalidArgException();
    // Whole octets appended to a root string of this class that ends on an octet (the generic
    // records and most encoders write so): the length grows as SetBitLength grows it and the
    // octets go behind the last one; this class's change notice does nothing.
    if (m_pParent == nullptr && position == m_nBitLength && (position | count) % 8 == 0 && count != 0 &&
        &typeid(*this) == &typeid(CZuBitString)) {
        const UINT end = CheckedLength(uint64_t(position) + count);
        m_nBitLength = end;
        // Every new octet is written below: within the buffer they need no zero fill first.
        const int64_t need = static_cast<int64_t>(end / 8);
        if (m_bytes.GetSize() == static_cast<int64_t>(position / 8) && need <= m_bytes.GetCapacity() &&
            m_bytes.GetData() != nullptr)
            m_bytes.SetSizeNoAlloc(need);
        else
            ResizeRoot(need, -1);
        BYTE* p = m_bytes.GetData() + position / 8;
        const UINT n = count / 8;
        // The octets in memory order: order 1 writes the value's low octet first, order 0 its
        // octet n - 1 first.
        static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
        const uint64_t octets = order != 0 ? value : __builtin_bswap64(value << (64 - 8 * n));
        std::memcpy(p, &octets, n);
        m_nLastOrder = order == 1 ? 1 : 0;
        return;
    }
    const uint64_t end = uint64_t(position) + count;
    const UINT length = GetLengthInBits();
    SetBitLength(end > length ? CheckedLength(end) : length, -1);
    if (count != 0) {
        UINT now = 0;
        UINT firstBit = 0;
        BYTE* data = const_cast<BYTE*>(GetDataAndLength(now, firstBit));
        WriteRun(data, uint64_t(position) + firstBit, value, count, order);
    }
    m_nLastOrder = order == 1 ? 1 : 0;
    OnModified(position, static_cast<UINT>(end));
}

void CZuBitString::ExtractBits(UINT position, CZuBitString& destination, UINT count) const
{
    const uint64_t end = uint64_t(position) + count;
    if (end > GetLengthInBits()) ThrowPastEndBits(end);
    if (position % 8 == 0 && count % 8 == 0 && GetFirstBit() == 0 && destination.GetFirstBit() == 0) {
        // Copied through a buffer: the destination may be a view of this string.
        std::vector<BYTE> bytes(GetData() + position / 8, GetData() + position / 8 + count / 8);
        destination.SetBitLength(count, -1);
        if (count != 0) std::memcpy(destination.GetData(), bytes.data(), bytes.size());
        destination.OnModified(0, count);
        return;
    }
    CZuBitString copy;
    const CZuBitString* source = this;
    if (destination.m_pParent != nullptr || &destination == this) {
        // The destination may overlap the source: read from a copy of the range.
        copy.SetBitLength(count, -1);
        for (UINT done = 0; done < count;) {
            UINT chunk = count - done < 64 ? count - done : 64;
            WriteRun(copy.GetData(), done, GetBits(position + done, chunk, 0), chunk, 0);
            done += chunk;
        }
        source = &copy;
        position = 0;
    }
    destination.SetBitLength(0, -1);
    if (count != 0) {
        const UINT chunks = static_cast<UINT>(BytesFor(count));
        for (UINT i = 0; i + 1 < chunks; ++i)
            destination.AppendBits(source->GetBits(position + 8 * i, 8, 0), 8, 0);
        const UINT last = count - 8 * (chunks - 1);
        destination.AppendBits(source->GetBits(position + 8 * (chunks - 1), last, 0), last, 0);
    }
    destination.m_nLastOrder = 0;
}

void CZuBitString::Append(const CZuBitString& other, int order)
{
    m_nLastOrder = 0;
    const UINT bits = GetLengthInBits();
    const UINT bytes = GetLengthInBytes();
    const UINT otherBits = other.GetLengthInBits();
    const UINT otherBytes = other.GetLengthInBytes();
    const UINT total = CheckedLength(uint64_t(bits) + otherBits);
    if (uint64_t(bytes) * 8 == bits && uint64_t(otherBytes) * 8 == otherBits && GetFirstBit() == 0 &&
        other.GetFirstBit() == 0) {
        SetBitLength(total, -1);
        if (otherBytes != 0) std::memmove(GetData() + bytes, other.GetData(), otherBytes);
        OnModified(8 * bytes, total);
        return;
    }
    // Bit by octet. Every bit of the other string is taken, also where a view that starts
    // inside a byte near its parent's end counts fewer bytes than its bits need.
    // The other string is read afresh at each step (it may be this string or a view of it,
    // whose bytes move as this string grows); only the bits it held at the start are taken.
    const CZuBitString* source = &other;
    const UINT chunks = static_cast<UINT>(BytesFor(otherBits));
    for (UINT i = 0; i < chunks; ++i) {
        const UINT chunk = otherBits - 8 * i < 8 ? otherBits - 8 * i : 8;
        SetBits(GetLengthInBits(), source->GetBits(8 * i, chunk, order), chunk, order);
    }
}

CZuBitString CZuBitString::operator+(const CZuBitString& other) const
{
    CZuBitString result(*this);
    result.Append(other, 0);
    result.m_nLastOrder = m_nLastOrder;
    return result;
}

CZuBitString& CZuBitString::operator=(const CZuBitString& source)
{
    if (m_pParent == nullptr && source.m_pParent == nullptr && &source != this) {
        // Two root strings, the most frequent case: what the octet copy below does for them,
        // from their own members.
        const UINT before = m_nBitLength;
        const UINT length = source.m_nBitLength;
        const UINT need = static_cast<UINT>(BytesFor(length));
        const UINT held = static_cast<UINT>(source.m_bytes.GetSize());
        const UINT bytes = need < held ? need : held;
        const BYTE* from = source.m_bytes.GetData();
        SetBitLength(length, -1);
        const UINT room = static_cast<UINT>(m_bytes.GetSize());
        const UINT n = bytes < room ? bytes : room;
        if (n != 0) std::memmove(m_bytes.GetData(), from, n);
        OnModified(0, before > length ? before : length);
        return *this;
    }
    const UINT before = GetLengthInBits();
    const UINT length = source.GetLengthInBits();
    if (&source != this) {
        // Octet by octet when both start on an octet (the octets that hold the bits, also where a
        // view below one that starts inside an octet counts fewer); bit by bit otherwise.
        const UINT need = static_cast<UINT>(BytesFor(length));
        if (GetFirstBit() != 0 || source.GetFirstBit() != 0) {
            CZuBitString copy;
            const CZuBitString* from = &source;
            if (m_pParent != nullptr || source.m_pParent != nullptr) {
                copy.SetBitLength(length, -1);
                for (UINT done = 0; done < length;) {
                    UINT chunk = length - done < 64 ? length - done : 64;
                    WriteRun(copy.GetData(), done, source.GetBits(done, chunk, 0), chunk, 0);
                    done += chunk;
                }
                from = &copy;
            }
            SetBitLength(length, -1);
            for (UINT i = 0; i < length; ++i)
                SetBits(i, from->GetBits(i, 1, 0), 1, 0);
        } else {
            // The root's octets that hold the bits, from each side.
            const UINT held = AvailableOctetsOf(source);
            const UINT bytes = need < held ? need : held;
            std::vector<BYTE> buffer;
            const BYTE* from = source.GetData();
            if (m_pParent != nullptr || source.m_pParent != nullptr) {
                // Either may be a view of the other: resizing can move the source's bytes.
                buffer.assign(from, from + bytes);
                from = buffer.data();
            }
            SetBitLength(length, -1);
            const UINT room = AvailableOctetsOf(*this);
            const UINT n = bytes < room ? bytes : room;
            if (n != 0) {
                // A view that ends inside an octet keeps its parent's bits after its end there.
                BYTE* to = GetData();
                const UINT tail = length % 8;
                const BYTE after = static_cast<BYTE>(0xFF >> tail);
                const bool keep = m_pParent != nullptr && tail != 0 && n == need;
                const BYTE kept = keep ? static_cast<BYTE>(to[n - 1] & after) : 0;
                std::memmove(to, from, n);
                if (keep) to[n - 1] = static_cast<BYTE>((to[n - 1] & ~after) | kept);
            }
        }
    }
    OnModified(0, before > length ? before : length);
    return *this;
}

bool CZuBitString::BitsEqual(const CZuBitString& other, UINT count) const
{
    if (GetLengthInBits() < count || other.GetLengthInBits() < count) return false;
    if (count == 0) return true;
    if (GetFirstBit() != 0 || other.GetFirstBit() != 0) {
        for (UINT i = 0; i < count; ++i)
            if (GetBits(i, 1, 0) != other.GetBits(i, 1, 0)) return false;
        return true;
    }
    const BYTE* a = GetData();
    const BYTE* b = other.GetData();
    const UINT whole = count / 8;
    if (whole != 0 && std::memcmp(a, b, whole) != 0) return false;
    const UINT rest = count % 8;
    if (rest == 0) return true;
    const BYTE mask = static_cast<BYTE>(0xFF << (8 - rest));
    return (a[whole] & mask) == (b[whole] & mask);
}

bool CZuBitString::IsEqual(const CZuBitString& other) const
{
    const UINT length = GetLengthInBits();
    return length == other.GetLengthInBits() && BitsEqual(other, length);
}

void CZuBitString::InsertAt(UINT position, UINT count)
{
    if (m_pParent != nullptr) AfxThrowInvalidArgException();
    const int64_t at = static_cast<int64_t>(BytesFor(position));
    const int64_t n = static_cast<int64_t>(BytesFor(count));
    const int64_t size = m_bytes.GetSize();
    if (at > size) AfxThrowInvalidArgException();
    const UINT length = CheckedLength(uint64_t(m_nBitLength) + count);
    if (n != 0) {
        ResizeRoot(size + n, -1);
        BYTE* data = m_bytes.GetData();
        std::memmove(data + at + n, data + at, static_cast<size_t>(size - at));
        std::memset(data + at, 0, static_cast<size_t>(n));
    }
    m_nBitLength = length;
}

void CZuBitString::RemoveAt(UINT position, UINT count)
{
    if (m_pParent != nullptr || count > m_nBitLength) AfxThrowInvalidArgException();
    m_bytes.RemoveAt(static_cast<int64_t>(BytesFor(position)), static_cast<int64_t>(BytesFor(count)));
    m_nBitLength -= count;
}

BYTE* CZuBitString::ElementAt(UINT index)
{
    if (index >= GetLengthInBytes()) ThrowPastEndOctets(uint64_t(index) + 1);
    return GetData() + index;
}

BYTE CZuBitString::GetOctetAt(UINT index) const
{
    if (index >= GetLengthInBytes()) ThrowPastEndOctets(uint64_t(index) + 1);
    return GetData()[index];
}

bool CZuBitString::FromBinaryText(const char* text)
{
    SetBitLength(0, -1);
    if (text == nullptr) return true;
    for (UINT i = 0; text[i] != '\0'; ++i) {
        if (text[i] != '0' && text[i] != '1') return false;
        SetBits(i, text[i] == '1' ? 1 : 0, 1, 0);
    }
    return true;
}

CString CZuBitString::Format(bool withCount, bool octetMode, UINT maxOctets, int* prefixLength) const
{
    const bool lower = ZuIsLowercaseTextStyle() != FALSE;
    const UINT bits = GetLengthInBits();
    CString text;
    if (withCount) {
        if (octetMode) {
            const UINT n = GetLengthInBytes();
            if (n == 0)
                text = lower ? "0 octets" : "0 Octets";
            else
                text.Format(lower ? "%d octets: " : "%d Octets (hex): ", static_cast<int>(n));
        } else {
            if (bits == 0)
                text = lower ? "0 bits" : "0 Bits";
            else
                text.Format(lower ? "%d bits: " : "%d Bits: ", static_cast<int>(bits));
        }
    }
    if (prefixLength != nullptr) *prefixLength = text.GetLength();
    if (bits == 0) return text;
    if (octetMode) {
        const UINT bytes = GetLengthInBytes();
        const UINT shown = bytes < maxOctets ? bytes : maxOctets;
        if (shown != 0) {
            // Addresses and other short strings are written through a buffer on the stack.
            constexpr UINT kOnStack = 32;
            char small[3 * kOnStack + 1];
            std::vector<char> large;
            char* buffer = small;
            if (shown > kOnStack) {
                large.resize(3 * static_cast<size_t>(shown) + 1);
                buffer = large.data();
            }
            ZuBytesToHexBuf(GetData(), shown, buffer);
            text += buffer;
        }
        if (bytes > maxOctets) text += "...";
        return text;
    }
    std::string digits(bits, '0');
    for (UINT i = 0; i < bits; ++i)
        if (GetBits(i, 1, 0) != 0) digits[i] = '1';
    text += std::string_view(digits);
    return text;
}

void CZuBitString::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // A view that starts inside a byte (or stops short of the bytes its bits need) is
        // stored as a root copy of its bits, so that the reader finds exactly the bytes that
        // the count announces.
        if (m_pParent != nullptr && (GetFirstBit() != 0 || GetLengthInBytes() != BytesFor(GetLengthInBits()))) {
            CZuBitString copy(*this);
            copy.Serialize(ar);
            return;
        }
        const UINT bits = GetLengthInBits();
        const UINT bytes = GetLengthInBytes();
        ar.WriteCount(bits);
        if (bytes != 0) ar.Write(GetData(), bytes);
        return;
    }
    const ULONGLONG count = ar.ReadCount();
    if (count > kMaxBits) AfxThrowArchiveException(CArchiveException::badIndex);
    ar.EnsureRemaining(BytesFor(count));
    SetBitLength(static_cast<UINT>(count), -1);
    const UINT bytes = GetLengthInBytes();
    if (bytes != 0) ar.ReadExact(GetData(), bytes);
}
