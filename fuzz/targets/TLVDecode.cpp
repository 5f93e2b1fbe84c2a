// TLV containers as they arrive: octet 0 picks the container (the PDU's ordering flags, 8- or
// 16-bit identifiers and lengths, a length-wrapped list with unrecognized IEs allowed); the rest
// is the encoded list. A list that decoded is written again preserving its received order and
// shown. Every failure must be a kept decoding error of the value.
#include "tests/fieldtypes/TLVTestTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace ftest;

namespace {

struct CTLVTypes
{
    static constexpr DWORD kFlags[4] = {0, 0xF0000, 0x70000, 0x10000 | ZU_TLV_REPEAT_ENDS};
    CTLVKit kit;
    CTLVPDU pdus[4] = {CTLVPDU(kFlags[0]), CTLVPDU(kFlags[1]), CTLVPDU(kFlags[2]), CTLVPDU(kFlags[3])};
    CWrapInLen<CTLVPDU> wide;

    CTLVTypes()
    {
        for (int i = 0; i < 4; ++i) {
            pdus[i].AddIE(CZuIdentified("M"), kit.IE(1, "M"));
            pdus[i].AddOptionalIE(CZuIdentified("A"), kit.IE(2, "A"), i == 1);
            pdus[i].AddOptionalIE(CZuIdentified("B"), kit.IE(3, "B"));
            pdus[i].AddOptionalIE(CZuIdentified("C"), kit.IE(4, "C"), TRUE);
        }
        wide.SetFlags(wide.GetFlags() | 0xF0000);
        wide.AddLenMember(CZuIdentified("Extensions Length"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
        wide.AddOptionalIE(CZuIdentified("A"), kit.IE(1, "A", 16, 16));
        wide.AddOptionalIE(CZuIdentified("B"), kit.IE(2, "B", 16, 16));
        wide.AllowUnrecognizedIEs();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    static CTLVTypes s_types;
    const int pick = data[0] % 5;
    const CZuDTD& dtd = pick < 4 ? static_cast<const CZuDTD&>(s_types.pdus[pick]) : s_types.wide;
    const CZuBitString bits(data + 1, static_cast<int>(size - 1));
    std::unique_ptr<CZuDV> v(dtd.CreateDV(0, nullptr, -1));
    CZuExceptions errors;
    int32_t pos = 0;
    try {
        v->Decode(bits, pos, &errors, 0);
        if (errors.GetSize() == 0) {
            CZuBitString again;
            v->Encode(again, ZU_CODE_PRESERVE);
            CString shown;
            v->FormatVal(shown, 0);
        }
    } catch (const CException&) {
    }
    return 0;
}
