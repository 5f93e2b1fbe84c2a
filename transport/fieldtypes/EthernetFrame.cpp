#include "transport/fieldtypes/EthernetFrame.h"

#include "datatypes/encoding/DecodeErrors.h"
#include "datatypes/encoding/WireCoding.h"
#include "datatypes/model/ValueCasts.h"
#include "transport/checksums/Crc.h"
#include "transport/net/ValueAccess.h"

#include <memory>

namespace {

uint32_t Be16(const BYTE* p)
{
    return (uint32_t(p[0]) << 8) | p[1];
}

int64_t IPv4Length(const BYTE* data, int64_t size)
{
    if (size < 20) return -1;
    const int64_t n = Be16(data + 2);
    return n == 0 ? -1 : n;
}

int64_t IPv6Length(const BYTE* data, int64_t size)
{
    if (size < 40) return -1;
    return 40 + Be16(data + 4);
}

} // namespace

int64_t GetEtherPayloadLength(uint64_t t, const BYTE* data, int64_t size)
{
    if (t >= 1 && t <= 1500) return static_cast<int64_t>(t);
    switch (t) {
    case 2048: return IPv4Length(data, size);
    case 2054:
    case 32821: return size <= 20 ? -1 : 8 + 2 * int64_t(data[4]) + 2 * int64_t(data[5]);
    case 34525: return IPv6Length(data, size);
    case 34887: {
        if (size < 5) return -1;
        int64_t labels = 4;
        int version = data[4] >> 4;
        if (data[4] <= 15 && size >= 9) {
            labels = 8;
            version = data[8] >> 4;
        }
        int64_t inner = -1;
        if (version == 4)
            inner = IPv4Length(data + labels, size - labels);
        else if (version == 6)
            inner = IPv6Length(data + labels, size - labels);
        else
            return -1;
        return inner < 0 ? -1 : labels + inner;
    }
    default: return -1;
    }
}

void CEthernetFrame::CXSenderOpts::EncodeGeneric(CZuBitString& bits) const
{
    bits.AppendBits(m_nWrongChecksum ? 1 : 0, 8, 0);
}

void CEthernetFrame::CXSenderOpts::DecodeGeneric(const CZuBitString& bits, int32_t& pos, int32_t)
{
    if (static_cast<int64_t>(bits.GetLengthInBits()) - pos < 8)
        throw CZuExceptionDV(nullptr, ZuErr::insufficientBits, 8, static_cast<int32_t>(bits.GetLengthInBits()) - pos);
    m_nWrongChecksum = bits.GetBits(static_cast<UINT>(pos), 8, 0) != 0;
    pos += 8;
}

CEthernetFrame::CEthernetFrame(const char* typeMember) : m_strTypeMember(typeMember)
{
    m_typeMbr.Set(m_strTypeMember);
    m_dataMbr.Set("Data");
    m_fcsMbr.Set("FCS");
}

CZuDV* CEthernetFrame::Mbr(const CZuDVStructured* frame, const fieldtypes::CMbrName& name) const
{
    if (frame->GetDTD() != this) return ZuMbr(frame, name.GetName());
    const int32_t idx = name.Resolve(this);
    return idx >= 0 ? frame->GetSubVal(idx) : nullptr;
}

std::unique_ptr<CZuDV> CEthernetFrame::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    std::unique_ptr<CZuDV> owned = CZuDTDStruct::CreateDV(creationFlags, parent, idx);
    CZuDV* v = owned.get();
    if ((creationFlags & 0x50) != 0x50 || (creationFlags & 0x4)) return owned;
    ZuRemoveMbr(v, "FCS");
    CZuDV* tl = ZuMbr(v, m_strTypeMember);
    if (!tl) return owned;
    int64_t t = ZuIntOf(tl);
    if (t <= 1500) {
        ZuSetMbrInt(v, m_strTypeMember, 1501);
        t = 1501;
    }
    CZuDVOctetStr* data = ZuAsOctetStrDV(ZuMbr(v, "Data"));
    if (t == 2048 && data) {
        const int64_t size = data->GetSize();
        const int64_t n = GetEtherPayloadLength(2048, data->GetData(), size);
        if (n >= 0 && n < size) {
            BYTE* p = data->GetData();
            const int64_t total = Be16(p + 2);
            if (total != 0 && total < size) {
                p[2] = 0xFF;
                p[3] = 0xFF;
                data->MarkChanged(TRUE);
            }
        }
    }
    return owned;
}

void CEthernetFrame::EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const
{
    CZuDVStructured* s = ZuAsStructuredDV(const_cast<CZuDV*>(val));
    if (!s) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    CZuDVOctetStr* data = ZuAsOctetStrDV(ZuMbr(s, "Data"));
    if (!(opts & 0x100000)) {
        if (CZuDV* tl = ZuMbr(s, m_strTypeMember); tl && data) {
            const int64_t t = ZuIntOf(tl);
            if (t >= 1 && t <= 1500 && data->GetSize() <= 1500) ZuSetMbrInt(s, m_strTypeMember, data->GetSize());
        }
    }
    const int32_t fcsIdx = GetMbrIdxByName("FCS");
    const bool fcsLast = fcsIdx >= 0 && fcsIdx == GetMbrCount() - 1;
    for (int32_t i = 0; i < GetMbrCount(); ++i) {
        if (fcsLast && i == fcsIdx) continue;
        if (const CZuDV* m = s->GetSubVal(i)) ZuEncodeSpecific(m, bits, opts);
    }
    if (const CZuDV* stray = val->GetPseudoSubVal(ZU_IDX_STRAY)) ZuEncodeSpecific(stray, bits, opts);
    if (!fcsLast) return;
    CZuDV* fcs = s->GetSubVal(fcsIdx);
    if (!fcs) return;
    const auto* senderOpts = dynamic_cast<const CXSenderOpts*>(val->GetXSenderOpts());
    const bool keep =
        (opts & 0x20000) || ((opts & 0x2000) && (opts & 0x80000) && senderOpts && senderOpts->m_nWrongChecksum);
    if (!keep) {
        const uint32_t crc = ZuCrc32(bits.GetData(), bits.GetLengthInBytes());
        const BYTE octets[4] = {BYTE(crc >> 24), BYTE(crc >> 16), BYTE(crc >> 8), BYTE(crc)};
        if (CZuDVOctetStr* o = ZuAsOctetStrDV(fcs)) {
            o->SetData(octets, 4);
            o->MarkChanged(TRUE);
        }
    }
    ZuEncodeSpecific(fcs, bits, opts);
}

void CEthernetFrame::DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const
{
    const int32_t start = pos;
    CZuDVStructured* s = ZuAsStructuredDV(val);
    if (!s) ZuThrowDispError(DISP_E_TYPEMISMATCH);
    const int32_t fcsIdx = m_fcsMbr.Resolve(this);
    if (fcsIdx >= 0 && s->GetSubVal(fcsIdx)) s->DeleteSubVal(fcsIdx);
    CZuDTDStruct::DecodeValSpecific(val, bits, pos, opts);

    CZuDVOctetStr* data = ZuAsOctetStrDV(Mbr(s, m_dataMbr));
    CZuDV* tl = Mbr(s, m_typeMbr);
    if (!data || !tl) return;
    const int64_t size = data->GetSize();
    const int64_t n = GetEtherPayloadLength(static_cast<uint64_t>(ZuIntOf(tl)), data->GetData(), size);
    if (n < 0 || n >= size) return;
    int64_t extra = size - n;
    int64_t fcs = 0;
    if (fcsIdx >= 0 && extra >= 4 && n >= 47) {
        fcs = 4;
        extra -= 4;
    }
    const int32_t dataStart =
        data->HasEncPos() ? data->GetEncPos().valuePos.first : pos - static_cast<int32_t>(size * 8);
    if (extra > 0) {
        CZuBitString extraBits;
        for (int64_t i = 0; i < extra; ++i)
            extraBits.AppendBits(data->GetData()[n + i], 8, 0);
        val->SetStraylerBits(extraBits, 0, FALSE, 0, -(dataStart + static_cast<int32_t>(n * 8)));
    }
    uint32_t received = 0, computed = 0;
    if (fcs == 4) {
        const BYTE* f = data->GetData() + n + extra;
        received = (uint32_t(f[0]) << 24) | (uint32_t(f[1]) << 16) | (uint32_t(f[2]) << 8) | f[3];
        ZuSetMbrOctets(s, "FCS", f, 4);
        // The frame's octets from its start up to the FCS.
        const int32_t frameEnd = pos - 32;
        CZuBitString frame;
        bits.ExtractBits(static_cast<UINT>(start), frame, static_cast<UINT>(frameEnd - start));
        computed = ZuCrc32(frame.GetData(), frame.GetLengthInBytes());
    }
    data->SetSize(static_cast<int32_t>(n));
    // "Data" covers the payload alone: the padding and the FCS after it are not part of it.
    if (data->HasEncPos()) data->SetEncPos(CZuDV::EncPos(dataStart, dataStart + static_cast<int32_t>(n * 8) - 1));
    if (fcs == 4 && received != computed) {
        if (opts & 0x2000) {
            if (!val->GetXSenderOpts()) val->SetXSenderOpts(NewXSenderOpts());
            if (auto* so = dynamic_cast<CXSenderOpts*>(val->GetXSenderOpts())) so->m_nWrongChecksum = 1;
        }
        CString actual, expected;
        actual.Format("%lld (0x%llx)", static_cast<long long>(received), static_cast<unsigned long long>(received));
        expected.Format("%lld (0x%llx)", static_cast<long long>(computed), static_cast<unsigned long long>(computed));
        // A frame decoded on its own keeps the mismatch in its decoding's error list without the
        // cost of unwinding (made where the list keeps it, not copied there); a nested one throws
        // it to the level that decides.
        if (ZuCanDeferEntryValueError(val, ZuErr::badChecksum))
            return ZuKeepEntryValueError(val, std::make_unique<CZuExceptionDV>(val, ZuErr::badChecksum,
                                                                               static_cast<const char*>(actual),
                                                                               static_cast<const char*>(expected)));
        throw CZuExceptionDV(val, ZuErr::badChecksum, static_cast<const char*>(actual),
                             static_cast<const char*>(expected));
    }
}
