// The order of fields as tshark shows them: one Ethernet/IPv4/TCP frame over 127.0.0.1 carrying a
// payload is written to a pcap (tests/support/data/tcp_payload_pcap.py) and dissected with
// `tshark -T json`; the occurrences of the asked fields are answered in the order of the output.
#pragma once

#include <string>
#include <utility>
#include <vector>

// Pairs of field name and shown value, in tshark's order; empty when python3 or tshark could not
// run (the reason goes to error).
std::vector<std::pair<std::string, std::string>> ZuTsharkFieldOrder(const std::string& payload, int sourcePort,
                                                                    int destinationPort,
                                                                    const std::vector<std::string>& fields,
                                                                    std::string* error = nullptr);
