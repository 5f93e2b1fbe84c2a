// A real h2c capture (tests/http/data/stack_capture.py: nghttp and h2load against nghttpd, the
// later header blocks of each connection mostly indexed fields of the dynamic table) decoded
// frame by frame through the stack with the indexed header fields held compactly and with them
// made as they decode gives the same message value for value. Three decoders, each with its own
// context, decode every frame: compact fields off with rows, on with rows (the rows reach the
// fields while the frame decodes), and on without rows, whose fields nothing reached while the
// frame decoded: each of its values is first reached by one reader in turn (a copy, the
// comparison with the first decoder's value, the hash, the dump), then the whole message is
// dumped. Dumps give kind, type, encoding position, text and members of every value, each PDU's
// PCO and error; the rows, the errors, the protocol chain and the header lists must agree too.
#include "fieldtypes/http2/HPACKIndexedField.h"
#include "tests/http/StackCaptureDecoder.h"
#include "tests/stack/support/TreeDump.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/SettingSwitch.h"
#include "tests/support/TempFolder.h"

#include "datatypes/values/Equality.h"

#include <gtest/gtest.h>

using namespace stackcap;

namespace {

// The header IEs of a value still held compactly, counted without reaching into them.
int32_t CountCompact(const CZuDV* v)
{
    if (v->IsStructuredKind() && static_cast<const CZuDVStructured*>(v)->HasDeferredMbrs()) return 1;
    if (!v->GetDTD()->AsMembered() && !v->GetDTD()->AsArray()) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < v->GetSubValCount(); ++i)
        if (const CZuDV* s = v->GetSubValAt(i)) n += CountCompact(s);
    return n;
}

template <class F> void ForEachPDU(CZuPDUNode* node, F&& f)
{
    if (node->GetValue()) f(node->GetValue());
    for (int64_t i = 0; i < node->GetChildCount(); ++i)
        ForEachPDU(node->GetChild(i), f);
}

std::string RowsText(const CViewList& rows)
{
    std::string out;
    for (const view_data& r : rows) {
        out += std::to_string(r.kind) + " " + std::to_string(r.level) + " [" + std::to_string(r.nFirstBit) + ".." +
               std::to_string(r.nLastBit) + "] " + r.text.GetString() + " | " + r.strBitPattern.GetString();
        if (r.pTexts)
            for (const CString& t : r.pTexts->texts)
                out += std::string(" | ") + t.GetString();
        out += "\n";
    }
    return out;
}

std::string MessageDump(CZuProvider::CDecodedMessage& rec)
{
    std::string out;
    stacktest::DumpNode(&rec.values, &rec.pcos, &rec.errors, &rec.texts, out, stacktest::CTypeNames());
    return out;
}

// Turns the compact indexed fields on or off for the decoding of a frame.
using CCompactSwitch = CSettingSwitch<fieldtypes::ZuAreHPACKCompactFieldsOn, fieldtypes::ZuSetHPACKCompactFields>;

class HPACKCompactCapture : public TempFolderTest, public testing::WithParamInterface<bool>
{
};

TEST_P(HPACKCompactCapture, H2cFramesDecodeAlikeWithAndWithoutCompactFields)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    std::string output;
    const int rc =
        ZuTestRunTool("/usr/bin/python3", {httpseg::DataScript("stack_capture.py"), "h2c", m_dir}, "", output);
    if (rc == 77) GTEST_SKIP() << "nghttpd, nghttp, h2load, tshark or the loopback capture is not available here";
    ASSERT_EQ(rc, 0) << output;
    uint32_t link = 0;
    const std::vector<iptest::Bytes> frames = iptest::ReadPcapRecords(m_dir + "/h2c.pcap", link);
    ASSERT_FALSE(frames.empty());
    httptest::CHTTPProviderSet defs;
    CDecoder off("", GetParam()), on("", GetParam()), late("", GetParam());
    late.makeRows = false;
    // What the first decoder made of the frame: its dump, rows and a copy of each PDU value.
    std::string offDump, offRows;
    std::vector<std::string> offPDUs;
    std::vector<std::unique_ptr<CZuDV>> offCopies;
    off.inspect = [&](CZuProvider::CDecodedMessage& rec, const CViewList* rows) {
        offPDUs.clear();
        offCopies.clear();
        ForEachPDU(&rec.values, [&](CZuDV* v) {
            offPDUs.emplace_back();
            stacktest::DumpValue(v, offPDUs.back(), 0);
            offCopies.push_back(v->Clone(0, ZU_COPY_EXACT));
        });
        offDump = MessageDump(rec);
        offRows = RowsText(*rows);
    };
    on.inspect = [&](CZuProvider::CDecodedMessage& rec, const CViewList* rows) {
        EXPECT_EQ(RowsText(*rows), offRows);
        EXPECT_EQ(MessageDump(rec), offDump);
    };
    int64_t held = 0;
    uint64_t taken = 0;
    size_t frame = 0;
    late.inspect = [&](CZuProvider::CDecodedMessage& rec, const CViewList*) {
        std::vector<CZuDV*> values;
        ForEachPDU(&rec.values, [&](CZuDV* v) {
            held += CountCompact(v);
            values.push_back(v);
        });
        ASSERT_EQ(values.size(), offCopies.size());
        // Each PDU value reached first by another reader, the readers taking the PDUs in turn.
        for (size_t i = 0; i < values.size(); ++i) {
            switch ((frame + i) % 4) {
            case 0: {
                std::string copy;
                stacktest::DumpValue(values[i]->Clone(0, ZU_COPY_EXACT).get(), copy, 0);
                EXPECT_EQ(copy, offPDUs[i]) << "PDU " << i;
                break;
            }
            case 1: EXPECT_TRUE(ZuIsEqual(values[i], offCopies[i].get(), 0)) << "PDU " << i; break;
            case 2: EXPECT_EQ(values[i]->GetHash(), offCopies[i]->GetHash()) << "PDU " << i; break;
            default: break;
            }
        }
        EXPECT_EQ(MessageDump(rec), offDump);
    };
    for (; frame < frames.size(); ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame + 1));
        CDecoded a, b, c;
        {
            const CCompactSwitch s(false);
            a = off.Decode(frames[frame]);
        }
        const uint64_t before = fieldtypes::ZuHPACKCompactFieldsTaken();
        {
            const CCompactSwitch s(true);
            b = on.Decode(frames[frame]);
            c = late.Decode(frames[frame]);
        }
        taken += fieldtypes::ZuHPACKCompactFieldsTaken() - before;
        EXPECT_EQ(b.errors, a.errors);
        for (const CDecoded* d : {&b, &c}) {
            EXPECT_EQ(d->chain, a.chain);
            EXPECT_EQ(d->h2Headers, a.h2Headers);
            EXPECT_EQ(d->dynamicReferences, a.dynamicReferences);
        }
        if (HasFailure()) break;
    }
    std::printf("%zu frames, %llu header fields held compactly, %lld of them first reached after their decoding\n",
                frames.size(), static_cast<unsigned long long>(taken), static_cast<long long>(held));
    // Most fields of the later blocks are indexed: both decoders with compact fields held them so,
    // and those of the decoder without rows stayed so until the readers reached them.
    EXPECT_GT(taken, 200u);
    EXPECT_GT(held, 100);
}

INSTANTIATE_TEST_SUITE_P(PerPCOMap, HPACKCompactCapture, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Map" : "Live"; });

} // namespace
