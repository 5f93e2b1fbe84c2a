// Frames of the decode benchmarks and the allocation guard: Ethernet/IPv4/UDP frames carrying a
// DNS query for "host-<n>.example", and Ethernet/IPv4/TCP segments of 64 streams, each carrying
// one DNS message framed by its two-octet length (sequence numbers in order per stream).
#pragma once

#include <cstdint>
#include <vector>

namespace stacktest {

using CFrameBytes = std::vector<uint8_t>;

// A DNS query for "host-<n % 10000>.example" (header and one question).
CFrameBytes DnsQueryBytes(uint32_t n);
// Ethernet II and IPv4 headers (protocol proto) in front of a transport PDU.
CFrameBytes EthIpv4Bytes(uint8_t proto, const CFrameBytes& l4, uint32_t n);
// Frame n over UDP (source port 1024 + n % 50000, destination port 53).
CFrameBytes UdpDnsFrameBytes(uint32_t n);
// Segment n of stream n % 64; seqs holds the next sequence number of each of the 64 streams.
CFrameBytes TcpDnsFrameBytes(uint32_t n, std::vector<uint32_t>& seqs);

} // namespace stacktest
