// A test fixture whose per-user store (registry.ini) lives in the test's temporary folder.
#pragma once

#include "tests/support/TempFolder.h"

#include <cstdlib>

class ProfileStoreTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        setenv("XDG_CONFIG_HOME", P("config").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_CONFIG_HOME");
        TempFolderTest::TearDown();
    }
    // The store file.
    std::string StorePath() const { return P("config/Tessvar/Marlowin/registry.ini"); }
};
