// EAP-TLS authentications (real TLS handshakes between two OpenSSL ends in EAP-TLS messages over
// EAPOL, tests/ip/data/eap_tls_capture.py: TLS 1.0 to 1.2, AEAD and CBC suites, a client
// certificate, a resumed session, several fragment sizes) decoded frame by frame at the Ethernet
// root as capture decoding runs it (one reassembly cache and one receive context), against
// tshark: every TLS record with its writer, content type, version and length, and the handshake
// messages read from each. A handshake record that its writer protected (the Finished after its
// Change Cipher Spec, whose keys are unknown here) is never read as a clear message: tshark's
// "Encrypted Handshake Message".
#include "tests/ip/TLSCaptureSupport.h"
#include "tests/support/ExternalTool.h"
#include "tests/support/TempFolder.h"
#include "transport/tls/TLSRecordBodies.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace iptest;

namespace {

struct CSharkRecord
{
    CTLSRecordView view;
    CTLSRecordClear clear;
    bool encrypted = false;
};

// Per capture: tshark's records in order.
std::map<std::string, std::vector<CSharkRecord>> ReadTshark(const std::string& out)
{
    std::map<std::string, std::vector<CSharkRecord>> captures;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string tag, name, writer, held;
        CSharkRecord r;
        if (!(in >> tag >> name >> r.view.frame >> writer >> r.view.outer >> r.view.version >> r.view.length >> held) ||
            tag != "REC")
            continue;
        r.view.dir = writer[0];
        r.encrypted = held == "encrypted";
        if (r.view.outer == 22 && !r.encrypted) {
            std::istringstream types(held);
            for (std::string t; std::getline(types, t, ',');)
                r.clear.handshakes.push_back(std::stoi(t));
        }
        captures[name].push_back(r);
    }
    return captures;
}

class EAPTLSCapture : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ZU_REQUIRE_TOOL("tshark");
        // The record and handshake bodies the program runs with (connection bookkeeping).
        if (!ZuInstallTLSHooks()) GTEST_SKIP() << "libgcrypt cannot be used";
        const int rc = ZuTestRunTool("/usr/bin/python3", {DataDir() + "/eap_tls_capture.py", m_dir}, "", m_out);
        if (rc == 77) GTEST_SKIP() << "tshark, openssl or python3-scapy is missing";
        ASSERT_EQ(rc, 0) << m_out;
    }
    std::string m_out;
};

TEST_F(EAPTLSCapture, RecordsAndHandshakeMessagesAsTsharkReadsThem)
{
    const auto captures = ReadTshark(m_out);
    for (const char* name : {"gcm", "cbc_mutual", "tls10_resumed", "tls11_small"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(captures.count(name));
        const std::vector<CSharkRecord>& tshark = captures.at(name);
        uint32_t linkType = 0;
        const std::vector<Bytes> frames = ReadPcapRecords(P(std::string("eap_tls_") + name + ".pcap"), linkType);
        ASSERT_EQ(linkType, 1u);
        CFamily f;
        CTLSCaptureDecoder d(f, f.ip.m_pEthernet);
        d.TLSGroup(); // as the capture import makes it: the connections are kept, no key is known
        for (const Bytes& frame : frames)
            d.Decode(frame);
        ASSERT_EQ(d.records.size(), tshark.size());
        size_t encrypted = 0;
        for (size_t i = 0; i < tshark.size(); ++i) {
            SCOPED_TRACE("record " + std::to_string(i));
            EXPECT_EQ(d.records[i], tshark[i].view);
            EXPECT_EQ(d.recordClear[i], tshark[i].clear);
            encrypted += tshark[i].encrypted;
        }
        // The Finished messages of every handshake, the supplicant's and the authenticator's:
        // protected, with the error row of a record whose keys are unknown, and no other error.
        EXPECT_GE(encrypted, 2u);
        EXPECT_EQ(d.errors.size(), encrypted) << ::testing::PrintToString(d.errors);
        for (const std::string& e : d.errors)
            EXPECT_NE(e.find("decryption failed, no key known for this connection"), std::string::npos) << e;

        // Decoded without any decoding state (no receive context): the same records, and the
        // protected ones still never read as clear handshake messages.
        CFamily bare;
        CStackDecoder stateless(bare);
        std::vector<CTLSRecordClear> held;
        for (const Bytes& frame : frames) {
            const CDecodedFrame& fd = stateless.Decode(bare.ip.m_pEthernet, frame);
            for (const CPdu& p : fd.pdus) {
                if (p.pco.rfind("TLS 1.", 0) == 0) held.emplace_back();
                if (p.pco == "TLS Handshake" && !held.empty())
                    held.back().handshakes.push_back(static_cast<int>(Num(p.val, "Handshake Type")));
            }
        }
        ASSERT_EQ(held.size(), tshark.size());
        for (size_t i = 0; i < tshark.size(); ++i)
            EXPECT_EQ(held[i], tshark[i].clear) << "record " << i << " without decoding state";
    }
}

} // namespace
