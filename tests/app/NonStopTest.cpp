// "nonstop": every message is answered with its default and written to standard error.
#include "app/core/NonStop.h"

#include "platform/Exceptions.h"
#include "platform/MessageBoxStyles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

int ClickYes(const char*, UINT, int)
{
    return IDYES;
}

TEST(NonStop, MessagesAreAnsweredWithTheirDefaultAndWrittenToStandardError)
{
    ZuSetMessageBoxHook(&ClickYes);
    ZuInstallNonStopMessageBoxes();
    std::fflush(stderr);
    const int saved = dup(2);
    FILE* capture = std::tmpfile();
    ASSERT_NE(capture, nullptr);
    dup2(fileno(capture), 2);
    const struct
    {
        const char* text;
        UINT type;
        int answer;
    } cases[] = {{"Error writing file \"/x\"", MB_OK | MB_ICONERROR, IDOK},
                 {"The following include file(s) were modified externally", MB_YESNO | MB_ICONINFORMATION, IDNO},
                 {"This action will stop script execution!", MB_OKCANCEL | MB_ICONWARNING, IDCANCEL}};
    std::vector<int> answers;
    for (const auto& c : cases)
        answers.push_back(ZuMessageBox(c.text, c.type, c.answer));
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::rewind(capture);
    std::string out;
    char line[256];
    while (std::fgets(line, sizeof line, capture))
        out += line;
    std::fclose(capture);
    ZuSetMessageBoxHook(nullptr);
    EXPECT_EQ(answers, (std::vector<int>{IDOK, IDNO, IDCANCEL}));
    EXPECT_EQ(out, "Error: Error writing file \"/x\"\n"
                   "Information: The following include file(s) were modified externally\n"
                   "Warning: This action will stop script execution!\n");
}

} // namespace
