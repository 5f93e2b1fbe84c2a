#include "app/core/NonStop.h"

#include "foundation/errors/SeverityText.h"
#include "foundation/trace/Trace.h"
#include "platform/Exceptions.h"

#include <cstdio>

namespace {
int AnswerWithDefault(const char* text, UINT type, int defaultAnswer)
{
    const char* caption = ZuGetSeverityText(type);
    std::fprintf(stderr, "%s: %s\n", caption, text ? text : "");
    std::fflush(stderr);
    ZuTrace("message box (nonstop, answered %d): %s: %s\n", defaultAnswer, caption, text ? text : "");
    return defaultAnswer;
}
} // namespace

void ZuInstallNonStopMessageBoxes()
{
    ZuSetMessageBoxHook(&AnswerWithDefault);
}
