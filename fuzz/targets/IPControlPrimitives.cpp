// 'TCP/IP Control' and 'DNS Service' primitives as they arrive: octet 0 picks the text style (bit
// 0: the lower-case style with the new naming, where the encoder puts the marker octet 0x82 in
// front and code-13 data is read into a 'Data Indication') and the PCO (bit 1: 'DNS Service');
// octet 1 picks the primitive (its position, modulo the PCO's count); the rest is the data. A
// value that decoded is encoded again and shown. Every failure must be an error of the value.
#include "tests/ip/IPTestSupport.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 65536) return 0;
    // Both namings, built once (the lower-case one last, as the program's default).
    static iptest::CFamily* s_legacy = new iptest::CFamily(false);
    static iptest::CFamily* s_lower = new iptest::CFamily(true);
    const bool lower = (data[0] & 1) != 0;
    ZuSetTextStyle(lower ? 1 : 0);
    CPr_IPFamily& ip = (lower ? s_lower : s_legacy)->ip;
    const CZuPCO* pco = (data[0] & 2) ? ip.m_pDNSService : ip.m_pTCPIPControl;
    if (!pco || pco->GetRegisteredTypeCount() == 0) return 0;
    const CZuDTD* type = pco->GetRegisteredType(data[1] % pco->GetRegisteredTypeCount())->GetType();
    const CZuBitString bits(data + 2, static_cast<int>(size - 2));
    std::unique_ptr<CZuDV> v(type->CreateDV(0, nullptr, -1));
    CZuExceptions errors;
    int32_t pos = 0;
    try {
        v->Decode(bits, pos, &errors, 0);
        if (errors.GetSize() == 0) {
            CZuBitString again;
            v->Encode(again, 0);
            CString shown;
            v->FormatVal(shown, 0);
        }
    } catch (const CException&) {
    }
    return 0;
}
