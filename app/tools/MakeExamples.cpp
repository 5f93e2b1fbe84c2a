// Writes the example flowcharts that the program ships (Examples/NTP-Time-Poll.qdl) into the
// folder given as the only argument.
#include "app/core/NTPPollExample.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s EXAMPLES-FOLDER\n", argv[0]);
        return 2;
    }
    const CString path = CString(argv[1]) + "/NTP-Time-Poll.qdl";
    CString failure;
    if (!ZuWriteNTPPollExample(path, failure)) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], path.GetString(), failure.GetString());
        return 1;
    }
    std::printf("%s\n", path.GetString());
    return 0;
}
