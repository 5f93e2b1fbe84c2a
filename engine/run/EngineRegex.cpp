#include "engine/run/EngineRegex.h"

int32_t ZuCompileRegex(CString pattern, boost::regex& outRegex, CString* outError)
{
    if (pattern.GetLength() > ZU_MAX_REGEX_PATTERN) {
        if (outError) *outError = ZuFormat("pattern longer than %d characters", ZU_MAX_REGEX_PATTERN);
        return 0;
    }
    try {
        outRegex.assign(pattern.GetString(), pattern.GetString() + pattern.GetLength(), boost::regex::perl);
        return 1;
    } catch (const boost::regex_error& e) {
        if (outError) *outError = e.what();
        return 0;
    }
}
