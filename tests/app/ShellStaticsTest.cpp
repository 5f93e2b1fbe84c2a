// The shell's static objects and the registered names: one number per name, the same in another
// process that registers other names first.
#include "app/core/ShellStatics.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <set>
#include <string>

namespace {

const char* const kFormats[] = {"CZuSDLFragment",       "CZuMSAction",   "CZuObjectMsgType",   "CZuEngineCUDVars",
                                "CZuEngineCUDVarAsses", "CZuObjectPCOs", "CZuEngineCUDVarOps", "commdlg_FindReplace"};

TEST(ShellStatics, BuiltInOrderBeforeStartUp)
{
    const CZuShellStatics& s = ZuGetShellStatics();
    EXPECT_EQ(s.pVersionInfo, &ZuGetVersionInfo());
    EXPECT_EQ(s.makerName, ZuGetMakerName());
    EXPECT_EQ(s.fragmentFormat, ZuRegisterClipboardFormat("CZuSDLFragment"));
    EXPECT_EQ(s.findReplaceMessage, ZuRegisterWindowMessage("commdlg_FindReplace"));
    EXPECT_TRUE(s.edition.IsEmpty());
    EXPECT_EQ(s.lastChoices.GetCount(), 0);
    EXPECT_EQ(s.dragRect.left | s.dragRect.top | s.dragRect.right | s.dragRect.bottom, 0);
}

TEST(ShellStatics, RegisteredNamesHaveOneNumberEach)
{
    std::set<UINT> numbers;
    for (const char* name : kFormats) {
        const UINT n = ZuRegisterClipboardFormat(name);
        EXPECT_GE(n, 0xC000u) << name;
        EXPECT_LE(n, 0xFFFFu) << name;
        EXPECT_EQ(ZuRegisterClipboardFormat(name), n) << name;
        numbers.insert(n);
    }
    EXPECT_EQ(numbers.size(), std::size(kFormats));
    // Names compare exactly.
    EXPECT_NE(ZuRegisterClipboardFormat("czusdlfragment"), ZuRegisterClipboardFormat("CZuSDLFragment"));
}

// Run as another instance of the program (a new process of this test binary): registers names
// of its own, then the formats backwards, and prints their numbers.
TEST(ShellStatics, OtherInstance)
{
    if (!std::getenv("ZU_OTHER_INSTANCE")) GTEST_SKIP() << "runs only as the other instance";
    for (int i = 0; i < 50; ++i)
        ZuRegisterClipboardFormat(("other" + std::to_string(i)).c_str());
    std::string out;
    for (int i = static_cast<int>(std::size(kFormats)) - 1; i >= 0; --i)
        out += std::to_string(ZuRegisterClipboardFormat(kFormats[i])) + " ";
    std::printf("numbers: %s\n", out.c_str());
}

TEST(ShellStatics, AnotherInstanceGetsTheSameNumbers)
{
    std::string want;
    for (int i = static_cast<int>(std::size(kFormats)) - 1; i >= 0; --i)
        want += std::to_string(ZuRegisterClipboardFormat(kFormats[i])) + " ";
    const std::string cmd =
        "ZU_OTHER_INSTANCE=1 /proc/" + std::to_string(getpid()) + "/exe --gtest_filter=ShellStatics.OtherInstance";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string got;
    char line[512];
    while (std::fgets(line, sizeof line, p))
        if (std::string(line).rfind("numbers: ", 0) == 0) got = std::string(line + 9);
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(got, want + "\n");
}

} // namespace
