#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

// Runs a command and answers its exit status and output.
int RunCommand(const std::string& cmd, std::string& out)
{
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The short-name rule gives the example rows, and the committed table is the one that the
// generator makes again from the listing.
TEST(VendorRowsGenerator, RuleAndReproducibleTable)
{
    std::string out;
    const int rc =
        RunCommand("cd ../.. && timeout 120 /usr/bin/python3 -B tests/oui/data/check_vendor_rows.py . 2>&1", out);
    if (rc == 77) GTEST_SKIP() << "ieee-data is not installed";
    EXPECT_EQ(rc, 0) << out;
}

} // namespace
