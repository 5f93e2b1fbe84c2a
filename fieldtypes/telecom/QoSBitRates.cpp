#include "fieldtypes/telecom/QoSBitRates.h"

namespace {

struct CCodeRange
{
    int64_t lo;
    int64_t hi;
    const char* id;
    const char* description;
};

void AddCoding(CIntegerWithFormula& dtd, const char* zeroName, const CCodeRange (&ranges)[3])
{
    dtd.AddNamedValStr(0, zeroName);
    for (const CCodeRange& r : ranges)
        dtd.AddNamedRange(CZuRangeInt(r.lo, r.hi), CZuIdentified(r.id, nullptr, r.description));
}

CString Quantity(int64_t n, const char* unit)
{
    CString text;
    text.Format("%lld %s", static_cast<long long>(n), unit);
    return text;
}

} // namespace

// Bit rate.

C3GPPBitRate::C3GPPBitRate() : CIntegerWithFormula(8, TRUE, 0, FALSE)
{
    static const CCodeRange ranges[3] = {
        {1, 63, "value * 1 kbps",
         "binary coded in 8 bits, using a granularity of 1 kbps giving a range of values from 1 kbps to 63 kbps in "
         "1 kbps increments."},
        {64, 127, "64 kbps + ((value - 64) * 8 kbps)",
         "64 kbps + ((the binary coded value in 8 bits - 01000000) * 8 kbps) giving a range of values from 64 kbps "
         "to 568 kbps in 8 kbps increments"},
        {128, 254, "576 kbps + ((value - 128) * 64 kbps)",
         "576 kbps + ((the binary coded value in 8 bits -10000000) * 64 kbps) giving a range of values from 576 kbps "
         "to 8640 kbps in 64 kbps increments"}};
    AddCoding(*this, "UE to network: Subscribed bit rate / Network to UE: Reserved", ranges);
}

CString C3GPPBitRate::FormatFormula(int64_t code) const
{
    const uint64_t v = static_cast<uint64_t>(code);
    if (v >= 1 && v <= 63) return Quantity(code, "kbps");
    if (v >= 64 && v <= 127) return Quantity(8 * code - 448, "kbps");
    if (v >= 128 && v <= 254) return Quantity((code - 119) * 64, "kbps");
    if (v == 255) return Quantity(0, "kbps");
    return CString();
}

C3GPPBitRate* C3GPPBitRate::GetShared()
{
    static C3GPPBitRate s_shared;
    return &s_shared;
}

// Extended bit rate.

C3GPPBitRateEx::C3GPPBitRateEx() : CIntegerWithFormula(8, TRUE, 0, FALSE)
{
    static const CCodeRange ranges[3] = {
        {1, 74, "8600 kbps + (value * 100 kbps)",
         "8600 kbps + ((the binary coded value in 8 bits) * 100 kbps), giving a range of values from 8700 kbps to "
         "16000 kbps in 100 kbps increments"},
        {75, 186, "16 Mbps + ((value - 74) * 1 Mbps)",
         "16 Mbps + ((the binary coded value in 8 bits - 01001010) * 1 Mbps), giving a range of values from 17 Mbps "
         "to 128 Mbps in 1 Mbps increments"},
        {187, 250, "128 Mbps + ((value - 186) * 2 Mbps)",
         "128 Mbps + ((the binary coded value in 8 bits - 10111010) * 2 Mbps), giving a range of values from 130 "
         "Mbps to 256 Mbps in 2 Mbps increments"}};
    AddCoding(*this, "UE to network: Use regular bit rate / Network to UE: Reserved", ranges);
}

CString C3GPPBitRateEx::FormatFormula(int64_t code) const
{
    const uint64_t v = static_cast<uint64_t>(code);
    if (v >= 1 && v <= 74) return Quantity(100 * code + 8600, "kbps");
    if (v >= 75 && v <= 186) return Quantity(code - 58, "Mbps");
    if (v >= 187 && v <= 250) return Quantity(2 * code - 244, "Mbps");
    return CString();
}

C3GPPBitRateEx* C3GPPBitRateEx::GetShared()
{
    static C3GPPBitRateEx s_shared;
    return &s_shared;
}

// Extended-2 bit rate.

C3GPPBitRateEx2::C3GPPBitRateEx2() : CIntegerWithFormula(8, TRUE, 0, FALSE)
{
    static const CCodeRange ranges[3] = {
        {1, 61, "256 Mbps + (value * 4 Mbps)",
         "256 Mbps + ((the binary coded value in 8 bits) * 4 Mbps), giving a range of values from 260 Mbps to 500 "
         "Mbps in 4 Mbps increments"},
        {62, 161, "500 Mbps + ((value - 61) * 10 Mbps)",
         "500 Mbps + ((the binary coded value in 8 bits - 00111101) * 10 Mbps), giving a range of values from 510 "
         "Mbps to 1500 Mbps in 10 Mbps increments"},
        {162, 246, "1500 Mbps + ((value - 161) * 100 Mbps)",
         "1500 Mbps + ((the binary coded value in 8 bits - 10100001) * 100 Mbps), giving a range of values from "
         "1600 Mbps to 10 Gbps in 100 Mbps increments"}};
    AddCoding(*this, "UE to network: Use regular and extended bit rate / Network to UE: Reserved", ranges);
}

CString C3GPPBitRateEx2::FormatFormula(int64_t code) const
{
    const uint64_t v = static_cast<uint64_t>(code);
    if (v >= 1 && v <= 61) return Quantity(4 * code + 256, "Mbps");
    if (v >= 62 && v <= 161) return Quantity(10 * code - 110, "Mbps");
    if (v >= 162 && v <= 246) return Quantity(100 * code - 14600, "Mbps");
    return CString();
}

C3GPPBitRateEx2* C3GPPBitRateEx2::GetShared()
{
    static C3GPPBitRateEx2 s_shared;
    return &s_shared;
}

// Transfer delay.

C3GPPTransferDelay::C3GPPTransferDelay() : CIntegerWithFormula(6, TRUE, 0, FALSE)
{
    static const CCodeRange ranges[3] = {
        {1, 15, "value * 10 ms",
         "The Transfer delay is binary coded in 6 bits, using a granularity of 10 ms giving a range of values from "
         "10 ms to 150 ms in 10 ms increments"},
        {16, 31, "200 ms + ((value - 16) * 50 ms)",
         "The transfer delay is 200 ms + ((the binary coded value in 6 bits - 010000) * 50 ms) giving a range of "
         "values from 200 ms to 950 ms in 50 ms increments"},
        {32, 62, "1000 ms + ((value - 32) * 100 ms)",
         "The transfer delay is 1000 ms + ((the binary coded value in 6 bits - 100000) * 100 ms) giving a range of "
         "values from 1000 ms to 4000 ms in 100 ms increments"}};
    AddCoding(*this, "MS to network: Subscribed transfer delay / Network to MS: Reserved", ranges);
    AddNamedValStr(63, "Reserved");
}

CString C3GPPTransferDelay::FormatFormula(int64_t code) const
{
    const uint64_t v = static_cast<uint64_t>(code);
    if (v >= 1 && v <= 15) return Quantity(10 * code, "ms");
    if (v >= 16 && v <= 31) return Quantity(50 * code - 600, "ms");
    if (v >= 32 && v <= 62) return Quantity(100 * code - 2200, "ms");
    return CString();
}

C3GPPTransferDelay* C3GPPTransferDelay::GetShared()
{
    static C3GPPTransferDelay s_shared;
    return &s_shared;
}

namespace {
// Built at start-up.
[[maybe_unused]] const CIntegerWithFormula* const s_sharedQoS[] = {
    C3GPPBitRate::GetShared(), C3GPPBitRateEx::GetShared(), C3GPPBitRateEx2::GetShared(),
    C3GPPTransferDelay::GetShared()};
} // namespace
