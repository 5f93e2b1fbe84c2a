#include "fieldtypes/ip/ControlPrimitives.h"

#include "datatypes/model/ValueCasts.h"
#include "fieldtypes/wrappers/StructKinds.h"
#include "foundation/bits/TextStyle.h"

#include <atomic>

namespace {

std::atomic<const CZuDTD*> g_code13{nullptr};

constexpr uint64_t kCode13 = 13;

CZuDV* Present(CZuDVStructured* sv, const char* name)
{
    const int32_t idx = sv ? sv->FindMbrIdx(name) : -1;
    return idx >= 0 ? sv->GetSubVal(idx) : nullptr;
}

// The member of dst takes the value of src's member of that name, or becomes absent.
void CopyMbr(CZuDVStructured* src, CZuDVStructured* dst, const char* name)
{
    const int32_t idx = dst->FindMbrIdx(name);
    if (idx < 0) return;
    CZuDV* from = Present(src, name);
    if (from == nullptr) {
        if (dst->GetSubVal(idx)) dst->DeleteSubVal(idx);
        return;
    }
    dst->GetOrCreateSubVal(idx, fieldtypes::MbrCreationFlags(dst))->CopyFrom(from, ZU_COPY_EXACT);
}

} // namespace

void ZuSetIPCtrlCode13Layout(const CZuDTD* layout)
{
    g_code13.store(layout);
}

const CZuDTD* ZuGetIPCtrlCode13Layout()
{
    return g_code13.load();
}

void ZuDecodeIPCtrlPrimitive(const CZuDTD* dtd, CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts,
                             ZuCtrlPrimitiveDecodeFn decodeCodeAndParams)
{
    const int64_t total = bits.GetLengthInBits();
    uint64_t marker = 0;
    if (pos >= 0 && total - pos >= 8) {
        const uint64_t octet = bits.GetBits(static_cast<UINT>(pos), 8, 0);
        if (octet & 0x80) {
            marker = octet;
            pos += 8;
        }
    }
    const CZuDTD* layout = g_code13.load();
    if (layout && ZuIsLowercaseTextStyle() && (marker == 0 || marker == 0x81) && pos >= 0 && total - pos >= 32 &&
        bits.GetBits(static_cast<UINT>(pos), 32, 0) == kCode13) {
        std::unique_ptr<CZuDV> scratch = layout->CreateDV(0, nullptr, -1);
        decodeCodeAndParams(layout, scratch.get(), bits, pos, opts);
        auto* from = ZuAsStructuredDV(scratch.get());
        auto* to = ZuAsStructuredDV(val);
        if (from == nullptr || to == nullptr) return;
        CopyMbr(from, to, "Protocol");
        CopyMbr(from, to, "Local Address");
        const int32_t ra = to->FindMbrIdx("Remote Address");
        if (auto* fromRA = ZuAsStructuredDV(Present(from, "Remote Address")); fromRA && ra >= 0) {
            auto* toRA = ZuAsStructuredDV(to->GetOrCreateSubVal(ra, fieldtypes::MbrCreationFlags(to)));
            if (toRA)
                for (const char* name : {"Family", "IP Address", "Port", "ScopeID"})
                    CopyMbr(fromRA, toRA, name);
        }
        CopyMbr(from, to, "Data");
        return;
    }
    decodeCodeAndParams(dtd, val, bits, pos, opts);
}
