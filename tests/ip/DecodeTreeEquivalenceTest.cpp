// The frames of the IP family's scapy captures (IPv4 and IPv6 with options, fragments, tunnels,
// AH, ESP, UDP, TCP sessions with retransmissions, EAPoL and EAP) decoded at the Ethernet root
// three ways give the same trees value for value: with fresh decode trees per frame, with one set
// of trees cleared and reused frame after frame, and with the per-thread block lists turned off
// (every value and array from the heap). Each way has its own reassembly cache, so that the
// reassembly of one way does not see the frames of another.
#include "tests/ip/IPLayerSupport.h"
#include "tests/stack/support/TreeDump.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"

#include "stack/provider/ProviderState.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace iptest;

namespace {

// One decode of a frame at the Ethernet PCO: the root decode's errors, the ambiguities and the
// trees.
std::string Dump(CTreeDecoder& d, CFamily& f, const Bytes& frame, CZuDecodeTrees& trees)
{
    int64_t ambiguities = 0;
    const int64_t errors = d.Decode(f.ip.m_pEthernet, frame, trees, &ambiguities);
    std::string out = "errors " + std::to_string(errors) + " ambiguities " + std::to_string(ambiguities) + "\n";
    stacktest::DumpTrees(trees, out);
    return out;
}

class IPDecodeTreeEquivalence : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        std::string out;
        if (ZuTestRunTool("/usr/bin/python3", {"-c", "import scapy.all"}, "", out) != 0)
            GTEST_SKIP() << "python3-scapy is not installed";
        for (const char* script : {"/make_ip_frames.py", "/eap_frames.py"})
            ASSERT_EQ(ZuTestRunTool("/usr/bin/python3", {DataDir() + script, m_dir}, "", out), 0) << out;
    }
};

TEST_F(IPDecodeTreeEquivalence, FreshReusedAndHeapTreesAreEqual)
{
    CFamily f;
    f.reg.Finish();
    ZuSetCurrentRegistry(&f.reg);
    size_t files = 0;
    size_t layers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
        if (entry.path().extension() != ".pcap") continue;
        uint32_t linkType = 0;
        const std::vector<Bytes> frames = ReadPcapRecords(entry.path().string(), linkType);
        if (linkType != 1 || frames.empty()) continue;
        ++files;
        SCOPED_TRACE(entry.path().filename().string());
        CTreeDecoder fresh(f), reused(f), heap(f);
        CZuDecodeTrees kept(true);
        for (size_t k = 0; k < frames.size(); ++k) {
            SCOPED_TRACE("frame " + std::to_string(k + 1));
            std::string a;
            {
                CZuDecodeTrees trees(true);
                a = Dump(fresh, f, frames[k], trees);
                layers += static_cast<size_t>(trees.values->GetNodeCount());
            }
            kept.Clear();
            const std::string b = Dump(reused, f, frames[k], kept);
            std::string c;
            {
                const stacktest::CHeapBlocks off;
                CZuDecodeTrees trees(true);
                c = Dump(heap, f, frames[k], trees);
            }
            EXPECT_EQ(a, b);
            EXPECT_EQ(a, c);
        }
    }
    ZuSetCurrentRegistry(nullptr);
    EXPECT_GT(files, 20u);
    EXPECT_GT(layers, files * 3);
}

} // namespace
