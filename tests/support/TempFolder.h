// A test fixture with a fresh temporary folder, removed after the test (links inside are removed,
// never followed).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zu-test-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        m_dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // The path of a name inside the folder.
    std::string P(const std::string& relative) const { return m_dir + "/" + relative; }
    // Writes a file inside the folder, creating its parent folders.
    void Write(const std::string& relative, const std::string& content) const
    {
        std::filesystem::create_directories(std::filesystem::path(P(relative)).parent_path());
        std::ofstream(P(relative), std::ios::binary) << content;
    }
    // The whole content of a file given by its full path.
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The whole content of a file inside the folder.
    std::string Read(const std::string& relative) const { return ReadAll(P(relative)); }

    std::string m_dir;
};

// A temporary folder whose "config" subfolder stands as XDG_CONFIG_HOME during the test (the
// former value is put back afterwards).
class TempConfigHomeTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_hadOld = old != nullptr;
        if (old) m_old = old;
        setenv("XDG_CONFIG_HOME", P("config").c_str(), 1);
    }
    void TearDown() override
    {
        if (m_hadOld)
            setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        TempFolderTest::TearDown();
    }

private:
    bool m_hadOld = false;
    std::string m_old;
};
