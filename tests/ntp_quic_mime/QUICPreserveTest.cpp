// Under "Preserve" (0x2000) a QUIC packet re-encodes byte for byte: variable-length integers that
// hold a size ("Token Length", "ACK Range Count", a frame's "Length") keep the length they were
// received with, like every other varint. Checked on every packet of the QUIC seed corpus and on
// frames whose sizes are written longer than needed.
#include "QUICTestFixture.h"
#include "tests/stack/support/TreeDump.h"

#include <dirent.h>
#include <fstream>
#include <iterator>

using namespace qtest;

namespace {

constexpr DWORD kPreserve = CQuicVariableLengthInteger::kKeepDecodedLength;

std::string CorpusDir()
{
    const std::string here = __FILE__;
    const std::string tests = here.substr(0, here.rfind('/'));
    return tests.substr(0, tests.rfind('/')) + "/../fuzz/corpus/QUICPackets";
}

std::vector<std::pair<std::string, Bytes>> Corpus()
{
    std::vector<std::pair<std::string, Bytes>> files;
    DIR* dir = opendir(CorpusDir().c_str());
    if (!dir) return files;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(CorpusDir() + "/" + e->d_name, std::ios::binary);
        files.emplace_back(e->d_name, Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    closedir(dir);
    std::sort(files.begin(), files.end());
    return files;
}

class QUICPreserve : public ::testing::Test
{
protected:
    // Decodes the PDUs of the PCO one after another with "Preserve" and encodes each again with
    // it; answers the number of PDUs, each of which must give back its octets.
    int Roundtrip(const CZuPCO* pco, const Bytes& data, const std::string& what, bool protectedPackets = false,
                  BOOL byClient = TRUE)
    {
        QUICConnection::s_byClient = byClient;
        int count = 0;
        size_t at = 0;
        while (at < data.size() && count < 64) {
            const Bytes rest(data.begin() + static_cast<std::ptrdiff_t>(at), data.end());
            const CZuDTD* type = pco->ChooseTypeOfData(Bits(rest));
            if (!type) break;
            std::unique_ptr<CZuDV> v(type->CreateDV(0, nullptr, -1));
            CZuExceptions errors;
            int32_t pos = 0;
            {
                CZuCurrentEncocoScope scope(c.ctx.get(), 0);
                v->Decode(Bits(rest), pos, &errors, kPreserve);
            }
            EXPECT_EQ(errors.GetSize(), 0) << what << " PDU " << count << ": " << QUICDefs::NameOf(pco, type);
            if (errors.GetSize() != 0 || pos <= 0 || pos % 8) break;
            Bytes again;
            if (protectedPackets) {
                EXPECT_EQ(c.EncodePacket(v.get(), byClient, again, kPreserve), 0) << what;
            } else {
                again = QUICDefs::Encode(v.get(), kPreserve);
            }
            const size_t len = static_cast<size_t>(pos / 8);
            EXPECT_EQ(Hex(again), Hex(Bytes(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(len))))
                << what << " PDU " << count << ": " << QUICDefs::NameOf(pco, type);
            ++count;
            at += len;
        }
        return count;
    }

    // The dumps of the PDUs of the PCO decoded one after another (the decoding's errors too).
    std::string DumpAll(const CZuPCO* pco, const Bytes& data)
    {
        std::string out;
        size_t at = 0;
        for (int count = 0; at < data.size() && count < 64; ++count) {
            const Bytes rest(data.begin() + static_cast<std::ptrdiff_t>(at), data.end());
            const CZuDTD* type = pco->ChooseTypeOfData(Bits(rest));
            if (!type) break;
            std::unique_ptr<CZuDV> v(type->CreateDV(0, nullptr, -1));
            CZuExceptions errors;
            int32_t pos = 0;
            {
                CZuCurrentEncocoScope scope(c.ctx.get(), 0);
                v->Decode(Bits(rest), pos, &errors, kPreserve);
            }
            out += "errors " + std::to_string(errors.GetSize()) + " at " + std::to_string(pos) + "\n";
            stacktest::DumpValue(v.get(), out, 0);
            if (errors.GetSize() != 0 || pos <= 0 || pos % 8) break;
            at += static_cast<size_t>(pos / 8);
        }
        return out;
    }

    QUICDefs d;
    QUICConnection c;
};

TEST_F(QUICPreserve, EveryPacketOfTheCorpusReencodesByteForByte)
{
    const auto files = Corpus();
    ASSERT_FALSE(files.empty()) << CorpusDir();
    int packets = 0;
    for (const auto& [name, bytes] : files) {
        if (bytes.empty()) continue;
        const Bytes data(bytes.begin() + 1, bytes.end());
        switch (bytes[0] % 5) {
        case 0: {
            // The Initial secrets of RFC 9001 Appendix A, whose packets the corpus holds; the
            // writer by the file's name.
            c.SetInitialSecrets(Unhex("8394c8f03e515708"));
            packets += Roundtrip(d.quic.m_QUIC, data, name, true, name.find("server") == std::string::npos);
            break;
        }
        case 1: packets += Roundtrip(d.quic.m_QUICFrame, data, name); break;
        case 2: packets += Roundtrip(d.quic.m_GoogleQUIC, data, name); break;
        case 3: packets += Roundtrip(d.quic.m_GoogleQUICStream, data, name); break;
        default: break; // the CRYPTO cutter reads no PDUs
        }
    }
    EXPECT_GE(packets, 8);
}

// The frames and Google QUIC packets of the corpus decode to equal values with the per-thread
// block lists on and off.
TEST_F(QUICPreserve, CorpusDecodesTheSameWithTheBlockListsOnAndOff)
{
    int compared = 0;
    for (const auto& [name, bytes] : Corpus()) {
        if (bytes.empty() || bytes[0] % 5 == 0 || bytes[0] % 5 == 4) continue;
        const CZuPCO* pcos[] = {d.quic.m_QUICFrame, d.quic.m_GoogleQUIC, d.quic.m_GoogleQUICStream};
        const CZuPCO* pco = pcos[bytes[0] % 5 - 1];
        const Bytes data(bytes.begin() + 1, bytes.end());
        const std::string pooled = DumpAll(pco, data);
        std::string heap;
        {
            const stacktest::CHeapBlocks off;
            heap = DumpAll(pco, data);
        }
        EXPECT_EQ(pooled, heap) << name;
        ++compared;
    }
    EXPECT_GE(compared, 3);
}

TEST_F(QUICPreserve, SizesWrittenLongerThanNeededKeepTheirLength)
{
    // NEW_TOKEN with "Token Length" 3 in two octets.
    EXPECT_EQ(Roundtrip(d.quic.m_QUICFrame, Unhex("074003aabbcc"), "NEW_TOKEN"), 1);
    // CRYPTO with "Offset" 0 and "Length" 2 in four octets.
    EXPECT_EQ(Roundtrip(d.quic.m_QUICFrame, Unhex("060080000002aabb"), "CRYPTO"), 1);
    // ACK of 5 with "ACK Range Count" 1 in two octets and one range.
    EXPECT_EQ(Roundtrip(d.quic.m_QUICFrame, Unhex("0205004001000000"), "ACK"), 1);
    // STREAM with "Length" 1 in eight octets.
    EXPECT_EQ(Roundtrip(d.quic.m_QUICFrame, Unhex("0a04c00000000000000161"), "STREAM"), 1);
    // Without "Preserve" the shortest forms are written.
    std::unique_ptr<CZuDV> v;
    ASSERT_TRUE(QUICDefs::Decode(QUICDefs::TypeAt(d.quic.m_QUICFrame, "NEW_TOKEN"), Unhex("074003aabbcc"), v).empty());
    EXPECT_EQ(Hex(QUICDefs::Encode(v.get())), "0703aabbcc");
}

} // namespace
