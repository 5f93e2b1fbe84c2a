// The frame-decoder benchmark's capture (bench/capture/make_decode_capture.py: DNS over UDP and
// over TCP split across segments, NTP pairs, a TLS 1.2 connection with its key log), made for a
// test, and the frames of a pcap file.
#pragma once

#include "tests/support/ExternalTool.h"

#include "capture/readers/PcapFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace msgparsertest {

// Makes the capture with its key log; false (with the maker's output) when it cannot be made.
inline bool MakeDecodeCapture(const std::string& pcap, const std::string& keys, int frames, std::string& out)
{
    const std::string here = __FILE__;
    const std::string maker = here.substr(0, here.rfind("/tests/capture/")) + "/bench/capture/make_decode_capture.py";
    return ZuTestRunTool("/usr/bin/python3", {maker, pcap, keys, std::to_string(frames), "tcp-dns"}, "", out) == 0;
}

// The frames of a pcap file in order; false with the reader's error.
inline bool ReadPcapFrames(const std::string& pcap, std::vector<std::vector<uint8_t>>& frames, CString& error)
{
    CPcapFile file;
    if (!file.Open(pcap.c_str(), error)) return false;
    std::vector<uint8_t> buffer(65536);
    uint32_t cap = 0, orig = 0;
    while (file.ReadRecord(nullptr, nullptr, &cap, &orig, buffer.data(), static_cast<uint32_t>(buffer.size())) >= 0)
        frames.emplace_back(buffer.begin(), buffer.begin() + cap);
    return true;
}

} // namespace msgparsertest
