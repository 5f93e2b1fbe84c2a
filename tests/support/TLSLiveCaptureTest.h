// The fixture of tests that capture real TLS sessions on the loopback: root (for tcpdump), the
// peers and tools they run, and libgcrypt behind the record cipher; a test skips without them.
// A fixture that needs more calls SetUp first and returns when IsSkipped().
#pragma once

#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"
#include "transport/tls/TLSRecordBodies.h"

#include <gtest/gtest.h>

#include <unistd.h>

class TLSLiveCaptureTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        if (getuid() != 0) GTEST_SKIP() << "capturing on the loopback needs root";
        for (const char* tool : {"openssl", "tcpdump", "tshark", "timeout", "/usr/bin/python3"})
            ZU_REQUIRE_TOOL(tool);
        if (!ZuInstallTLSHooks()) GTEST_SKIP() << "libgcrypt cannot be used";
    }
};
