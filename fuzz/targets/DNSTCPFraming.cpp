// DNS over TCP as it arrives: octet 0 picks the segment sizes, the rest is the byte stream. The
// stream grows segment by segment and the message-end finder cuts every whole message out of it;
// a cut never moves backwards or past the data, and the finder answers nothing else than "a
// message" or "not yet". Each message's records are read with the record field types (an
// RDLENGTH that may be 0, NSEC-style type bit maps, A6 suffixes sized by their prefix length).
#include "fieldtypes/dns/DNSRecordFields.h"
#include "fieldtypes/fieldtypes.h"
#include "protocols/dns/dns.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct CRecordTypes
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDInteger u32{FALSE, 32, TRUE, 0};
    CDNSDomainName name{1, 1, 63, 1, 1};
    CZuDTDMembered::CSizeDepLinear bits{8, 1, 0};
    CPad<CZuDTDStruct> block{0, 0, 0, 0, 0};
    CSpreadArray maps{&block};
    CZuDCInteger zero{0};
    CZuDCNot notZero{&zero};
    CZuDTDStruct a6;
    CZuDTDUnion rdata;
    CDNSRecord rr;
    CSpreadArray records{&rr};
    CWrapInLen<CZuDTDStruct> msg;
    CRecordTypes()
    {
        block.AddMbr(CZuIdentified("Window Block"), &u8, FALSE, nullptr);
        block.AddMbr(CZuIdentified("Bitmap Length"), &u8, FALSE, nullptr);
        block.AddSizedMbr(CZuIdentified("Bit Maps"), CDNSFlagBits::Default(), "Bitmap Length", &bits);
        a6.AddMbr(CZuIdentified("Prefix len"), &u8, FALSE, nullptr);
        a6.AddMbr(CZuIdentified("Address suffix"), CDNSIPv6Suffix::Default(), FALSE, nullptr);
        a6.AddCondMbr(CZuIdentified("Prefix name"), &name, "Prefix len", &notZero, nullptr);
        rr.AddMbr(CZuIdentified("NAME"), &name, FALSE, nullptr);
        rr.AddMbr(CZuIdentified("TYPE"), &u16, FALSE, nullptr);
        rr.AddMbr(CZuIdentified("CLASS"), &u16, FALSE, nullptr);
        rr.AddMbr(CZuIdentified("TTL"), &u32, FALSE, nullptr);
        rr.AddLenMember(CZuIdentified("RDLENGTH"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
        rr.AddRDATAMbr(CZuIdentified("RDATA"), &a6);
        msg.AddLenMember(CZuIdentified("Length"), 16, -1, nullptr, nullptr, -1, nullptr, 0);
        msg.AddMbr(CZuIdentified("Header"), &u32, FALSE, nullptr);
        msg.AddMbr(CZuIdentified("Counts"), &u32, FALSE, nullptr);
        msg.AddMbr(CZuIdentified("More"), &u32, FALSE, nullptr);
        msg.AddMbr(CZuIdentified("Records"), &records, FALSE, nullptr);
    }
};

void Read(const CZuDTD& type, const CZuBitString& bits)
{
    std::unique_ptr<CZuDV> v(type.CreateDV(0, nullptr, -1));
    int32_t pos = 0;
    try {
        type.DecodeValSpecific(v.get(), bits, pos, 0x2000);
        CString text;
        v->FormatVal(text, 0);
        CZuBitString again;
        type.EncodeValSpecific(v.get(), again, 0x2000);
    } catch (const CException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const CRecordTypes s_types;
    if (size < 1 || size > 65536) return 0;
    const size_t step = 1 + data[0] % 97;
    CZuBitString stream;
    int32_t pos = 0;
    for (size_t at = 1; at < size;) {
        const size_t n = std::min(step + (at % 5), size - at);
        for (size_t k = 0; k < n; ++k)
            stream.AppendBits(data[at + k], 8, 0);
        at += n;
        for (;;) {
            const int32_t before = pos;
            const int32_t answer = CPr_DNS::TCP_GetMsgLen(nullptr, stream, pos);
            if (answer == 0) {
                if (pos != before) std::abort();
                break;
            }
            if (answer != 2 || pos < before + 16 || static_cast<UINT>(pos) > stream.GetLengthInBits()) std::abort();
            CZuBitString one;
            stream.ExtractBits(static_cast<UINT>(before), one, static_cast<UINT>(pos - before));
            Read(s_types.msg, one);
            CZuBitString maps;
            if (one.GetLengthInBits() > 16) {
                one.ExtractBits(16, maps, one.GetLengthInBits() - 16);
                Read(s_types.maps, maps);
            }
        }
    }
    return 0;
}
