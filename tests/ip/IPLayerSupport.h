// Decoding of frames through the stack model as capture decoding runs it (one reassembly cache
// across the frames, the PDU tree current while checksums are computed), for the tests of the IP
// layer; and the pcap reader and writer of those tests.
#pragma once

#include "tests/ip/IPTestSupport.h"

#include "stack/capture/DecodedMessage.h"
#include "stack/decode/Decode.h"

#include <memory>
#include <string>
#include <vector>

namespace iptest {

// One PDU of a decoded frame.
struct CPdu
{
    std::string pco;
    const CZuDV* val = nullptr;
    int32_t depth = 0;
    // The event codes of the PDU, and the names of the events its further event sets raised.
    std::vector<uint32_t> eventCodes;
    std::vector<std::string> otherEvents;
    // What its reassembly found: pieces sent again, and SDUs joined from several pieces.
    int32_t retransmissions = 0;
    bool reassembledOrPartial = false;
};

// One decoded frame: its PDUs depth first, and the error texts of the dump.
struct CDecodedFrame
{
    std::vector<CPdu> pdus;
    std::vector<std::string> errors;
    // The texts of the dump's PCO rows, in order, and the bits of the frame that each covers.
    std::vector<std::string> pcoRows;
    std::vector<std::pair<int32_t, int32_t>> pcoRowBits;
    // The PCO ids of the first path from the root down (the first child at each level).
    std::vector<std::string> chain;
    // The first PDU of a PCO (null when absent).
    const CZuDV* Find(const std::string& pco, size_t occurrence = 0) const;
    const CPdu* FindPdu(const std::string& pco, size_t occurrence = 0) const;
    bool HasError(const char* text) const;
};

// Decodes frames one after another at a root PCO; the registry (the family's, or one that also
// holds the definitions built above it) is finished at construction.
class CStackDecoder
{
public:
    explicit CStackDecoder(CFamily& f) : CStackDecoder(f.reg) {}
    explicit CStackDecoder(CZuDataTypeRegistry& reg);
    ~CStackDecoder();
    const CDecodedFrame& Decode(CZuPCO* root, const Bytes& frame);
    // The PCOs that decoding may climb to (all of them when none are given), as the capture
    // import limits them.
    void SetAllowed(CArrayEx<CZuPCO*> allowed) { m_allowed = std::move(allowed); }

private:
    CZuDataTypeRegistry& m_reg;
    CArrayEx<CZuPCO*> m_allowed;
    CZuReassCache m_cache;
    int32_t m_nMsg = 0;
    std::vector<std::unique_ptr<CZuProvider::CDecodedMessage>> m_records;
    std::vector<std::unique_ptr<CDecodedFrame>> m_frames;
};

// Decodes frames one after another at a root PCO into given decode trees, the way the receive
// path and capture decoding run the stack: the root PDU decoded by the type the PCO chooses for
// the data, then DecodeAtPCO above it with one reassembly cache across the frames.
class CTreeDecoder
{
public:
    explicit CTreeDecoder(CFamily& f) : m_f(f) {}
    // Answers the errors of the root PDU's decode; ambiguities receives the count of ambiguous
    // choices when given.
    int64_t Decode(CZuPCO* root, const Bytes& frame, CZuDecodeTrees& trees, int64_t* ambiguities = nullptr);

private:
    CFamily& m_f;
    CZuReassCache m_cache;
    CReassResult m_result;
    int32_t m_nMsg = 0;
};

// The records of a classic pcap file (link type out), and a writer of one.
std::vector<Bytes> ReadPcapRecords(const std::string& path, uint32_t& linkType);
void WritePcap(const std::string& path, uint32_t linkType, const std::vector<Bytes>& records);

} // namespace iptest
