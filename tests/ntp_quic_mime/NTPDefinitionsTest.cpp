// The NTP PCO built on a test registry: its types, the choice by "Mode", and the decoding of
// client, server, control and private messages, with a client packet that Python packs.
#include "protocols/ntp_quic_mime/NTPProvider.h"
#include "tests/support/ExternalTool.h"

#include "datatypes/paths/ValRef.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Bytes = std::vector<uint8_t>;

class NTPDefs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ntp.BuildDefinitions();
        reg.Finish();
    }

    // Chooses the type at the PCO and decodes the whole message.
    std::unique_ptr<CZuDV> Decode(const Bytes& msg, std::string* typeName = nullptr)
    {
        const CZuBitString bits(msg.data(), static_cast<int>(msg.size()));
        const CZuDTD* type = ntp.m_pNTP->ChooseTypeOfData(bits);
        EXPECT_NE(type, nullptr);
        if (!type) return nullptr;
        if (typeName) *typeName = NameOf(type);
        std::unique_ptr<CZuDV> value(type->CreateDV(3, nullptr, -1));
        int32_t pos = 0;
        type->DecodeValSpecific(value.get(), bits, pos, 0);
        EXPECT_EQ(pos, static_cast<int32_t>(msg.size() * 8));
        return value;
    }

    std::string NameOf(const CZuDTD* type)
    {
        for (int32_t i = 0; i < 3; ++i)
            if (Type(i) == type) return kNames[i];
        return "?";
    }
    const CZuDTD* Type(int32_t i) const { return ntp.m_pNTP->GetRegisteredType(i)->GetType(); }

    static constexpr const char* kNames[3] = {"NTP Regular Message", "NTP Private Message", "NTP Control Message"};
    CZuDataTypeRegistry reg{1};
    CPr_IPFamily ip{reg};
    CPr_NTP ntp{ip};
};

CZuDV* At(const CZuDV* v, const char* path)
{
    CZuValPath steps;
    if (!v || !ZuSplitValPathText(path, steps)) return nullptr;
    return CZuDVRef(v, 1).FindByPathReadOnly(steps);
}

int64_t Num(const CZuDV* v, const char* path)
{
    CZuDV* found = At(v, path);
    return found ? CZuDVRef(found, 1).GetVal64() : -1;
}

bool Has(const CZuDV* v, const char* path)
{
    return At(v, path) != nullptr;
}

int32_t Size(const CZuDV* v, const char* path)
{
    auto* sized = dynamic_cast<const CZuDVSized*>(At(v, path));
    return sized ? sized->GetSize() : -1;
}

// A 48-octet header: LI 0, the version and mode, stratum, then zeros and the transmit time.
Bytes Header(int version, int mode, int stratum)
{
    Bytes b(48, 0);
    b[0] = static_cast<uint8_t>((version << 3) | mode);
    b[1] = static_cast<uint8_t>(stratum);
    b[12] = 'L', b[13] = 'O', b[14] = 'C', b[15] = 'L';
    b[40] = 0xE9, b[41] = 0x1A, b[42] = 0x2B, b[43] = 0x3C;
    return b;
}

Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST_F(NTPDefs, PCOAndTypes)
{
    ASSERT_NE(ntp.m_pNTP, nullptr);
    EXPECT_STREQ(ntp.m_pNTP->GetIdText(), "NTP");
    ASSERT_EQ(ntp.m_pNTP->GetRegisteredTypeCount(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(NameOf(Type(i)), kNames[i]);
}

TEST_F(NTPDefs, ModeChoosesTheType)
{
    const struct
    {
        int mode;
        const char* type;
    } cases[] = {{0, "NTP Regular Message"}, {3, "NTP Regular Message"}, {4, "NTP Regular Message"},
                 {5, "NTP Regular Message"}, {6, "NTP Control Message"}, {7, "NTP Private Message"}};
    for (const auto& c : cases) {
        Bytes msg(48, 0);
        msg[0] = static_cast<uint8_t>((4 << 3) | c.mode);
        const CZuBitString bits(msg.data(), static_cast<int>(msg.size()));
        EXPECT_EQ(NameOf(ntp.m_pNTP->ChooseTypeOfData(bits)), c.type) << c.mode;
    }
}

TEST_F(NTPDefs, ReferenceIdByStratum)
{
    for (int stratum : {0, 1, 2, 16}) {
        auto v = Decode(Header(4, 4, stratum));
        ASSERT_TRUE(v);
        EXPECT_EQ(Has(v.get(), "Reference Clock Identifier"), stratum <= 1) << stratum;
        EXPECT_EQ(Has(v.get(), "Reference Clock Identifier Ip"), stratum >= 2) << stratum;
    }
}

TEST_F(NTPDefs, RegularMessageTail)
{
    const Bytes ext = {0x01, 0x04, 0x00, 0x18, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    const struct
    {
        int version;
        Bytes tail;
        int32_t extensions;
        int32_t digest; // -1: no MAC
    } cases[] = {
        {4, {}, 0, -1},
        {4, Bytes(20, 0xAA), 0, 16},
        {4, Bytes(24, 0xAA), 0, 20},
        {4, Cat(ext, Bytes(20, 0xAA)), 1, 16},
        {3, Bytes(20, 0xAA), 0, 16},
        {3, Bytes(12, 0xAA), 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << ", tail " << c.tail.size());
        const Bytes msg = Cat(Header(c.version, 3, 1), c.tail);
        const CZuBitString bits(msg.data(), static_cast<int>(msg.size()));
        const CZuDTD* type = Type(0);
        std::unique_ptr<CZuDV> v(type->CreateDV(3, nullptr, -1));
        int32_t pos = 0;
        type->DecodeValSpecific(v.get(), bits, pos, 0);
        EXPECT_EQ(Size(v.get(), "Extension Fields"), c.extensions);
        EXPECT_EQ(Has(v.get(), "Key Identifier"), c.digest >= 0);
        EXPECT_EQ(Has(v.get(), "Message Digest"), c.digest >= 0);
        if (c.digest >= 0) {
            EXPECT_EQ(Size(v.get(), "Message Digest"), c.digest);
        }
        if (c.extensions == 1) {
            EXPECT_EQ(Num(v.get(), "Extension Fields[0].Length"), 24);
            EXPECT_EQ(Size(v.get(), "Extension Fields[0].Ext Data"), 20);
            EXPECT_EQ(Num(v.get(), "Extension Fields[0].Field Type"), 1);
        }
    }
}

TEST_F(NTPDefs, ControlStatusWordFollowsTheFields)
{
    // Byte 1: R E M op; bytes 6..7: association.
    const struct
    {
        uint8_t flagsOp;
        uint16_t assoc;
        const char* word;
    } cases[] = {
        {0x80 | 0x40 | 2, 0, "Error Status Word"},
        {0x80 | 1, 0, "System Status Word"},
        {0x80 | 1, 5, "Peer Status Word"},
        {0x80 | 3, 0, "Empty Status Word"},
        {0x01, 5, "Empty Status Word"},
        {0x80 | 4, 0, "Clock Status Word"},
    };
    for (const auto& c : cases) {
        Bytes msg = {
            0x26, c.flagsOp, 0, 1, 0x06, 0x18, static_cast<uint8_t>(c.assoc >> 8), static_cast<uint8_t>(c.assoc),
            0,    0,         0, 0};
        std::string type;
        auto v = Decode(msg, &type);
        ASSERT_TRUE(v);
        EXPECT_EQ(type, "NTP Control Message");
        EXPECT_TRUE(Has(v.get(), (std::string("Status.") + c.word).c_str())) << c.word;
        const CZuDTD* t = Type(2);
        EXPECT_TRUE(dynamic_cast<const CZuDCMultiple*>(t)->Check(v.get(), 0, nullptr)) << c.word;
    }
}

TEST_F(NTPDefs, ControlCountCoversData)
{
    const Bytes msg = {0x26, 0x82, 0, 1, 0x06, 0x18, 0, 0, 0, 0, 0, 5, 'a', '=', '1', ',', 'b', 0, 0, 0};
    auto v = Decode(msg);
    ASSERT_TRUE(v);
    EXPECT_EQ(Num(v.get(), "Count"), 5);
    EXPECT_EQ(Size(v.get(), "Data"), 5);
    EXPECT_FALSE(Has(v.get(), "Authenticator"));
}

TEST_F(NTPDefs, PrivateMessageWithoutAuthentication)
{
    // Response, version 2, mode 7; implementation 3, request 4; one item of 4 octets.
    const Bytes msg = {0x97, 0x00, 0x03, 0x04, 0x00, 0x01, 0x00, 0x04, 0xDE, 0xAD, 0xBE, 0xEF};
    std::string type;
    auto v = Decode(msg, &type);
    ASSERT_TRUE(v);
    EXPECT_EQ(type, "NTP Private Message");
    EXPECT_EQ(Num(v.get(), "Request Code"), 4);
    EXPECT_EQ(Num(v.get(), "Size of data item"), 4);
    EXPECT_EQ(Size(v.get(), "Data"), 4);
    EXPECT_FALSE(Has(v.get(), "Encryption Keyid"));
    EXPECT_FALSE(Has(v.get(), "Message Authentication Code"));
}

TEST_F(NTPDefs, RegularRuleCheckAndText)
{
    auto v = Decode(Header(3, 3, 1));
    ASSERT_TRUE(v);
    const auto* sets = dynamic_cast<const CZuDCMultiple*>(Type(0));
    ASSERT_NE(sets, nullptr);
    EXPECT_TRUE(sets->Check(v.get(), 0, nullptr));
    auto* sv = dynamic_cast<CZuDVStructured*>(v.get());
    sv->GetOrCreateSubVal(sv->FindMbrIdx("Key Identifier"), 0);
    EXPECT_FALSE(sets->Check(v.get(), 0, nullptr));
    CZuFormattedList text;
    sets->GetAt(sets->GetCount() - 1)->Describe(text);
    ASSERT_EQ(text.GetSize(), 1);
    EXPECT_STREQ(text[0].GetText(),
                 "'Key Identifier' and 'Message Digest' must be either both present or both absent; if 'Extension "
                 "fields' are not empty, then 'Key Identifier' and 'Message Digest' must be present; and all of "
                 "those must be absent unless 'Version Number' is 4");
}

TEST_F(NTPDefs, PythonClientPacket)
{
    ZU_REQUIRE_TOOL("/usr/bin/python3");
    const char* script = R"PY(
import struct
first = (0 << 6) | (4 << 3) | 3
pkt = struct.pack('!BBbbII4sQQQII', first, 0, 6, -20, 0x10000, 0x20000, b'\0\0\0\0', 0, 0, 0, 0xE91A2B3C, 0x80000000)
print(pkt.hex())
)PY";
    std::string out;
    ASSERT_EQ(0, ZuTestRunTool("/usr/bin/python3", {"-c", script}, "", out));
    Bytes msg;
    for (size_t i = 0; i + 1 < out.size() && isxdigit(static_cast<unsigned char>(out[i])); i += 2)
        msg.push_back(static_cast<uint8_t>(std::stoi(out.substr(i, 2), nullptr, 16)));
    ASSERT_EQ(msg.size(), 48u);
    std::string type;
    auto v = Decode(msg, &type);
    ASSERT_TRUE(v);
    EXPECT_EQ(type, "NTP Regular Message");
    EXPECT_EQ(Num(v.get(), "Leap Indicator"), 0);
    EXPECT_EQ(Num(v.get(), "Version Number"), 4);
    EXPECT_EQ(Num(v.get(), "Mode"), 3);
    EXPECT_EQ(Num(v.get(), "Stratum"), 0);
    EXPECT_EQ(Num(v.get(), "Poll Interval"), 6);
    EXPECT_EQ(Num(v.get(), "Precision"), 256 - 20);
    EXPECT_EQ(Num(v.get(), "Root Delay"), 0x10000);
    EXPECT_EQ(Num(v.get(), "Root Dispersion"), 0x20000);
    EXPECT_TRUE(Has(v.get(), "Reference Clock Identifier"));
    EXPECT_EQ(Num(v.get(), "Transmit Timestamp.Seconds"), 0xE91A2B3C);
    EXPECT_EQ(Num(v.get(), "Transmit Timestamp.Fraction"), 0x80000000);
    EXPECT_EQ(Size(v.get(), "Extension Fields"), 0);
    EXPECT_FALSE(Has(v.get(), "Key Identifier"));
}

TEST_F(NTPDefs, ExtensionLengthBelowHeaderIsBounded)
{
    // A field whose length does not even cover its header must not loop or underflow.
    Bytes msg = Cat(Header(4, 3, 1), {0x01, 0x04, 0x00, 0x00});
    msg = Cat(msg, Bytes(24, 0x11));
    const CZuBitString bits(msg.data(), static_cast<int>(msg.size()));
    std::unique_ptr<CZuDV> v(Type(0)->CreateDV(3, nullptr, -1));
    int32_t pos = 0;
    try {
        Type(0)->DecodeValSpecific(v.get(), bits, pos, 0);
    } catch (const CExceptionEx&) {
    }
    EXPECT_LE(pos, static_cast<int32_t>(msg.size() * 8));
}

namespace {

Bytes EncodeWire(const CZuDTD* type, const CZuDV* v)
{
    CZuBitString bits;
    type->EncodeValSpecific(v, bits, 0);
    const BYTE* p = bits.GetData();
    return Bytes(p, p + bits.GetLengthInBytes());
}

// A mode 7 header: response, version 2, the authenticated bit, implementation 3, the request
// code, the item count and the item size.
Bytes PrivateHeader(bool auth, int request, int items, int size)
{
    return {0x97,
            static_cast<uint8_t>(auth ? 0x80 : 0x00),
            0x03,
            static_cast<uint8_t>(request),
            static_cast<uint8_t>((items >> 8) & 0x0F),
            static_cast<uint8_t>(items & 0xFF),
            static_cast<uint8_t>((size >> 8) & 0x0F),
            static_cast<uint8_t>(size & 0xFF)};
}

} // namespace

TEST_F(NTPDefs, ExtensionLengthBelowHeaderIsAnErrorOfTheLength)
{
    for (int length : {0, 1, 2, 3}) {
        SCOPED_TRACE(length);
        Bytes msg = Cat(Header(4, 3, 1), {0x01, 0x04, 0x00, static_cast<uint8_t>(length)});
        msg = Cat(msg, Bytes(24, 0x11));
        const CZuBitString bits(msg.data(), static_cast<int>(msg.size()));
        std::unique_ptr<CZuDV> v(Type(0)->CreateDV(3, nullptr, -1));
        int32_t pos = 0;
        bool failed = false;
        try {
            Type(0)->DecodeValSpecific(v.get(), bits, pos, 0);
        } catch (const CExceptionEx& e) {
            failed = true;
            EXPECT_EQ(e.GetCode(), 62023);
            EXPECT_NE(std::string(e.GetErrorText()).find("'Length'=" + std::to_string(length)), std::string::npos)
                << e.GetErrorText().GetString();
        }
        EXPECT_TRUE(failed);
        // The field's header was read before the length was refused.
        EXPECT_EQ(pos, (48 + 4) * 8);
    }
    // A length of exactly the header is an empty field, followed by the next one.
    Bytes msg = Cat(Header(4, 3, 1), {0x01, 0x04, 0x00, 0x04});
    msg = Cat(msg, {0x02, 0x04, 0x00, 0x18});
    msg = Cat(msg, Bytes(20, 0x22));
    msg = Cat(msg, Bytes(20, 0x33)); // key identifier and a 16-octet digest
    auto v = Decode(msg);
    ASSERT_TRUE(v);
    EXPECT_EQ(Size(v.get(), "Extension Fields"), 2);
    EXPECT_EQ(Num(v.get(), "Extension Fields[0].Length"), 4);
    EXPECT_EQ(Size(v.get(), "Extension Fields[0].Ext Data"), 0);
    EXPECT_EQ(Size(v.get(), "Extension Fields[1].Ext Data"), 20);
    EXPECT_EQ(Size(v.get(), "Message Digest"), 16);
}

TEST_F(NTPDefs, PrivateDataSpansItemsTimesItemSize)
{
    struct CCase
    {
        const char* what;
        bool auth;
        int items;
        int size;
        int dataOctets; // octets present after the header (items first, then any MAC)
        int wantData;   // -1: the decode fails
        bool wantMac;
    };
    const CCase cases[] = {
        {"three items of four", false, 3, 4, 12, 12, false},   {"one item", false, 1, 4, 4, 4, false},
        {"no items, an item size", false, 0, 32, 0, 0, false}, {"two items and a MAC", true, 2, 6, 12 + 8, 12, true},
        {"items beyond the data", false, 2, 8, 10, -1, false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes msg = PrivateHeader(c.auth, 1, c.items, c.size);
        for (int i = 0; i < c.dataOctets; ++i)
            msg.push_back(static_cast<uint8_t>(0x40 + i));
        const CZuBitString bits(msg.data(), static_cast<int>(msg.size()));
        std::unique_ptr<CZuDV> v(Type(1)->CreateDV(3, nullptr, -1));
        int32_t pos = 0;
        if (c.wantData < 0) {
            EXPECT_THROW(Type(1)->DecodeValSpecific(v.get(), bits, pos, 0), CExceptionEx);
            continue;
        }
        Type(1)->DecodeValSpecific(v.get(), bits, pos, 0);
        EXPECT_EQ(pos, static_cast<int32_t>(msg.size() * 8));
        EXPECT_EQ(Num(v.get(), "Number of data items"), c.items);
        EXPECT_EQ(Num(v.get(), "Size of data item"), c.size);
        EXPECT_EQ(Size(v.get(), "Data"), c.wantData);
        EXPECT_EQ(Has(v.get(), "Encryption Keyid"), c.wantMac);
        EXPECT_EQ(Has(v.get(), "Message Authentication Code"), c.wantMac);
        if (c.wantMac) {
            EXPECT_EQ(Num(v.get(), "Encryption Keyid"), 0x4C4D4E4F);
        }
        // Both counts describe the data, so the message encodes back to the same octets.
        EXPECT_EQ(EncodeWire(Type(1), v.get()), msg);
    }
}

TEST_F(NTPDefs, PrivateCountsThatDoNotFitTheDataFollowTheLength)
{
    // Two items of four announced, six octets given: "Size of data item" becomes the octets of
    // "Data" and the item count stays.
    Bytes msg = Cat(PrivateHeader(false, 4, 2, 4), Bytes(8, 0x55));
    auto v = Decode(msg);
    ASSERT_TRUE(v);
    auto* data = dynamic_cast<CZuDVSized*>(At(v.get(), "Data"));
    ASSERT_NE(data, nullptr);
    data->SetSize(6);
    const Bytes out = EncodeWire(Type(1), v.get());
    ASSERT_EQ(out.size(), 8u + 6);
    EXPECT_EQ(out[5], 2);
    EXPECT_EQ((out[6] & 0x0F) << 8 | out[7], 6);
}

TEST_F(NTPDefs, ConfinedModeAndVersionOfARegularMessage)
{
    const struct
    {
        int version;
        int mode;
        bool passes;
    } cases[] = {{1, 3, true},  {4, 4, true},  {4, 5, true},  {4, 6, false}, {4, 7, false},
                 {0, 3, false}, {5, 3, false}, {6, 3, false}, {7, 3, false}, {7, 4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << ", mode " << c.mode);
        const Bytes msg = Header(c.version, c.mode, 1);
        const CZuBitString bits(msg.data(), static_cast<int>(msg.size()));
        std::unique_ptr<CZuDV> v(Type(0)->CreateDV(3, nullptr, -1));
        int32_t pos = 0;
        Type(0)->DecodeValSpecific(v.get(), bits, pos, 0);
        // Validation of the whole value: the confined fields admit only their named values.
        EXPECT_EQ(CZuDVRef(v.get(), 1).Validate(0) == nullptr, c.passes);
    }
}

TEST_F(NTPDefs, AutokeyFieldOfVersion2)
{
    // Field type 2, version 2: association, timestamp, filestamp, value length and the value.
    Bytes field = {0x02, 0x02, 0x00, 0x18, 0, 0, 0, 7};
    field = Cat(field, {0xE9, 0, 0, 1, 0xE9, 0, 0, 2});
    field = Cat(field, {0, 0, 0, 4, 0xDE, 0xAD, 0xBE, 0xEF});
    const Bytes msg = Cat(Cat(Header(4, 3, 1), field), Bytes(20, 0x33));
    auto v = Decode(msg);
    ASSERT_TRUE(v);
    ASSERT_EQ(Size(v.get(), "Extension Fields"), 1);
    EXPECT_FALSE(Has(v.get(), "Extension Fields[0].Ext Data"));
    EXPECT_EQ(Num(v.get(), "Extension Fields[0].Autokey Data.Association ID"), 7);
    EXPECT_EQ(Num(v.get(), "Extension Fields[0].Autokey Data.Value Length"), 4);
    EXPECT_EQ(Size(v.get(), "Extension Fields[0].Autokey Data.Value"), 4);
    EXPECT_EQ(EncodeWire(Type(0), v.get()), msg);
}

TEST_F(NTPDefs, ControlMessageEncodesCountAndPadding)
{
    // A read-variables response of 1 to 5 octets of data: "Count" is the data's length and the
    // padding fills the message to a multiple of 4 octets.
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        Bytes msg = {0x26, 0x82, 0, 1, 0x06, 0x18, 0, 0, 0, 0, 0, static_cast<uint8_t>(n)};
        for (int i = 0; i < n; ++i)
            msg.push_back(static_cast<uint8_t>('a' + i));
        while (msg.size() % 4)
            msg.push_back(0);
        auto v = Decode(msg);
        ASSERT_TRUE(v);
        EXPECT_EQ(Num(v.get(), "Count"), n);
        EXPECT_EQ(EncodeWire(Type(2), v.get()), msg);
    }
    // Shorter than the 12-octet header: the fixed-offset reads fail.
    const Bytes shortMsg = {0x26, 0x82, 0, 1, 0x06, 0x18, 0, 0};
    const CZuBitString bits(shortMsg.data(), static_cast<int>(shortMsg.size()));
    std::unique_ptr<CZuDV> v(Type(2)->CreateDV(3, nullptr, -1));
    int32_t pos = 0;
    EXPECT_THROW(Type(2)->DecodeValSpecific(v.get(), bits, pos, 0), CExceptionEx);
}

namespace {

// The regular message rule worked out by member paths and names, the way a script reads it.
bool RuleByPaths(const CZuDV* v)
{
    auto* sv = dynamic_cast<const CZuDVStructured*>(v);
    const bool key = sv->GetSubValByName("Key Identifier") != nullptr;
    const bool digest = sv->GetSubValByName("Message Digest") != nullptr;
    if (CZuDVRef(v, 1).GetValByPath(CZuValPath("Version Number"), 0) != 4)
        return Size(v, "Extension Fields") <= 0 && !key && !digest;
    return key == digest;
}

// A number by path; -2 when the value there is undefined.
int64_t NumOrUndefined(const CZuDV* v, const char* path)
{
    try {
        return Num(v, path);
    } catch (const CExceptionEx&) {
        return -2;
    }
}

// What a check answers: "1", "0" or the error it raises.
template <class Check> std::string Answer(Check check)
{
    try {
        return check() ? "1" : "0";
    } catch (const CExceptionEx& e) {
        return "error " + std::to_string(e.GetCode());
    }
}

// The decoded message as text: the version, the extension fields with their lengths, the MAC,
// the end, or the error.
std::string RegularOutcome(const CZuDTD* type, CZuDV* v, const Bytes& msg)
{
    const CZuBitString bits(msg.data(), static_cast<int>(msg.size()));
    int32_t pos = 0;
    std::string out;
    try {
        type->DecodeValSpecific(v, bits, pos, 0);
    } catch (const CExceptionEx& e) {
        out = "error " + std::to_string(e.GetCode()) + "; ";
    }
    out += "v" + std::to_string(NumOrUndefined(v, "Version Number")) + " ext " +
           std::to_string(Size(v, "Extension Fields"));
    for (int32_t i = 0; i < Size(v, "Extension Fields"); ++i)
        out += " " + std::to_string(NumOrUndefined(v, ("Extension Fields[" + std::to_string(i) + "].Length").c_str()));
    out += " key " + std::to_string(Has(v, "Key Identifier")) + " digest " + std::to_string(Size(v, "Message Digest"));
    return out + " end " + std::to_string(pos);
}

} // namespace

// On messages of every version with random tails (extension fields, MACs of both sizes, garbage),
// decoded into fresh and reused values: the tail follows the octets, and the rule's check and
// conforming answer as the rule worked out by paths does, also after members are added, removed
// and the version changed.
TEST_F(NTPDefs, RegularMessageTailAndRuleOnRandomMessages)
{
    const CZuDTD* type = Type(0);
    const auto* sets = dynamic_cast<const CZuDCMultiple*>(type);
    ASSERT_NE(sets, nullptr);
    CZuDC* rule = sets->GetAt(sets->GetCount() - 1);
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0xFF;
    };
    std::unique_ptr<CZuDV> reused(type->CreateDV(3, nullptr, -1));
    int withExtensions = 0, withMac = 0, checked = 0;
    for (int round = 0; round < 1500; ++round) {
        const int version = next() < 128 ? 4 : static_cast<int>(next() % 8);
        Bytes msg = Header(version, 3 + static_cast<int>(next() % 2), 1 + static_cast<int>(next() % 3));
        for (int n = static_cast<int>(next() % 3); n > 0; --n) {
            const int length = next() < 200 ? 16 + 4 * static_cast<int>(next() % 12) : static_cast<int>(next() % 24);
            const Bytes field = {static_cast<uint8_t>(next()), static_cast<uint8_t>(next()), 0,
                                 static_cast<uint8_t>(length)};
            msg = Cat(msg, field);
            for (int k = 4; k < length; ++k)
                msg.push_back(static_cast<uint8_t>(next()));
        }
        const uint32_t mac = next() % 4;
        if (mac > 0) msg = Cat(msg, Bytes(mac == 1 ? 20 : mac == 2 ? 24 : next() % 30, 0xAA));
        const std::string fresh =
            RegularOutcome(type, std::unique_ptr<CZuDV>(type->CreateDV(3, nullptr, -1)).get(), msg);
        EXPECT_EQ(RegularOutcome(type, reused.get(), msg), fresh) << round;
        EXPECT_EQ(fresh.rfind("v" + std::to_string(version) + " ", 0) == 0 || fresh.rfind("error", 0) == 0, true)
            << fresh;
        if (fresh.find(" ext 0 ") == std::string::npos) ++withExtensions;
        if (fresh.find(" key 1 ") != std::string::npos) ++withMac;

        // The check against the rule by paths, on the value as decoded and as changed.
        CZuDV* v = reused.get();
        auto* sv = dynamic_cast<CZuDVStructured*>(v);
        for (int change = 0; change < 4; ++change) {
            EXPECT_EQ(Answer([&] { return rule->Check(v, 0) != FALSE; }), Answer([&] { return RuleByPaths(v); }))
                << round << " " << change;
            ++checked;
            const char* names[] = {"Key Identifier", "Message Digest"};
            const int32_t idx = sv->FindMbrIdx(names[next() % 2]);
            switch (next() % 3) {
            case 0:
                if (sv->GetSubVal(idx))
                    sv->DeleteSubVal(idx);
                else
                    sv->GetOrCreateSubVal(idx, 0);
                break;
            case 1: CZuDVRef(sv->GetSubValByName("Version Number"), 0).SetVal(next() % 2 ? 4 : next() % 8); break;
            default: break;
            }
        }
        // Conforming leaves a value that keeps the rule (or errs as the rule by paths does).
        const std::string before = Answer([&] { return RuleByPaths(v); });
        const std::string conformed = Answer([&] {
            rule->Conform(v);
            return RuleByPaths(v) || CZuDVRef(v, 1).GetValByPath(CZuValPath("Version Number"), 0) == 4;
        });
        EXPECT_TRUE(conformed == "1" || conformed == before) << round << " " << conformed;
    }
    EXPECT_GT(withExtensions, 200);
    EXPECT_GT(withMac, 200);
    EXPECT_GT(checked, 5000);
}
