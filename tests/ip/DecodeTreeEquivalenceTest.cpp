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

#include "stack/decode/Decode.h"
#include "stack/provider/ProviderState.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace iptest;

namespace {

// Decodes frames one after another at the Ethernet PCO of a family, the way capture decoding
// runs the stack: the root PDU decoded by its type, then the PCO stack above it.
class CTreeDecoder
{
public:
    explicit CTreeDecoder(CFamily& f) : m_f(f) {}
    std::string Decode(const Bytes& frame, CZuDecodeTrees& trees)
    {
        const CZuBitString bits(frame.data(), static_cast<int>(frame.size()));
        CZuVisitCounters visits;
        CZuExceptions ambiguities;
        CZuDecodeRequest req;
        req.pRegistry = &m_f.reg;
        req.pCache = &m_cache;
        req.pResult = &m_result;
        req.pVisits = &visits;
        req.pAmbiguities = &ambiguities;
        req.nMsgNum = m_nMsg++;
        CZuPCO* root = m_f.ip.m_pEthernet;
        const CZuDTD* type = root->ChooseTypeOfData(bits);
        std::unique_ptr<CZuDV> value(type->CreateDV(3, nullptr, -1));
        CZuExceptions errors;
        int32_t pos = 0;
        type->Decode(value.get(), bits, pos, &errors, 0);
        CZuDecodeLevel level;
        level.pPCO = root;
        level.pValue = value.release();
        level.nodes = trees.Roots();
        level.dwFlags = 0x7 | ZU_DECODE_RECORD_SEGPOS;
        CZuProvider::DecodeAtPCO(req, level);
        std::string out = "errors " + std::to_string(errors.GetSize()) + " ambiguities " +
                          std::to_string(ambiguities.GetSize()) + "\n";
        stacktest::DumpTrees(trees, out);
        return out;
    }

private:
    CFamily& m_f;
    CZuReassCache m_cache;
    CReassResult m_result;
    int32_t m_nMsg = 0;
};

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
                a = fresh.Decode(frames[k], trees);
                layers += static_cast<size_t>(trees.values->GetNodeCount());
            }
            kept.Clear();
            const std::string b = reused.Decode(frames[k], kept);
            std::string c;
            {
                const stacktest::CHeapBlocks off;
                CZuDecodeTrees trees(true);
                c = heap.Decode(frames[k], trees);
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
