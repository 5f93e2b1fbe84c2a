// Real TLS sessions captured on the loopback with their key logs, tshark's view of each record,
// and the decoding of such a capture frame by frame at a root PCO as capture decoding runs it:
// one reassembly cache and one receive-side encoding context across the frames, its "TLS"
// group's "Keys" filled from the key log. Shared by the TLS capture tests and benchmarks.
#pragma once

#include "tests/ip/IPLayerSupport.h"

#include "stack/provider/Encoco.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace iptest {

// One TLS record of a capture: the frame that completes it, its direction ('c' written by the
// client, 's' by the server), its content type on the wire, the TLS 1.3 inner type, version,
// length and alert (-1 where absent).
struct CTLSRecordView
{
    int frame = -1;
    char dir = '?';
    int outer = -1, inner = -1, version = -1, length = -1, alertLevel = -1, alertDescription = -1;
    bool operator==(const CTLSRecordView&) const = default;
};
std::ostream& operator<<(std::ostream& os, const CTLSRecordView& r);

// What one record carries in clear: the types of the handshake messages read from it (a
// protected one's only when it was decrypted) and the decrypted application data (absent when
// none was decrypted or the record decrypted to nothing).
struct CTLSRecordClear
{
    std::vector<int> handshakes;
    bool hasData = false;
    Bytes data;
    bool operator==(const CTLSRecordClear&) const = default;
};
std::ostream& operator<<(std::ostream& os, const CTLSRecordClear& r);

// A captured session: the capture and key-log files, the text each side sent, tshark's records
// with what tshark read in clear from each, tshark's decrypted application data per direction,
// and how many client connections resumed a session.
struct CTLSCapture
{
    std::string pcap, keyLog;
    std::map<char, Bytes> sent, clear;
    std::vector<CTLSRecordView> records;
    std::vector<CTLSRecordClear> recordClear;
    int reused = 0;
};

// The folder of the tests' helper scripts.
std::string IPTestDataDir();

// Runs one openssl session under tcpdump in the folder (tests/ip/data/tls_session_pcap.py);
// segment > 0 sends it through a relay that cuts the data into segments of that size; actions
// (comma-separated) asks for key updates ("cK", "ck", "sK", "sk" after successive rounds of text)
// and for a second connection that resumes the first one's session ("resume"). Answers the
// script's exit status (77: tcpdump cannot capture here).
int CaptureTLSSession(const std::string& dir, const std::string& label, const std::string& serverOpts,
                      const std::string& clientOpts, int segment, CTLSCapture& out, const std::string& actions = "");

// Appends one "Keys" record per usable line of an NSS key log (RSA, CLIENT_RANDOM and the TLS 1.3
// secrets) to the TLS group value; answers how many were appended.
int AppendKeyLog(CZuDV* tlsGroup, const std::string& keyLogText);

// Decodes frames one after another at a root PCO with one reassembly cache and one receive-side
// encoding context; the three TLS record layers are the PCOs named for the decoding (as tshark's
// "-d tcp.port==...,tls"), since their transformers above TCP are never taken implicitly. The family's registry is
// finished and made current at construction.
class CTLSCaptureDecoder
{
public:
    CTLSCaptureDecoder(CFamily& f, CZuPCO* root);
    ~CTLSCaptureDecoder();
    CTLSCaptureDecoder(const CTLSCaptureDecoder&) = delete;
    CTLSCaptureDecoder& operator=(const CTLSCaptureDecoder&) = delete;

    // The "TLS" group of the receive context (made on first use).
    CZuDV* TLSGroup();
    // Decodes one frame; with inspect, its TLS records, clear data and error rows are collected.
    void Decode(const Bytes& frame, bool inspect = true);
    // Collected so far: the records and what each carried in clear, the clear application data
    // per direction, the error rows.
    std::vector<CTLSRecordView> records;
    std::vector<CTLSRecordClear> recordClear;
    std::map<char, Bytes> clear;
    std::vector<std::string> errors;
    std::set<std::string> pcos; // the ids of the PCOs met
    int32_t frames = 0;

    // When set, the upper PCOs above TCP are chosen by these resolvers (as the capture import's
    // port map does) instead of being named; the hooks, when set, are applied.
    const CZuResolversSelectors* pResolvers = nullptr;
    void* pSelectorContext = nullptr;
    const CZuProvider::CHooks* pHooks = nullptr;
    CZuEncoco* Rx() { return m_pRx.get(); }

private:
    CFamily& m_f;
    CZuPCO* m_pRoot;
    CZuReassCache m_cache;
    std::unique_ptr<CZuEncoco> m_pRx;
    CArrayEx<CZuPCO*> m_allowed;
    int64_t m_nServerPort = -1;
    bool m_bServerFromOpening = false;
};

} // namespace iptest
