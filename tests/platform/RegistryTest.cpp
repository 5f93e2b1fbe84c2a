// The per-user registry store: typed values in the file, rewrites that keep what they do not
// understand, and names or types the file form cannot hold.
#include "platform/Registry.h"

#include "../support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

class RegistryTest : public TempConfigHomeTest
{
protected:
    std::string Store() const { return P("config") + "/Tessvar/Marlowin/registry.ini"; }
    std::string ReadStore() const
    {
        std::ifstream in(Store(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
    static bool Set(const char* key, const char* name, DWORD type, const std::vector<unsigned char>& data)
    {
        return ZuRegSetValue(ZuRegRoot::CurrentUser, key, name, type, data);
    }
    static bool Get(const char* key, const char* name, DWORD& type, std::vector<unsigned char>& data)
    {
        return ZuRegQueryValue(ZuRegRoot::CurrentUser, key, name, type, data);
    }
};

} // namespace

TEST_F(RegistryTest, EveryTypeRoundTripsThroughTheFile)
{
    struct Case
    {
        DWORD type;
        std::vector<unsigned char> data;
        const char* line;
    } cases[] = {
        {ZU_REG_SZ, Bytes(std::string("a\\b\n\x01\xe9", 6)), "A=REG_SZ:a\\\\b\\n\\x01\xe9"},
        {ZU_REG_EXPAND_SZ, Bytes("$HOME/x"), "B=REG_EXPAND_SZ:$HOME/x"},
        {ZU_REG_DWORD, {0x0c, 0, 0, 0x80}, "C=REG_DWORD:2147483660"},
        {ZU_REG_BINARY, {0x00, 0xff, 0x10}, "D=REG_BINARY:00ff10"},
    };
    const char* names[] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(Set("Software\\Tessvar/Marlowin\\Test", names[i], cases[i].type, cases[i].data));
    const std::string text = ReadStore();
    EXPECT_EQ(text.find("[Software/Tessvar/Marlowin/Test]\n"), 0u) << text;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(text.find(std::string(cases[i].line) + "\n"), std::string::npos) << cases[i].line;
        DWORD type = 0;
        std::vector<unsigned char> data;
        ASSERT_TRUE(Get("software/tessvar/marlowin/test", names[i], type, data));
        EXPECT_EQ(type, cases[i].type);
        EXPECT_EQ(data, cases[i].data);
    }
    struct stat st
    {
    };
    ASSERT_EQ(::stat(Store().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(RegistryTest, RewritesKeepCommentsAndOtherTypesAndMergeRepeatedKeys)
{
    Write("config/Tessvar/Marlowin/registry.ini", "; top note\n"
                                                  "[Software/A]\n"
                                                  "X=REG_SZ:old\n"
                                                  "Q=REG_QWORD:5\n"
                                                  "# kept\n"
                                                  "[software/a]\n"
                                                  "Y=REG_DWORD:2\n");
    ASSERT_TRUE(Set("Software/A", "X", ZU_REG_SZ, Bytes("new")));
    DWORD type = 0;
    std::vector<unsigned char> data;
    ASSERT_TRUE(Get("Software/A", "X", type, data));
    EXPECT_EQ(data, Bytes("new"));
    ASSERT_TRUE(Get("Software/A", "Y", type, data));
    EXPECT_EQ(type, ZU_REG_DWORD);
    const std::string text = ReadStore();
    for (const char* line : {"; top note\n", "Q=REG_QWORD:5\n", "# kept\n", "Y=REG_DWORD:2\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
    EXPECT_EQ(text.find("old"), std::string::npos) << text;
    // No temporary file is left beside the store.
    int entries = 0;
    if (DIR* d = ::opendir((P("config") + "/Tessvar/Marlowin").c_str())) {
        while (dirent* e = ::readdir(d))
            entries += e->d_name[0] != '.';
        ::closedir(d);
    }
    EXPECT_EQ(entries, 1);
}

// Lines the store keeps are written back as they were read, also over many rewrites: a kept line
// that ends with a carriage return (before its CRLF line end) keeps it, in the preamble and in a
// key; the store text read and written again is the same text.
TEST_F(RegistryTest, KeptLinesSurviveRewritesWhateverTheirLastCharacter)
{
    Write("config/Tessvar/Marlowin/registry.ini", "top\r\r\n"
                                                  "[Software/A]\r\n"
                                                  "odd line\r\r\n"
                                                  "bare cr\r\r\r\n"
                                                  "X=REG_SZ:old\r\n");
    for (const char* value : {"one", "two", "three"})
        ASSERT_TRUE(Set("Software/A", "X", ZU_REG_SZ, Bytes(value)));
    EXPECT_EQ(ReadStore(), "top\r\r\n[Software/A]\nX=REG_SZ:three\nodd line\r\r\nbare cr\r\r\r\n");
    for (const std::string& text : {ReadStore(), std::string("a\r\n[K]\r\n\r\r\nk\r\r")}) {
        const CString once = ZuRegNormalizeStoreText(text);
        EXPECT_EQ(ZuRegNormalizeStoreText(once.str()), once) << text;
    }
}

TEST_F(RegistryTest, WritesTheFileCannotHoldAreRefusedAndChangeNothing)
{
    ASSERT_TRUE(Set("Software/A", "Keep", ZU_REG_SZ, Bytes("v")));
    const std::string before = ReadStore();
    struct Case
    {
        const char* key;
        const char* name;
        DWORD type;
        std::vector<unsigned char> data;
    } cases[] = {
        {"Software/A", "Multi", 7, Bytes("a")},
        {"Software/A", "Short", ZU_REG_DWORD, {1, 2}},
        {"Software/A", "a=b", ZU_REG_SZ, Bytes("x")},
        {"Software/A", "line\nZ=REG_SZ:injected", ZU_REG_SZ, Bytes("x")},
        {"Software/A", "[Other]", ZU_REG_SZ, Bytes("x")},
        {"Software/A", ";c", ZU_REG_SZ, Bytes("x")},
        {"Software/A\n[B]", "N", ZU_REG_SZ, Bytes("x")},
        {"//", "N", ZU_REG_SZ, Bytes("x")},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Set(c.key, c.name, c.type, c.data)) << c.name;
    EXPECT_EQ(ReadStore(), before);
    EXPECT_FALSE(ZuRegSetValue(ZuRegRoot::LocalMachine, "Software/A", "N", ZU_REG_SZ, Bytes("x")));
}

TEST_F(RegistryTest, DwordTextsAreDecimalOrHexAndNothingElse)
{
    struct Case
    {
        const char* text;
        bool read;
        uint32_t value;
    } cases[] = {
        {"10", true, 10},
        {"010", true, 10},
        {"0x1F", true, 31},
        {"4294967295", true, 0xFFFFFFFFu},
        {"4294967296", false, 0},
        {"12abc", false, 0},
        {"-1", false, 0},
        {"", false, 0},
        {"0x", false, 0},
        {" 5", false, 0},
        {"99999999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        Write("config/Tessvar/Marlowin/registry.ini", std::string("[K]\nN=REG_DWORD:") + c.text + "\n");
        DWORD type = 0;
        std::vector<unsigned char> data;
        ASSERT_EQ(Get("K", "N", type, data), c.read) << c.text;
        if (!c.read) continue;
        ASSERT_EQ(data.size(), 4u);
        EXPECT_EQ(data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24, c.value) << c.text;
    }
}
