// The marlowin executable.
#include "app/core/ProductInfo.h"
#include "foundation/system/AppShellHooks.h"

#include <cstdio>
#include <cstring>

namespace {
void PrintVersion()
{
    const ZuProductInfo& product = ZuGetProductInfo();
    const ZuCompanyInfo& company = ZuGetCompanyInfo();
    std::printf("%s %s (%s)\n%s\n", product.productName.GetString(), ZuGetVersionInfo().GetText().GetString(),
                ZuGetVersionInfo().platform.GetString(), company.noticeLine.GetString());
}

void PrintUsage()
{
    std::printf("Usage: %s [options] [flowchart.qdl]\n"
                "\n"
                "Options:\n"
                "  --help, -?        show this help\n"
                "  --version         show version information\n",
                ZuGetProductInfo().programBaseName.GetString());
}
} // namespace

int main(int argc, char** argv)
{
    ZuSetMakerNameHook([] { return ZuGetCompanyInfo().makerName; });
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        while (*a == '-') ++a;
        if (std::strcmp(a, "version") == 0) {
            PrintVersion();
            return 0;
        }
        if (std::strcmp(a, "help") == 0 || std::strcmp(a, "?") == 0) {
            PrintUsage();
            return 0;
        }
    }
    PrintUsage();
    return 0;
}
