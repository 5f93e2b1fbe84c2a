// The clear application data of a captured TLS session (Ethernet frames in a classic pcap), per
// direction, decrypted with its NSS key log by the IP tests' capture decoder; the decoder's error
// rows go to errors.
#pragma once

#include "capture/tls/TLSKeyLog.h"
#include "tests/ip/TLSCaptureSupport.h"

#include <map>
#include <string>
#include <vector>

namespace httptest {

inline std::map<char, iptest::Bytes> DecryptCapturedSession(const std::string& pcap, const std::string& keyLog,
                                                            std::vector<std::string>& errors,
                                                            uint32_t* linkType = nullptr)
{
    uint32_t link = 0;
    const std::vector<iptest::Bytes> frames = iptest::ReadPcapRecords(pcap, link);
    if (linkType) *linkType = link;
    iptest::CFamily f;
    iptest::CTLSCaptureDecoder d(f, f.ip.m_pEthernet);
    d.TLSGroup();
    LoadTLSKeyList(d.Rx(), keyLog.c_str(), nullptr, 0);
    for (const iptest::Bytes& frame : frames)
        d.Decode(frame);
    errors = d.errors;
    return d.clear;
}

} // namespace httptest
