// Stream-cipher record decryption: the cipher is started afresh for every record, so each record
// is decrypted after the direction's earlier ciphertext (the write history) has been run through
// it. A small keystream cipher, whose state advances by one step per octet, shows that both
// directions keep their own history, that the history keeps what was sent and decrypted, and
// that a read-only (per-PCO) re-decoding of the last record replays the history before it and
// changes nothing.
#include "TLSTestTypes.h"

#include <gtest/gtest.h>

using namespace ftest;

namespace {

constexpr WORD kStreamSuite = 0x0005; // a stream suite (RC4-SHA's code)
constexpr size_t kMacLen = 2;

// Keystream of one direction: a linear congruential state seeded by the master key and the
// writer, one step per octet.
class CKeystream
{
public:
    CKeystream(const CZuOctetString& master, bool byClient)
    {
        m_state = byClient ? 0xC11E47u : 0x5E4E4u;
        for (UINT i = 0; i < master.GetLengthInBytes(); ++i)
            m_state = m_state * 31u + master.GetData()[i];
    }
    BYTE Next()
    {
        m_state = m_state * 1103515245u + 12345u;
        return static_cast<BYTE>(m_state >> 23);
    }

private:
    uint32_t m_state;
};

// Two-octet "MAC": the sum and the xor of the fragment octets.
Bytes WithMac(const Bytes& plain)
{
    BYTE sum = 0, x = 0;
    for (BYTE b : plain) {
        sum = static_cast<BYTE>(sum + b);
        x ^= b;
    }
    Bytes out = plain;
    out.push_back(sum);
    out.push_back(x);
    return out;
}

class CFakeStreamCipher : public CSSLCipher
{
public:
    const CTLSCipherSuite* FindCipherSuite(WORD code) const override
    {
        static const CTLSCipherSuite s_suite{kStreamSuite, ZU_GCRY_MODE_STREAM, 0, 0, 0, 'B'};
        return code == kStreamSuite ? &s_suite : nullptr;
    }
    BOOL TLS13_Prepare_Chiphers(CTLS13CipherState&, BOOL) const override { return FALSE; }
    BOOL TLS13_Decrypt_Payload(CTLS13CipherState&, const BYTE*, uint64_t, const BYTE*, size_t, BYTE*, size_t,
                               const BYTE*, BOOL*) const override
    {
        return FALSE;
    }
    BOOL TLS13_Encrypt_Payload(CTLS13CipherState&, const BYTE*, uint64_t, const BYTE*, size_t, BYTE*, size_t,
                               BYTE*) const override
    {
        return FALSE;
    }
    BOOL DecryptTLSData(CTLSKeyMaterial& keys, BOOL byClient, int32_t versionIdx, const BYTE* data, size_t len,
                        const BYTE*, size_t, const BYTE*, size_t ivLen, const BYTE* history, size_t historyLen,
                        BYTE* out, size_t* outLen, BYTE* cipherCopy, size_t* cipherCopyLen, BYTE* clearCopy,
                        size_t* clearCopyLen, BOOL* /*authFailed*/) const override
    {
        ++m_calls;
        m_lastHistoryLen = historyLen;
        if (versionIdx < 0 || versionIdx > 2 || ivLen != 0 || len < kMacLen) return FALSE;
        CKeystream ks(keys.masterKey, byClient != 0);
        for (size_t i = 0; i < historyLen; ++i) {
            (void)history[i];
            ks.Next();
        }
        Bytes clear(len);
        for (size_t i = 0; i < len; ++i)
            clear[i] = static_cast<BYTE>(data[i] ^ ks.Next());
        const Bytes plain(clear.begin(), clear.end() - kMacLen);
        if (WithMac(plain) != clear) return FALSE; // a wrong keystream position shows here
        std::copy(plain.begin(), plain.end(), out);
        *outLen = plain.size();
        if (cipherCopy) {
            std::copy(data, data + len, cipherCopy);
            *cipherCopyLen = len;
        }
        if (clearCopy) {
            std::copy(clear.begin(), clear.end(), clearCopy);
            *clearCopyLen = len;
        }
        return TRUE;
    }
    BOOL DeriveQUICInitialSecret(BOOL, int32_t, const BYTE*, size_t, BYTE[32]) const override { return FALSE; }
    BOOL MakeHeaderProtectionMask(CTLS13CipherState&, const BYTE[16], BYTE[5], int32_t) const override { return FALSE; }

    mutable int m_calls = 0;
    mutable size_t m_lastHistoryLen = 0;
};

const Bytes kMaster(48, 0x5A);

struct CStreamConn : CTLSTestTypes
{
    CFakeStreamCipher stream;
    size_t sent[2] = {0, 0}; // octets written so far by server (0) and client (1)
    CStreamConn()
    {
        ZuSetSSLCiphers(&stream, &stream);
        CZuDV* c = Conn();
        SetInt(c, "Version", 0x0303);
        SetInt(c, "Cipher Suite", kStreamSuite);
        SetBytes(c, "Client Random", Bytes(32, 1));
        SetBytes(c, "Server Random", Bytes(32, 2));
        SetBytes(c, "Master Key", kMaster);
    }
    // The next protected application-data record of a writer.
    Bytes Seal(bool byClient, const std::string& text)
    {
        CKeystream ks(CZuOctetString(kMaster.data(), static_cast<int>(kMaster.size())), byClient);
        size_t& offset = sent[byClient ? 1 : 0];
        for (size_t i = 0; i < offset; ++i)
            ks.Next();
        Bytes frag = WithMac(B(text));
        for (BYTE& b : frag)
            b ^= ks.Next();
        offset += frag.size();
        return Record(23, 0x0303, frag);
    }
    CZuDVArray* History(bool byClient) const
    {
        return dynamic_cast<CZuDVArray*>(
            St(Conn())->GetSubValByName(byClient ? "Client Write History" : "Server Write History"));
    }
};

TEST(TLSStreamHistory, EachDirectionReplaysItsOwnHistory)
{
    CStreamConn t;
    std::unique_ptr<CZuDV> v;
    ASSERT_TRUE(t.DecodeRecord(CTLSTestTypes::Record(20, 0x0303, {1}), 1, v).empty());
    ASSERT_TRUE(t.DecodeRecord(CTLSTestTypes::Record(20, 0x0303, {1}), 0, v).empty());
    // Client and server records interleaved, of different lengths.
    const std::vector<std::pair<bool, std::string>> sequence = {{true, "GET / HTTP/1.1\r\n\r\n"},
                                                                {false, "HTTP/1.1 200 OK\r\n"},
                                                                {true, "x"},
                                                                {false, "Content-Length: 5\r\n\r\nhello"},
                                                                {true, "second request line"}};
    size_t clientHistory = 0;
    for (const auto& [byClient, text] : sequence) {
        const Bytes rec = t.Seal(byClient, text);
        ASSERT_TRUE(t.DecodeRecord(rec, byClient, v).empty()) << text;
        EXPECT_EQ(OctetsOf(v.get(), "Data (clear)"), B(text));
        if (byClient) {
            EXPECT_EQ(t.stream.m_lastHistoryLen, clientHistory);
            clientHistory += text.size() + kMacLen;
        }
    }
    EXPECT_EQ(GetInt(t.Conn(), "Client Write Sequence Number"), 2);
    EXPECT_EQ(GetInt(t.Conn(), "Server Write Sequence Number"), 1);
    // The history keeps each record's ciphertext and its decrypted octets (MAC included).
    CZuDVArray* h = t.History(true);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->GetSize(), 3);
    EXPECT_EQ(OctetsOf(h->GetElement(1), "Decrypted"), WithMac(B("x")));
    EXPECT_EQ(OctetsOf(h->GetElement(1), "Encrypted").size(), 1 + kMacLen);
    ASSERT_EQ(t.History(false)->GetSize(), 2);
}

TEST(TLSStreamHistory, ReadOnlyRedecodingOfTheLastRecordReplaysTheHistoryBeforeIt)
{
    CStreamConn t;
    std::unique_ptr<CZuDV> v;
    t.DecodeRecord(CTLSTestTypes::Record(20, 0x0303, {1}), 1, v);
    const Bytes r0 = t.Seal(true, "first"), r1 = t.Seal(true, "second"), r2 = t.Seal(true, "third");
    for (const Bytes* r : {&r0, &r1, &r2})
        ASSERT_TRUE(t.DecodeRecord(*r, 1, v).empty());
    ASSERT_EQ(t.History(true)->GetSize(), 3);

    // Per-PCO: the last record again, decrypted after the two records before it.
    ASSERT_TRUE(t.DecodeRecord(r2, 1, v, 1).empty());
    EXPECT_EQ(OctetsOf(v.get(), "Data (clear)"), B("third"));
    EXPECT_EQ(t.stream.m_lastHistoryLen, r0.size() - 5 + r1.size() - 5);
    EXPECT_EQ(t.History(true)->GetSize(), 3);
    EXPECT_EQ(GetInt(t.Conn(), "Client Write Sequence Number"), 2);

    // A record out of its place in the stream cannot be decrypted: it fails and the history
    // stays as it was.
    CZuExceptions errors;
    EXPECT_EQ(t.DecodeRecord(r1, 1, v, 0, &errors), std::vector<int32_t>{62023});
    EXPECT_EQ(St(v.get())->GetSubValByName("Data (clear)"), nullptr);
    EXPECT_EQ(t.History(true)->GetSize(), 3);
    // The stream goes on with the record that really follows.
    ASSERT_TRUE(t.DecodeRecord(t.Seal(true, "fourth"), 1, v).empty());
    EXPECT_EQ(OctetsOf(v.get(), "Data (clear)"), B("fourth"));
    EXPECT_EQ(t.History(true)->GetSize(), 4);
}

} // namespace
