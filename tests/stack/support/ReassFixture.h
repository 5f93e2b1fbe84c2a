// A small IPv4-fragment and TCP protocol pair for the reassembly tests: an "IPv4" PCO whose
// fragments are joined by offset (kind 1), a "TCP" PCO (kind 9, sequence numbers counting
// octets) with a stream-splitting transformer towards an application PCO, and helpers that make
// lower PDUs and run the reassembly.
#pragma once

#include "stack/stack.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace reasstest {

// A constraint given by a test predicate.
class CFnDC : public CZuDC
{
public:
    explicit CFnDC(std::function<bool(const CZuDV*)> fn) : m_fn(std::move(fn)) {}
    BOOL Check(const CZuDV* val, DWORD) const override { return m_fn(val) ? TRUE : FALSE; }
    void Describe(CZuFormattedList&) const override {}

private:
    std::function<bool(const CZuDV*)> m_fn;
};

inline int64_t Field(const CZuDV* v, const char* name)
{
    return CZuDVRef(v, 1).GetSubValByName(name).GetVal64();
}
// The number of member idx of a structure value (the conditions run on every piece).
inline int64_t FieldAt(const CZuDV* v, int32_t idx)
{
    return static_cast<const CZuDVInteger*>(v->GetSubValAt(idx))->GetVal();
}

// Length callbacks: DNS over TCP (two-octet length, then the message) and records headed by five
// octets whose last two hold the length (as TLS records).
int32_t DnsOverTcpLength(const CZuPCO::CTransformer*, const CZuBitString& stream, int32_t& pos);
int32_t FiveOctetRecordLength(const CZuPCO::CTransformer*, const CZuBitString& stream, int32_t& pos);

class CFixture
{
public:
    explicit CFixture(CZuPCO::CTransformer::CLengthCallback tcpCallback = &DnsOverTcpLength, int32_t tcpKind = 9,
                      int32_t tcpUnit = 8);
    CFixture(const CFixture&) = delete;
    CFixture& operator=(const CFixture&) = delete;

    // An IPv4 fragment: identification, more-fragments flag, offset (8-octet units), data.
    std::unique_ptr<CZuDV> Fragment(int64_t id, int mf, int64_t offset, const std::string& data,
                                    int64_t src = 0x0A000001, int64_t dst = 0x0A000002) const;
    // A TCP segment of the ports and sequence number.
    std::unique_ptr<CZuDV> Segment(int64_t seq, const std::string& data, int64_t sport = 40000,
                                   int64_t dport = 53) const;

    // Runs the transformer's reassembly on a lower PDU as message msgNum.
    CZuReassembleOut Run(const CZuPCO::CTransformer* t, const CZuDV* lower, int32_t msgNum,
                         CReassResult* result = nullptr, CZu1MsgReassCache* perMsg = nullptr, bool live = true,
                         DWORD flags = ZU_DECODE_RECORD_SEGPOS);

    static std::string Bytes(const CZuBitString& bits);
    static std::string Text(const CZuReassembleOut& out); // the SDUs' bytes joined by "|"

    CZuDataTypeRegistry reg{1, 0};
    CZuReassCache cache;

    CZuDTDInteger u1{FALSE, 1, TRUE, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u13{FALSE, 13, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDInteger u32{FALSE, 32, TRUE, 0};
    CZuDTDOctetStr octets;
    CZuDTDStruct ipv4;
    CZuDTDStruct tcpSeg;
    CZuDTDStruct upper;

    // Members 4 and 5 of the IPv4 type: "mf" and "offset".
    CFnDC ipSegCond{[](const CZuDV* h) { return FieldAt(h, 4) == 1 || FieldAt(h, 5) >= 1; }};
    CFnDC ipFirstCond{[](const CZuDV* h) { return FieldAt(h, 4) == 1 && FieldAt(h, 5) == 0; }};
    CFnDC ipLastCond{[](const CZuDV* h) { return FieldAt(h, 4) == 0; }};

    CFnDC always{[](const CZuDV*) { return true; }};
    // The TCP segments that end their stream (as FIN or RST would), by sequence number.
    std::vector<int64_t> lastSeqs;
    CFnDC tcpLastCond{[this](const CZuDV* h) {
        if (h->GetDTD() != &tcpSeg) return false;
        for (const int64_t seq : lastSeqs)
            if (FieldAt(h, 2) == seq) return true;
        return false;
    }};

    CZuPCO* ip = nullptr;
    CZuPCO* quic = nullptr; // stream frames: kind 131, every frame its own SDU
    CZuPCO* ipUpper = nullptr;
    CZuPCO* tcp = nullptr;
    CZuPCO* app = nullptr;
    std::unique_ptr<CZuPCO::CTransformer> ipToUpper;
    std::unique_ptr<CZuPCO::CTransformer> tcpToApp;
    std::unique_ptr<CZuPCO::CTransformer> quicToApp;
};

} // namespace reasstest
