// Source MAC addresses whose OUI tshark resolves get a vendor from the table too, and the
// full names mostly agree with Wireshark's (another issue of the IEEE listing, partly rewritten).
#include "datatypes/model/DVStrings.h"
#include "fieldtypes/addresses/MACAddress.h"
#include "protocols/oui/VendorTable.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

TEST(VendorTableTshark, SourceAddressesOfTableOUIsHaveAVendor)
{
    ZuBuildVendorTable();
    char path[] = "/tmp/marlowin-macs-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        std::ofstream out(path);
        for (size_t i = 0; i < kVendorRowCount; i += 53) {
            const uint32_t oui = kVendorRows[i].oui;
            char mac[32];
            std::snprintf(mac, sizeof mac, "%02x:%02x:%02x:12:34:56\n", (oui >> 16) & 0xFF, (oui >> 8) & 0xFF,
                          oui & 0xFF);
            out << mac;
        }
    }
    std::string text;
    FILE* p = popen(
        (std::string("timeout 180 /usr/bin/python3 -B data/tshark_oui.py ") + path + " 2>/dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        text.append(buf.data(), n);
    const int status = pclose(p);
    std::remove(path);
    const int rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (rc == 77) GTEST_SKIP() << "scapy or tshark is not installed";
    ASSERT_EQ(rc, 0);

    CMACAddress* mac = CMACAddress::GetShared();
    std::istringstream in(text);
    std::string line;
    int resolved = 0, same = 0, frames = 0;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        ++frames;
        const std::string addr = line.substr(0, tab), name = line.substr(tab + 1);
        BYTE octets[6];
        for (int i = 0; i < 6; ++i)
            octets[i] = static_cast<BYTE>(std::stoul(addr.substr(static_cast<size_t>(i) * 3, 2), nullptr, 16));
        std::unique_ptr<CZuDV> v(mac->CreateDV(0, nullptr, -1));
        static_cast<CZuDVOctetStr*>(v.get())->SetData(octets, 6);
        CString plain, decorated;
        mac->CFixedSizeOctetStr::FormatValDecorations(v.get(), plain, 0);
        mac->FormatValDecorations(v.get(), decorated, 0);
        // Every address of the sample is an OUI of the table.
        EXPECT_GT(decorated.GetLength(), plain.GetLength()) << addr;
        if (name.empty()) continue;
        ++resolved;
        const uint32_t oui = (uint32_t(octets[0]) << 16) | (uint32_t(octets[1]) << 8) | octets[2];
        const auto* a = g_ouiVendorMap.GetAssocAt(oui);
        ASSERT_NE(a, nullptr) << addr;
        if (name == a->value.GetIdText()) ++same;
    }
    ASSERT_GT(frames, 500);
    ASSERT_GT(resolved, frames / 2);
    EXPECT_GT(same * 10, resolved * 6) << same << " of " << resolved << " full names agree";
    RecordProperty("frames", frames);
    RecordProperty("resolved", resolved);
    RecordProperty("same", same);
    std::printf("frames %d, tshark resolved %d, same full name %d\n", frames, resolved, same);
}

} // namespace
