#include "foundation/errors/ErrorContext.h"

#include <atomic>

namespace {
std::atomic<ZuAddErrorContextHook> s_hook{nullptr};
} // namespace

void ZuSetAddErrorContextHook(ZuAddErrorContextHook hook)
{
    s_hook.store(hook);
}

void ZuAddErrorContext(CExceptionEx& error, const void* valueNode, const void* descriptorEntry)
{
    if (ZuAddErrorContextHook hook = s_hook.load()) hook(error, valueNode, descriptorEntry);
}

void ZuSetErrorContext(CExceptionEx& error, const char* name, int32_t index)
{
    if (!error.GetContext().IsEmpty()) return;
    const CString former = error.GetErrorText();
    error.SetContext(name, index);
    CString text(name);
    if (index >= 0) text.AppendFormat(" (%d)", index + 1);
    text += ", ";
    text += former;
    error.SetDescription(text);
}
