#include "fieldtypes/sizes/RemoteSizes.h"

#include "datatypes/encoding/WireCoding.h"
#include "fieldtypes/wrappers/StructKinds.h"
#include "foundation/bits/BitOctStrException.h"
#include "foundation/trace/Trace.h"

using namespace fieldtypes;

namespace {

// The widest number an integer value holds.
constexpr uint32_t kMaxIntBits = 64;

// The number of ancestors of a value: the element count of its absolute path.
int32_t DepthOf(const CZuDV* val)
{
    int32_t k = 0;
    for (const CZuDV* p = val->GetParent(); p; p = p->GetParent())
        ++k;
    return k;
}

[[noreturn]] void ThrowInsufficient(int32_t pos, uint64_t count, const CZuBitString& bits)
{
    const uint64_t need = static_cast<uint64_t>(pos < 0 ? 0 : pos) + count;
    throw CZuExceptionBitOctStr(CZuExceptionBitOctStr::insufficientBits,
                                need > INT32_MAX ? INT32_MAX : static_cast<int64_t>(need), bits.GetLengthInBits());
}

void RequireBits(const CZuBitString& bits, int32_t pos, uint64_t count)
{
    if (pos < 0 || static_cast<uint64_t>(pos) + count > bits.GetLengthInBits()) ThrowInsufficient(pos, count, bits);
}

// Sets an octet string's size; octets added by growing are zero.
void ResizeOctets(CZuDVOctetStr* ov, int32_t size)
{
    const int32_t old = ov->GetSize();
    ov->SetSize(size);
    for (int32_t i = old; i < size; ++i)
        ov->SetBits(static_cast<UINT>(i) * 8, 0, 8, 0);
}

} // namespace

// ---- size rules

int64_t C0123to1246Bytes::ValToSize(uint32_t val) const
{
    static const int64_t sizes[] = {8, 16, 32, 48};
    return val < 4 ? sizes[val] : 0;
}

int64_t C0123to1246Bytes::SizeToVal(uint32_t size) const
{
    switch (size) {
    case 8: return 0;
    case 16: return 1;
    case 32: return 2;
    case 48: return 3;
    default: return 0;
    }
}

C0123to1246Bytes* C0123to1246Bytes::GetShared()
{
    static C0123to1246Bytes shared;
    return &shared;
}

C123to148Bytes* C123to148Bytes::GetShared()
{
    static C123to148Bytes shared;
    return &shared;
}

int64_t C123to148Bytes::ValToSize(uint32_t val) const
{
    switch (val) {
    case 1: return 8;
    case 2: return 32;
    case 3: return 64;
    default: return 0;
    }
}

int64_t C123to148Bytes::SizeToVal(uint32_t size) const
{
    switch (size) {
    case 8: return 1;
    case 32: return 2;
    case 64: return 3;
    default: return 0;
    }
}

// ---- the remote reference

CZuDV* CRemoteFieldRef::FindRemoteVal(const CZuDV* val) const
{
    const CZuDV* start = nullptr;
    if (m_nLevel < 0) {
        start = val->GetRoot();
    } else {
        if (DepthOf(val) < m_nLevel) return nullptr;
        start = val;
        for (int32_t i = 0; i < m_nLevel; ++i)
            start = start->GetParent();
    }
    if (!start) return nullptr;
    // Read-only: looking for the remote field never creates members on the way.
    return CZuDVRef(start, 1).FindByPath(m_path, ZU_FIND_FIRST | ZU_FIND_NO_COND_CREATE);
}

int64_t CRemoteFieldRef::GetRemoteNumber(const CZuDV* val) const
{
    const CZuDV* remote = FindRemoteVal(val);
    if (!remote) return -1;
    const CZuDTD* dtd = remote->GetDTD();
    if (dtd->AsInteger()) {
        try {
            return static_cast<const CZuDVInteger*>(remote)->DoGetVal();
        } catch (CExceptionEx& e) {
            if (e.GetCode() == ZU_ERR_UNDEFINED_VALUE) return -1;
            throw;
        }
    }
    if (dtd->AsArray()) return static_cast<const CZuDVArray*>(remote)->GetSize();
    return 0;
}

uint32_t CControlledByRemote::GetRemoteBits(const CZuDV* val) const
{
    const int64_t number = GetRemoteNumber(val);
    // No remote number: nothing on the wire (a linear rule would otherwise turn -1 into a size).
    if (number < 0 || !m_pSizeDep) return 0;
    const int64_t bits = m_pSizeDep->ValToSize(static_cast<uint32_t>(number));
    if (bits <= 0) return 0;
    return bits > INT32_MAX ? static_cast<uint32_t>(INT32_MAX) : static_cast<uint32_t>(bits);
}

int64_t CSizedWithRemoteSize::SizeOf(int64_t number) const
{
    const uint32_t n = static_cast<uint32_t>(number);
    return m_pSizeDep ? m_pSizeDep->ValToSize(n) : static_cast<int64_t>(n);
}

BOOL CSizedWithRemoteSize::ApplyRemoteSize(CZuDV* val) const
{
    const int64_t n = GetRemoteNumber(val);
    if (n == -1) return FALSE;
    int64_t size = SizeOf(n);
    if (size < 0) size = 0;
    if (size > INT32_MAX) size = INT32_MAX;
    static_cast<CZuDVOctetStr*>(val)->SetSize(static_cast<int32_t>(size));
    return TRUE;
}

void CSizedWithRemoteSize::UpdateFromOwnSize(CZuDV* val, CZuBitString& out, DWORD opts, BOOL spread) const
{
    auto* ov = static_cast<CZuDVOctetStr*>(val);
    const int64_t size = ov->GetSize();
    const int64_t v = m_pSizeDep ? m_pSizeDep->SizeToVal(static_cast<uint32_t>(size)) : size;
    int64_t number = 0;
    BOOL written = FALSE;
    CZuDV* remote = FindRemoteVal(val);
    if (!remote) {
        number = 0;
    } else if (!remote->GetDTD()->AsInteger()) {
        number = remote->GetDTD()->AsArray() ? static_cast<CZuDVArray*>(remote)->GetSize() : 0;
    } else if (m_bWriteBack) {
        CZuDV::EncPos ep = remote->GetEncPos();
        CZuEncRange r = ep.valuePos;
        const bool empty = r.first == -1 && r.last == -1;
        if (!empty && remote->GetDTD()->GetOrderCode() == 1) {
            // A field written least significant bit first records its bits mirrored in their
            // octets: the span it takes in the output runs between the mirrored ends.
            const int32_t a = r.first + 7 - 2 * (r.first % 8);
            const int32_t b = r.last + 7 - 2 * (r.last % 8);
            r.first = a < b ? a : b;
            r.last = a < b ? b : a;
        }
        if (empty || r.last < r.first) {
            number = 0;
        } else if (r.first < 0 || static_cast<uint64_t>(r.last) >= out.GetLengthInBits()) {
            // The remote field was encoded into another output: its bits are not in this one.
            ZuTrace("WARNING: COctetStrWithRemoteSize::EncodeValSpecific(), the remote field (bits %d..%d) lies "
                    "outside the output (%u bits); its size is not written back",
                    r.first, r.last, out.GetLengthInBits());
            number = 0;
        } else {
            static_cast<CZuDVInteger*>(remote)->SetVal(v);
            const int32_t first = r.first;
            int32_t p = first;
            remote->EncodeAt(out, p, opts);
            // The position recorded by the new encoding is relative to where it started.
            CZuDV::EncPos np = remote->GetEncPos();
            if (np.valuePos.first != -1 && np.valuePos.last != -1 && np.valuePos.last >= np.valuePos.first) {
                np.valuePos.first += first;
                np.valuePos.last += first;
                if (np.extraOffset != -1) np.extraOffset += first;
                remote->SetEncPos(np);
            } else {
                remote->SetEncPos(ep);
            }
            number = v;
            written = TRUE;
        }
    } else {
        // Lets "using undefined value" pass to the caller: the length field must be set.
        number = static_cast<CZuDVInteger*>(remote)->DoGetVal();
    }
    if (written || !spread) {
        int64_t newSize = SizeOf(number);
        if (newSize < 0) newSize = 0;
        if (newSize != size) {
            if (newSize > INT32_MAX) newSize = INT32_MAX;
            ResizeOctets(ov, static_cast<int32_t>(newSize));
        }
    }
}

// ---- CIntWithRemoteEncSize

CIntWithRemoteEncSize::CIntWithRemoteEncSize(int32_t width, int32_t level, const CZuValPath& path,
                                             CZuDTDMembered::CSizeDep* sizeDep)
    : CZuDTDInteger(FALSE, width, TRUE, 0), CControlledByRemote(level, path, sizeDep, TRUE)
{
}

void CIntWithRemoteEncSize::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD) const
{
    const uint32_t n = GetRemoteBits(val);
    const int order = GetOrderCode() == 1 ? 1 : 0;
    const auto number = static_cast<uint64_t>(static_cast<const CZuDVInteger*>(val)->DoGetVal());
    if (n > kMaxIntBits) {
        // The number is held in 64 bits: the field carries it zero-extended.
        ZuTrace("WARNING: CIntWithRemoteEncSize::EncodeValSpecific(), %u bits asked for a 64-bit number", n);
        if (order == 0) {
            for (uint32_t left = n - kMaxIntBits; left > 0;) {
                const uint32_t k = left > kMaxIntBits ? kMaxIntBits : left;
                bits.AppendBits(0, k, 0);
                left -= k;
            }
            bits.AppendBits(number, kMaxIntBits, 0);
        } else {
            bits.AppendBits(number, kMaxIntBits, 1);
            for (uint32_t left = n - kMaxIntBits; left > 0;) {
                const uint32_t k = left > kMaxIntBits ? kMaxIntBits : left;
                bits.AppendBits(0, k, 1);
                left -= k;
            }
        }
        return;
    }
    if (n > 0) bits.AppendBits(number, n, order);
}

void CIntWithRemoteEncSize::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD) const
{
    const uint32_t n = GetRemoteBits(val);
    RequireBits(bits, pos, n);
    const int order = GetOrderCode() == 1 ? 1 : 0;
    uint64_t number = 0;
    if (n > kMaxIntBits) {
        // Only the low 64 bits fit the value.
        const UINT low = order == 0 ? static_cast<UINT>(pos) + n - kMaxIntBits : static_cast<UINT>(pos);
        number = bits.GetBits(low, kMaxIntBits, order);
    } else if (n > 0) {
        number = bits.GetBits(static_cast<UINT>(pos), n, order);
    }
    static_cast<CZuDVInteger*>(val)->SetVal(static_cast<int64_t>(number));
    pos += static_cast<int32_t>(n);
}

std::unique_ptr<CZuDTD> CIntWithRemoteEncSize::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

// ---- COctetStrWithRemoteSize

COctetStrWithRemoteSize::COctetStrWithRemoteSize(int32_t level, const CZuValPath& path,
                                                 CZuDTDMembered::CSizeDep* sizeDep, BOOL writeBack, BOOL spread)
    : CSizedWithRemoteSize(level, path, sizeDep, writeBack), m_bSpread(spread)
{
}

void COctetStrWithRemoteSize::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    UpdateFromOwnSize(const_cast<CZuDV*>(val), bits, opts, m_bSpread);
    CZuDTDOctetStr::EncodeValSpecific(val, bits, opts);
}

void COctetStrWithRemoteSize::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    const int64_t n = GetRemoteNumber(val);
    if (n == -1 && m_bSpread) {
        CSpreadOctetStr::DecodeValSpecific(val, bits, pos, opts);
        return;
    }
    if (n != -1) {
        // The announced size must fit the data before the value is sized for it; a number past
        // what the size rule takes is more than any data holds (never cut to its low bits).
        const int64_t size = n < 0 || n > static_cast<int64_t>(UINT32_MAX) ? INT32_MAX : SizeOf(n);
        if (size > 0) RequireBits(bits, pos, static_cast<uint64_t>(size > INT32_MAX ? INT32_MAX : size) * 8);
        ApplyRemoteSize(val);
    }
    CZuDTDOctetStr::DecodeValSpecific(val, bits, pos, opts);
}

std::unique_ptr<CZuDTD> COctetStrWithRemoteSize::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

// ---- COctetStrWithExtBit

COctetStrWithExtBit::COctetStrWithExtBit(BOOL stopAtEnd) : m_bStopAtEnd(stopAtEnd)
{
    GetLastEntry()->GetPart1().AddRange(CZuRangeInt(ZU_RANGE_MIN, 1, 0));
}

void COctetStrWithExtBit::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD) const
{
    auto* ov = static_cast<CZuDVOctetStr*>(val);
    ov->SetSize(0);
    const uint64_t end = bits.GetLengthInBits();
    for (;;) {
        if (m_bStopAtEnd && (pos < 0 || static_cast<uint64_t>(pos) + 8 > end)) break;
        RequireBits(bits, pos, 8);
        const auto octet = static_cast<ULONGLONG>(bits.GetBits(static_cast<UINT>(pos), 8, 0));
        pos += 8;
        const int32_t n = ov->GetSize();
        ov->SetSize(n + 1);
        ov->SetBits(static_cast<UINT>(n) * 8, octet, 8, 0);
        if (octet & 0x80) break;
    }
}

std::unique_ptr<CZuDV> COctetStrWithExtBit::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    std::unique_ptr<CZuDV> v = CZuDTDOctetStr::CreateDV(creationFlags, parent, idx);
    if ((creationFlags & ZU_DV_SAMPLE) && !(creationFlags & ZU_DV_NOSAMPLE)) {
        auto* ov = static_cast<CZuDVOctetStr*>(v.get());
        ov->SetSize(1);
        ov->SetBits(0, 0x80, 8, 0);
    }
    return v;
}

std::unique_ptr<CZuDTD> COctetStrWithExtBit::Clone(BOOL deep) const
{
    return CloneDTD(*this, deep);
}

COctetStrWithExtBit* COctetStrWithExtBit::GetShared()
{
    static COctetStrWithExtBit s_shared(FALSE);
    return &s_shared;
}
