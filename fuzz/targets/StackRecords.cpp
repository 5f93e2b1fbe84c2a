// The stored forms of the stack model read from outside bytes (flowchart files, the clipboard,
// undo snapshots, the trace store): value records in the wire and generic forms, PDU trees with
// and without dropping unknown types, value arrays, type references, registered-type conditions,
// reassembly-result blobs (versioned and legacy) and encoding-context split blobs, all against
// the test protocol set. The first octet picks the reader; the rest is the archive. Every failure
// must be an archive or decoding error, and no count may allocate beyond the bytes given.
#include "tests/stack/support/PcoBuilder.h"
#include "tests/stack/support/TestProtocolSet.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace stacktest;

namespace {

struct CStack
{
    CZuDataTypeRegistry reg{1, 0};
    CTestProtocolSet set{reg, CTestProtocolSet::kDnsOverTcp};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    std::unique_ptr<CZuPCO::CEncocoGroupDescr> group;
    CStack()
    {
        CArrayEx<CZuPCO::CEncocoGroupDescr::CElem> elems;
        elems.Add(CZuPCO::CEncocoGroupDescr::CElem{CZuIdentified("A"), &u8});
        elems.Add(CZuPCO::CEncocoGroupDescr::CElem{CZuIdentified("B"), &set.octets});
        group = std::make_unique<CZuPCO::CEncocoGroupDescr>(CZuIdentified("G"), 0x3, elems, nullptr, nullptr);
        CPcoArgs args;
        args.group = group.get();
        AddTestPCO(reg, "Grouped", args);
        reg.Finish(0);
        ZuSetCurrentRegistry(&reg);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    static CStack* s_stack = new CStack();
    (void)s_stack;
    const uint8_t kind = data[0];
    const BYTE* bytes = data + 1;
    const size_t n = size - 1;
    switch (kind % 8) {
    case 6: {
        CReassResult r;
        ZuLoadReassResult(r, bytes, n, (kind & 0x80) ? TRUE : FALSE);
        return 0;
    }
    case 7: {
        CZuPCO::CEncocoSplit split;
        ZuLoadEncocoSplit(split, bytes, n, (kind & 0x80) ? 8 : 0);
        return 0;
    }
    default: break;
    }
    const DWORD encFlags = (kind & 0x80) ? 8 : 0;
    try {
        CMemFile file(bytes, n);
        CArchive ar(&file, CArchive::load);
        switch (kind % 8) {
        case 0: {
            std::unique_ptr<CZuDV> slot;
            SerializeDV(slot, ar, (kind & 0x40) ? 1 : 0, encFlags);
            break;
        }
        case 1: {
            CZuObjectPDUTree tree;
            ZuSerializePDUTree(tree, ar, (kind & 0x40) ? TRUE : FALSE, encFlags);
            break;
        }
        case 2: {
            CZuObjectDVs dvs;
            ZuSerializeDVs(dvs, ar);
            break;
        }
        case 3: {
            CZuGnrlzdPDUType t;
            ZuSerializeGnrlzdPDUType(ar, t);
            break;
        }
        case 4: {
            CZuDCRegTypeAndSubValConds dc;
            ZuSerializeRegTypeConds(dc, ar);
            break;
        }
        case 5: {
            std::unique_ptr<CZuDV> slot;
            SerializeDV(slot, ar, 0, encFlags, &s_stack->set.ipv4Packet, 16);
            break;
        }
        default: break;
        }
    } catch (const CException&) {
    }
    return 0;
}
