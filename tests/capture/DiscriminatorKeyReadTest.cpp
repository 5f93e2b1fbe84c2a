// The sub-value discriminators of the protocol set that the capture import decodes with: where a
// discriminator reads its key from the key field's bits alone, it answers exactly what the full
// decode of its owner type answers (alternative, error text, thrown error), on the PDUs of real
// frames, on every cut of them, on garbled copies and on random bytes.
#include "bench/capture/CaptureDecodeSetUp.h"
#include "tests/capture/DecodeCapture.h"
#include "tests/capture/MsgParserTestSupport.h"
#include "tests/support/DiscrAnswer.h"
#include "tests/support/TempFolder.h"

#include "datatypes/encoding/WireCoding.h"
#include "stack/provider/ValueCopies.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace msgparsertest;

namespace {

struct CDiscrAt
{
    const CZuPCO* pco = nullptr;
    CZuTypeDiscrBySubval* discr = nullptr;
};

std::vector<CDiscrAt> SubvalDiscriminators(CZuDataTypeRegistry& reg)
{
    std::vector<CDiscrAt> all;
    for (int32_t i = 0; i < reg.GetPCOCount(); ++i)
        for (CZuTypeDiscr* d : reg.GetPCO(i)->GetTypeDiscrs())
            if (auto* s = dynamic_cast<CZuTypeDiscrBySubval*>(d)) all.push_back({reg.GetPCO(i), s});
    return all;
}

CZuBitString Bits(const std::vector<uint8_t>& octets)
{
    return CZuBitString(octets.data(), static_cast<int>(octets.size()));
}

std::vector<uint8_t> Octets(const CZuBitString& bits)
{
    const UINT n = bits.GetLengthInBytes();
    return std::vector<uint8_t>(bits.GetData(), bits.GetData() + n);
}

// The PDUs decoded at each PCO of a frame, encoded again (the octets they were decoded from); the
// test also joins each with the next, as a stream's SDU gives a discriminator more than one PDU.
void CollectPDUs(const CZuPDUNode* v, const CZuTree<CZuPCO*>* p,
                 std::map<const CZuPCO*, std::vector<CZuBitString>>& out)
{
    if (v->GetValue() && p->GetValue()) {
        CZuBitString bits;
        try {
            ZuEncodeValue(v->GetValue(), bits, 0);
            out[p->GetValue()].push_back(bits);
        } catch (const CException&) {
        }
    }
    for (int64_t i = 0; i < v->GetChildCount(); ++i)
        CollectPDUs(v->GetChild(i), p->GetChild(i), out);
}

class DiscriminatorKeyRead : public TempFolderTest
{
};

TEST_F(DiscriminatorKeyRead, KeyBitsGiveWhatTheFullDecodeGives)
{
    const std::string pcap = m_dir + "/frames.pcap";
    const std::string keys = m_dir + "/frames.keys";
    std::string out;
    if (!MakeDecodeCapture(pcap, keys, 300, out)) GTEST_SKIP() << "the capture could not be made: " << out;
    ASSERT_TRUE(ZuBenchUpperSet().tls);
    CBenchUpperSet& set = ZuBenchUpperSet();
    ZuSetCurrentRegistry(&set.reg);

    // The PDUs of real frames, per PCO.
    std::map<const CZuPCO*, std::vector<CZuBitString>> pdus;
    std::vector<std::vector<uint8_t>> frames;
    CString error;
    ASSERT_TRUE(ReadPcapFrames(pcap, frames, error)) << error.GetString();
    CMsgParser parser{&set.ip};
    parser.Reset(ZuBenchTraceDescription(keys));
    parser.SetSequentialPass(true);
    for (size_t k = 0; k < frames.size(); ++k) {
        MsgPtr msg(MakeFrameMsg(frames[k], kLinkEthernet, static_cast<int32_t>(k)));
        CZuProvider::CDecodedMessage record;
        CMsgDecodeOutput o;
        o.pRecord = &record;
        parser.DecodeMsg(*msg, zu_decode_request::everything, 0, &o);
        CollectPDUs(&record.values, &record.pcos, pdus);
    }

    std::mt19937 random(55);
    std::set<std::string> keyRead;
    size_t compared = 0;
    for (const CDiscrAt& at : SubvalDiscriminators(set.reg)) {
        SCOPED_TRACE(at.pco->GetIdText());
        int32_t offset = -1, width = -1;
        if (at.discr->HasKeyBitsRead(&offset, &width))
            keyRead.insert(std::string(at.pco->GetIdText()) + " " + std::to_string(offset) + "+" +
                           std::to_string(width));
        // Inputs: the real PDUs (at most 80 per PCO), the registered types' default encodings,
        // every cut of each, garbled copies, random bytes of every length up to 40 octets.
        std::vector<std::vector<uint8_t>> inputs;
        auto& real = pdus[at.pco];
        for (size_t i = 0; i < real.size() && i < 80; ++i) {
            std::vector<uint8_t> o = Octets(real[i]);
            if (i + 1 < real.size()) {
                const std::vector<uint8_t> next = Octets(real[i + 1]);
                std::vector<uint8_t> joined = o;
                joined.insert(joined.end(), next.begin(), next.end());
                inputs.push_back(joined);
            }
            inputs.push_back(std::move(o));
        }
        for (int32_t t = 0; t < at.pco->GetRegisteredTypeCount(); ++t) {
            try {
                std::unique_ptr<CZuDV> v = ZuNewDV(at.pco->GetRegisteredType(t)->GetType(), ZU_DV_MBR_DEFAULTS);
                CZuBitString bits;
                ZuEncodeValue(v.get(), bits, 0);
                inputs.push_back(Octets(bits));
            } catch (const CException&) {
            }
        }
        const size_t whole = inputs.size();
        for (size_t i = 0; i < whole; ++i) {
            const std::vector<uint8_t> o = inputs[i];
            for (size_t cut = 0; cut < o.size() && cut < 16; ++cut)
                inputs.emplace_back(o.begin(), o.begin() + static_cast<std::ptrdiff_t>(cut));
            for (int g = 0; g < 3 && !o.empty(); ++g) {
                std::vector<uint8_t> garbled = o;
                garbled[random() % garbled.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
                garbled[random() % garbled.size()] = static_cast<uint8_t>(random());
                inputs.push_back(std::move(garbled));
            }
        }
        for (size_t len = 0; len <= 40; ++len)
            for (int r = 0; r < 8; ++r) {
                std::vector<uint8_t> o(len);
                for (uint8_t& b : o)
                    b = static_cast<uint8_t>(random());
                inputs.push_back(std::move(o));
            }
        for (const std::vector<uint8_t>& o : inputs) {
            const CZuBitString bits = Bits(o);
            ASSERT_EQ(ZuDiscrAnswer(at.discr, bits, true), ZuDiscrAnswer(at.discr, bits, false))
                << "octets " << bits.FormatOctets(false, 64).GetString();
            // A view into a longer string, as the stack gives it.
            CZuBitString longer = Bits(std::vector<uint8_t>(3, 0xA5));
            longer.Append(bits, 0);
            CZuBitString view;
            view.SetView(&longer, 24);
            view.SetBitLength(bits.GetLengthInBits());
            ASSERT_EQ(ZuDiscrAnswer(at.discr, bits, true), ZuDiscrAnswer(at.discr, view, false));
            ++compared;
        }
    }
    ZuSetCurrentRegistry(nullptr);
    std::string list;
    for (const std::string& k : keyRead)
        list += k + "; ";
    RecordProperty("key_read", list);
    std::printf("key read by its bits: %s\ncompared %zu inputs\n", list.c_str(), compared);
    // The DNS family's and EAP's discriminators read their keys by their bits (TLS's owner types
    // decode in their own way and are decoded in full; NTP's discriminator answers from the first
    // octet by its own table, compared above like the others).
    for (const char* k : {"DNS 16+1", "mDNS 16+1", "LLMNR 16+1", "EAP 0+8", "EAPoL 8+8"})
        EXPECT_TRUE(keyRead.count(k)) << k << " in " << list;
    EXPECT_GT(pdus.size(), 3u);
}

} // namespace
