// Opening files never blocks and opens regular files only: a FIFO (with or without a writer or
// reader), a character device, a socket and a folder are refused at once with an error that
// names the file and says what it is; regular files, also new ones, open as before. The profile
// store behaves the same way: a FIFO in its place reads as an empty store, is not replaced by a
// write, and the user is told once, with the store's name.
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/MessageBoxStyles.h"
#include "platform/Registry.h"

#include "../support/InChild.h"
#include "../support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

// "opened", or the error message of the refusal.
std::string OpenAnswer(const std::string& path, UINT flags)
{
    CFile file;
    CFileException e;
    if (file.Open(path.c_str(), flags, &e)) return "opened";
    return e.GetErrorMessage().GetString();
}

class RegularFileTest : public TempFolderTest
{
protected:
    // A Unix socket bound at the path (closed with the test).
    void BindSocket(const std::string& path)
    {
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(m_socket, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof a.sun_path);
        std::strcpy(a.sun_path, path.c_str());
        ASSERT_EQ(0, ::bind(m_socket, reinterpret_cast<sockaddr*>(&a), sizeof a));
    }
    void TearDown() override
    {
        if (m_socket >= 0) ::close(m_socket);
        TempFolderTest::TearDown();
    }
    int m_socket = -1;
};

} // namespace

TEST_F(RegularFileTest, OnlyRegularFilesOpenAndNothingBlocks)
{
    ASSERT_EQ(0, ::mkfifo(P("fifo.qdl").c_str(), 0600));
    BindSocket(P("s.qdl"));
    ASSERT_EQ(0, ::symlink("/dev/null", P("null.qdl").c_str()));
    ASSERT_EQ(0, ::mkdir(P("folder.qdl").c_str(), 0700));
    Write("plain.qdl", "content");
    const UINT read = CFile::modeRead, write = CFile::modeWrite, create = CFile::modeCreate | CFile::modeWrite;
    const struct
    {
        std::string path;
        UINT flags;
        std::string answer;
    } cases[] = {
        {P("fifo.qdl"), read, P("fifo.qdl") + " is a FIFO, not a regular file."},
        {P("fifo.qdl"), write, P("fifo.qdl") + " is a FIFO, not a regular file."},
        {P("fifo.qdl"), create, P("fifo.qdl") + " is a FIFO, not a regular file."},
        {P("fifo.qdl"), CFile::modeReadWrite, P("fifo.qdl") + " is a FIFO, not a regular file."},
        {P("null.qdl"), read, P("null.qdl") + " is a character device, not a regular file."},
        {P("null.qdl"), create, P("null.qdl") + " is a character device, not a regular file."},
        {P("s.qdl"), read, P("s.qdl") + " is a socket, not a regular file."},
        {P("folder.qdl"), read, "Access to " + P("folder.qdl") + " was denied."},
        {P("plain.qdl"), read, "opened"},
        {P("plain.qdl"), write, "opened"},
        {P("new.qdl"), create, "opened"},
        {P("none.qdl"), read, P("none.qdl") + " was not found."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " flags " + std::to_string(c.flags));
        EXPECT_EQ(ZuTestInChild([&] { return OpenAnswer(c.path, c.flags); }), c.answer);
    }
    // A FIFO that a reader or a writer holds open is refused all the same.
    const int reader = ::open(P("fifo.qdl").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(ZuTestInChild([&] { return OpenAnswer(P("fifo.qdl"), write); }),
              P("fifo.qdl") + " is a FIFO, not a regular file.");
    const int writer = ::open(P("fifo.qdl").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(ZuTestInChild([&] { return OpenAnswer(P("fifo.qdl"), read); }),
              P("fifo.qdl") + " is a FIFO, not a regular file.");
    ::close(writer);
    ::close(reader);
    // A regular file opened is blocking again and reads whole.
    CFile file;
    ASSERT_TRUE(file.Open(P("plain.qdl").c_str(), read));
    EXPECT_EQ(0, ::fcntl(file.GetHandle(), F_GETFL) & O_NONBLOCK);
    char buffer[16] = {};
    EXPECT_EQ(7u, file.Read(buffer, sizeof buffer));
    EXPECT_STREQ("content", buffer);
    // The constructor that opens throws the same error.
    try {
        CFile thrown(P("null.qdl").c_str(), read);
        ADD_FAILURE() << "a device opened";
    } catch (const CFileException& e) {
        EXPECT_EQ(CFileException::invalidFile, e.m_cause);
        EXPECT_EQ(P("null.qdl"), std::string(e.m_strFileName));
    }
}

namespace {

std::vector<std::string> g_told;

int Record(const char* text, UINT, int answer)
{
    g_told.emplace_back(text);
    return answer;
}

class ProfileStoreFileTest : public TempConfigHomeTest
{
protected:
    std::string Store() const { return P("config") + "/Tessvar/Marlowin/registry.ini"; }
};

} // namespace

TEST_F(ProfileStoreFileTest, AStoreThatIsNoRegularFileIsNeitherReadNorReplaced)
{
    std::filesystem::create_directories(P("config") + "/Tessvar/Marlowin");
    ASSERT_EQ(0, ::mkfifo(Store().c_str(), 0600));
    // In a child, so that a read that waits on the FIFO shows as blocked; the child reports what
    // the queries answered and what the user was told.
    const std::string answer = ZuTestInChild([&] {
        ZuSetMessageBoxHook(&Record);
        DWORD type = 0;
        std::vector<unsigned char> data;
        std::string out;
        out += ZuRegQueryValue(ZuRegRoot::CurrentUser, "Software/Tessvar/Marlowin/General", "Path", type, data)
                   ? "found "
                   : "absent ";
        out += ZuRegKeyExists(ZuRegRoot::CurrentUser, "Software/Tessvar/Marlowin/General") ? "key " : "no-key ";
        out += ZuRegSetValue(ZuRegRoot::CurrentUser, "Software/Tessvar/Marlowin/General", "Path", ZU_REG_SZ, {'x'})
                   ? "saved "
                   : "not-saved ";
        out += std::to_string(g_told.size()) + "|" + (g_told.empty() ? "" : g_told.front());
        return out;
    });
    EXPECT_EQ(answer, "absent no-key not-saved 1|The profile store cannot be used: " + Store() +
                          " is a FIFO, not a regular file. The settings are neither read from it nor saved to it.");
    struct stat st;
    ASSERT_EQ(0, ::lstat(Store().c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
}

// A store the program cannot read is not overwritten with what a write knows (it would lose
// every other value). Root reads the file whatever its mode: then there is nothing to check.
TEST_F(ProfileStoreFileTest, AStoreThatCannotBeReadIsNotOverwritten)
{
    std::filesystem::create_directories(P("config") + "/Tessvar/Marlowin");
    std::ofstream(Store()) << "[Software/Kept]\nValue=REG_SZ:precious\n";
    ASSERT_EQ(0, ::chmod(Store().c_str(), 0200));
    if (::access(Store().c_str(), R_OK) == 0) {
        ::chmod(Store().c_str(), 0600);
        GTEST_SKIP() << "this user reads the store whatever its mode (root)";
    }
    ZuSetMessageBoxHook(&Record);
    g_told.clear();
    EXPECT_FALSE(ZuRegSetValue(ZuRegRoot::CurrentUser, "Software/New", "Value", ZU_REG_SZ, {'x'}));
    ZuSetMessageBoxHook(nullptr);
    ::chmod(Store().c_str(), 0600);
    EXPECT_EQ(ReadAll(Store()), "[Software/Kept]\nValue=REG_SZ:precious\n");
    ASSERT_EQ(g_told.size(), 1u);
    EXPECT_NE(g_told[0].find(Store()), std::string::npos) << g_told[0];
}
