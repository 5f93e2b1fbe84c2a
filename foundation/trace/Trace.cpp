#include "foundation/trace/Trace.h"

#include "foundation/trace/TraceFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

bool ZuTrace(const char* format, ...)
{
    if (format == nullptr) return false;
    if (std::strchr(format, '%') == nullptr) return ZuTraceWrite(format);
    char buffer[65536];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return ZuTraceWrite(buffer);
}

bool ZuTraceWrite(const char* message)
{
    return ZuGetProcessTraceFile().Write(message);
}
