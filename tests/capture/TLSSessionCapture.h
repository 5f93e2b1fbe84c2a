// A real TLS session captured for the capture tests with the IP tests' session script (which
// lives with the IP tests' data, beside this binary's own): CaptureTLSSession run from there.
#pragma once

#include "tests/ip/TLSCaptureSupport.h"

#include <cstdlib>
#include <string>

// The script's exit status (77: tcpdump cannot capture here), or -1 when the test data folder
// is not the capture tests' own.
inline int ZuCaptureTLSSessionForCaptureTests(const std::string& dir, const std::string& label,
                                              const std::string& serverOpts, iptest::CTLSCapture& cap)
{
    const char* own = std::getenv("MARLOWIN_TEST_DATA");
    const std::string ownDir = own ? own : "";
    const std::string tail = "/capture/data";
    if (ownDir.size() < tail.size() || ownDir.substr(ownDir.size() - tail.size()) != tail) return -1;
    setenv("MARLOWIN_TEST_DATA", (ownDir.substr(0, ownDir.size() - tail.size()) + "/ip/data").c_str(), 1);
    const int rc = iptest::CaptureTLSSession(dir, label, serverOpts, "", 0, cap);
    setenv("MARLOWIN_TEST_DATA", ownDir.c_str(), 1);
    return rc;
}
