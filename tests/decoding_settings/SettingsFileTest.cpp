// The per-user decoding settings file: its place, the written file and reference file, the
// version-gated fields, and the safe load and save (errors reported, backup, atomic replace).
#include "decoding_settings/decoding_settings.h"
#include "platform/MessageBoxStyles.h"
#include "tests/support/InChild.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SettingsFileTest : public TempConfigHomeTest
{
protected:
    std::string Path() const { return GetDecodingSettingsPath().GetString(); }
    static std::unique_ptr<CDecodingSettings> NewRecord() { return std::make_unique<CDecodingSettings>(); }
    // Loads a file of the given text; answers the error text ("" on success).
    std::string LoadText(const std::string& text, CDecodingSettings& s)
    {
        Write("in/decoding.conf", text);
        CString error;
        const bool ok = ZuLoadDecodingSettings(s, P("in/decoding.conf").c_str(), error);
        EXPECT_EQ(ok, error.IsEmpty());
        return error.GetString();
    }
};

} // namespace

TEST_F(SettingsFileTest, PathUnderTheConfigFolder)
{
    EXPECT_EQ(P("config") + "/Tessvar/Marlowin/decoding.conf", Path());
    const char* oldHome = std::getenv("HOME");
    const std::string saved = oldHome ? oldHome : "";
    setenv("HOME", m_dir.c_str(), 1);
    EXPECT_EQ("~/config/Tessvar/Marlowin/decoding.conf", std::string(GetDecodingSettingsPath(true).GetString()));
    setenv("HOME", "/elsewhere", 1);
    EXPECT_EQ(Path(), std::string(GetDecodingSettingsPath(true).GetString()));
    setenv("HOME", saved.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(saved + "/.config/Tessvar/Marlowin/decoding.conf", Path());
}

TEST_F(SettingsFileTest, SavedFileAndReference)
{
    auto s = NewRecord();
    ZuResetPortMaps(s->m_IPPortMaps, true);
    s->m_KeyLogFile = "/home/me/tls keys.log";
    CString error;
    ASSERT_TRUE(ZuSaveDecodingSettings(*s, Path().c_str(), error)) << error.GetString();
    EXPECT_EQ("# For help and reference see \"decoding.descr\"\n"
              "\n"
              "format_version: 82\n"
              "\n"
              "port_mapping:\n"
              "  dns/tcp: 53\n"
              "  dns/udp: 53\n"
              "  llmnr/tcp: 5355\n"
              "  llmnr/udp: 5355\n"
              "  mdns/udp: 5353\n"
              "  ntp/udp: 123\n"
              "  statefuldns/tcp: 853\n"
              "\n"
              "protocols:\n"
              "  tls:\n"
              "    key_log_file: /home/me/tls keys.log\n"
              "otherflags: 268435456\n",
              ReadAll(Path()));
    const std::string ref = P("config") + "/Tessvar/Marlowin/decoding.descr";
    EXPECT_EQ("This is reference file for \"decoding.conf\"\n"
              "(it is NOT analyzed by any program).\n"
              "\n"
              "format_version: integer (do not change this value)\n"
              "\n"
              "port_mapping: special table\n"
              "  Set port for each protocol/transport.\n"
              "  Use dash to set port range.\n"
              "  Use comma to combine several ports or port ranges.\n"
              "  Example: 1, 3, 5-7.\n"
              "\n"
              "protocols: \n"
              "  tls: \n"
              "    key_log_file: char string (path to file)\n"
              "otherflags: \n",
              ReadAll(ref));
    // Read back; the reference file plays no part.
    std::filesystem::remove(ref);
    auto back = NewRecord();
    ASSERT_TRUE(ZuLoadDecodingSettings(*back, Path().c_str(), error)) << error.GetString();
    EXPECT_EQ(s->m_KeyLogFile, back->m_KeyLogFile);
    EXPECT_EQ(s->m_OtherFlags, back->m_OtherFlags);
    EXPECT_TRUE(back->m_IPPortMaps.SameItems(s->m_IPPortMaps));
    EXPECT_EQ(18, back->m_SsnMaps[kZuSharedLink].GetSize());
    // No temporary folder is left behind.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(P("config") + "/Tessvar/Marlowin")) {
        ++entries;
        EXPECT_EQ(std::string::npos, e.path().filename().string().find(".decoding-save")) << e.path();
    }
    EXPECT_EQ(1, entries);
}

TEST_F(SettingsFileTest, VersionGatedFields)
{
    const std::string pm = "port_mapping:\n";
    struct Case
    {
        std::string text;
        uint32_t prior;
        uint32_t flags;
        std::string error;
    } cases[] = {
        {"format_version: 74\n" + pm + "protocols:\n  tls:\n    key_log_file:\n", 5, 5 | 0x10000000u, ""},
        {"format_version: 80\n" + pm + "protocols:\n  tls:\n    key_log_file:\notherflags: 5\n", 0x10000000u, 5, ""},
        {"format_version: 77\n" + pm + "protocols:\n  tls:\n    key_log_file:\notherflags: 5\n", 0, 5 | 0x10000000u,
         ""},
        {"format_version: 13\n" + pm + "protocols:\n  tls:\n    key_log_file: /k\n  rx_is_uplink: TRUE\n", 0,
         0x10000000u, ""},
        {"format_version: 13\n" + pm + "protocols:\n  tls:\n    key_log_file: /k\n", 0, 0,
         "Block: protocols\nLine 5:  key_log_file: /k\nExpected: \"rx_is_uplink:\""},
        {"format_version: 80\n" + pm + "protocols:\n  tls:\n    key_log_file:\notherflags: -3\n", 0, 0,
         "Block: \nLine 6:  otherflags: -3\notherflags must be integer"},
        {"format_version: 80\n" + pm + "other:\n", 0, 0, "Block: \nLine 3:  other:\nExpected: \"protocols:\""},
        {"format_version: 80\n" + pm, 0, 0,
         "Block: \nLine 2:  port_mapping:\nCan't find block \"protocols:\" in the file"},
        {"format_version: 2\nPort Mapping:\nProtocols:\n    TLS:\n        Key log file: /old\n", 0, 0x10000000u, ""},
    };
    for (const Case& c : cases) {
        auto s = NewRecord();
        s->m_OtherFlags = c.prior;
        std::string error = LoadText(c.text, *s);
        const std::string prefix = "Error in:  " + P("in/decoding.conf") + "\n";
        if (error.rfind(prefix, 0) == 0) error = error.substr(prefix.size());
        EXPECT_EQ(c.error, error) << c.text;
        if (c.error.empty()) {
            EXPECT_EQ(c.flags, s->m_OtherFlags) << c.text;
        }
    }
}

TEST_F(SettingsFileTest, EmptyKeyLogPath)
{
    auto s = NewRecord();
    CString error;
    ASSERT_TRUE(ZuSaveDecodingSettings(*s, Path().c_str(), error));
    EXPECT_NE(std::string::npos, ReadAll(Path()).find("\n    key_log_file:\n"));
    auto back = NewRecord();
    back->m_KeyLogFile = "x";
    ASSERT_TRUE(ZuLoadDecodingSettings(*back, Path().c_str(), error));
    EXPECT_EQ(CString(""), back->m_KeyLogFile);
}

TEST_F(SettingsFileTest, MissingFileGivesTheDefaults)
{
    auto s = NewRecord();
    CString error;
    ASSERT_TRUE(ZuLoadDecodingSettings(*s, Path().c_str(), error));
    EXPECT_TRUE(s->m_IPPortMaps.SameItems(ZuGetDefaultPortMaps()));
    EXPECT_EQ(18, s->m_SsnMaps[kZuSharedLink].GetSize());
}

// A settings file that is no regular file (a FIFO, a device) is refused at once with an error that
// names it; the record keeps the defaults, and nothing waits on it.
TEST_F(SettingsFileTest, FileThatIsNoRegularFileIsRefused)
{
    ASSERT_EQ(0, ::mkfifo(P("fifo.conf").c_str(), 0600));
    ASSERT_EQ(0, ::symlink("/dev/zero", P("zero.conf").c_str()));
    for (const std::string& path : {P("fifo.conf"), P("zero.conf")}) {
        SCOPED_TRACE(path);
        const std::string answer = ZuTestInChild([&] {
            auto s = NewRecord();
            CString error;
            const bool ok = ZuLoadDecodingSettings(*s, path.c_str(), error);
            return std::string(ok ? "loaded" : "refused") +
                   (s->m_IPPortMaps.SameItems(ZuGetDefaultPortMaps()) ? " defaults " : " other ") + error.GetString();
        });
        EXPECT_EQ(answer.find("refused defaults "), 0u) << answer;
        EXPECT_NE(answer.find(path + " is a"), std::string::npos) << answer;
        EXPECT_NE(answer.find(", not a regular file"), std::string::npos) << answer;
    }
}

TEST_F(SettingsFileTest, BadFileIsReportedAndKept)
{
    // A hand-edited file with one bad line.
    const std::string bad = "format_version: 82\n"
                            "port_mapping:\n"
                            "  dns/udp: 5300\n"
                            "  ntp/udp: 12x3\n"
                            "protocols:\n"
                            "  tls:\n"
                            "    key_log_file: /home/me/keys.log\n"
                            "otherflags: 0\n";
    std::filesystem::create_directories(P("config") + "/Tessvar/Marlowin");
    std::ofstream(Path()) << bad;
    auto s = NewRecord();
    s->m_KeyLogFile = "unchanged";
    std::vector<std::string> shown;
    static std::vector<std::string>* g_shown;
    g_shown = &shown;
    ZuSetMessageBoxHook([](const char* text, UINT type, int answer) {
        EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), type);
        g_shown->push_back(text);
        return answer;
    });
    EXPECT_FALSE(ZuLoadDecodingSettingsFile(*s));
    ZuSetMessageBoxHook(nullptr);
    ASSERT_EQ(1u, shown.size());
    EXPECT_NE(std::string::npos, shown[0].find("Line 4:  ntp/udp: 12x3\nCan't set port(s) \"12x3\" for ntp/udp.\n"
                                               "Invalid value for ports."))
        << shown[0];
    EXPECT_EQ(CString("unchanged"), s->m_KeyLogFile);
    EXPECT_TRUE(s->m_IPPortMaps.SameItems(ZuGetDefaultPortMaps()));
    EXPECT_EQ(bad, ReadAll(Path())) << "loading never touches the file";
    EXPECT_FALSE(std::filesystem::exists(Path() + ".bak"));
    // Saving the defaults afterwards keeps the user's file as the backup.
    CString error;
    ASSERT_TRUE(ZuSaveDecodingSettings(*s, Path().c_str(), error)) << error.GetString();
    EXPECT_EQ(bad, ReadAll(Path() + ".bak"));
    EXPECT_NE(bad, ReadAll(Path()));
}

static int g_decodableFaults = 0;

// What else goes wrong while the file is read (here once in the check of the mapped protocols,
// which asks the capture import's hook) is a damaged file: reported, the defaults kept.
TEST_F(SettingsFileTest, WhatElseFailsWhileReadingIsADamagedFile)
{
    const std::string text = "format_version: 82\n"
                             "port_mapping:\n"
                             "  dns/udp: 5300\n";
    g_decodableFaults = 1;
    ZuSetDecodableIPProtocolHook([](int32_t protocol) -> bool {
        if (g_decodableFaults > 0) {
            --g_decodableFaults;
            throw std::out_of_range("protocol table");
        }
        for (int32_t p : {5, 17, 35, 53, 85, 92, 94, 107})
            if (protocol == p) return true;
        return false;
    });
    auto s = NewRecord();
    s->m_KeyLogFile = "unchanged";
    std::string error;
    try {
        error = LoadText(text, *s);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "escaped: " << e.what();
    }
    ZuSetDecodableIPProtocolHook(nullptr);
    EXPECT_EQ(g_decodableFaults, 0);
    EXPECT_EQ(error, "The decoding settings file \"" + P("in/decoding.conf") + "\" could not be read: it is damaged");
    EXPECT_EQ(CString("unchanged"), s->m_KeyLogFile);
    EXPECT_TRUE(s->m_IPPortMaps.SameItems(ZuGetDefaultPortMaps()));
}

TEST_F(SettingsFileTest, FailedSaveIsReportedAndLeavesTheFile)
{
    auto s = NewRecord();
    CString error;
    ASSERT_TRUE(ZuSaveDecodingSettings(*s, Path().c_str(), error));
    const std::string before = ReadAll(Path());
    // A key-log path the format cannot hold.
    s->m_KeyLogFile = "/home/me/keys#2.log";
    EXPECT_FALSE(ZuSaveDecodingSettings(*s, Path().c_str(), error));
    EXPECT_NE(std::string::npos, std::string(error.GetString()).find("contains \"#\"")) << error.GetString();
    EXPECT_EQ(before, ReadAll(Path()));
    // A folder that cannot be made (a file stands in its place).
    Write("blocked", "x");
    EXPECT_FALSE(ZuSaveDecodingSettings(*s, P("blocked/decoding.conf").c_str(), error));
    EXPECT_FALSE(error.IsEmpty());
    int shown = 0;
    static int* g_count;
    g_count = &shown;
    ZuSetMessageBoxHook([](const char*, UINT, int answer) {
        ++*g_count;
        return answer;
    });
    EXPECT_FALSE(ZuSaveDecodingSettingsFile(*s));
    ZuSetMessageBoxHook(nullptr);
    EXPECT_EQ(1, shown);
}

TEST_F(SettingsFileTest, LoadsQuickly)
{
    auto s = NewRecord();
    ZuResetPortMaps(s->m_IPPortMaps, true);
    CString error;
    ASSERT_TRUE(ZuSaveDecodingSettings(*s, Path().c_str(), error));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(ZuLoadDecodingSettings(*s, Path().c_str(), error));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(ms.count(), 200) << "even under the sanitizers";
}
