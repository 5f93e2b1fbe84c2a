#include "FieldTestTypes.h"

#include "datatypes/model/DVCharStr.h"
#include "datatypes/model/ValueCasts.h"
#include "foundation/script/VariantConv.h"
#include "tests/support/TraceTail.h"

#include <gtest/gtest.h>

using namespace ftest;

namespace {

constexpr DWORD kPreserve = 0x2000;

CZuDVArray* Arr(CZuDV* v)
{
    return ZuAsArrayDV(v);
}

std::string NameOf(CZuDV* v)
{
    return std::string(CDNSDomainNameValBase::GetNameText(Arr(v)));
}

// A DNS header of 12 octets followed by www.example.com at offset 12.
std::vector<int> Header()
{
    return {0x12, 0x34, 0x81, 0x80, 0, 1, 0, 1, 0, 0, 0, 0};
}

std::vector<int> Labels(const std::vector<std::string>& labels, bool root = true)
{
    std::vector<int> out;
    for (const auto& l : labels) {
        out.push_back(static_cast<int>(l.size()));
        for (char c : l)
            out.push_back(static_cast<unsigned char>(c));
    }
    if (root) out.push_back(0);
    return out;
}

std::vector<int> Cat(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const CDNSDomainName::CXSenderOpts* Xso(CZuDV* v)
{
    return dynamic_cast<const CDNSDomainName::CXSenderOpts*>(v->GetXSenderOpts());
}

TEST(DNSDomainName, PlainLabelsBothWays)
{
    CDNSDomainName dn(1, 1, 63, 0, 1);
    auto v = NewDV(dn);
    int32_t pos = 0;
    dn.DecodeValSpecific(v.get(), FromOctets({3, 'a', 'b', 'c', 0, 0xEE}), pos, 0);
    EXPECT_EQ(pos, 40);
    ASSERT_EQ(Arr(v.get())->GetSize(), 1);
    EXPECT_EQ(NameOf(v.get()), "abc");

    v->FromStr("a.b", nullptr);
    CZuBitString out;
    dn.EncodeValSpecific(v.get(), out, 0);
    EXPECT_EQ(Octets(out), (std::vector<int>{1, 'a', 1, 'b', 0}));

    // The root name: no labels, the empty text, one zero octet.
    auto root = NewDV(dn);
    CZuBitString rootOut;
    dn.EncodeValSpecific(root.get(), rootOut, 0);
    EXPECT_EQ(Octets(rootOut), (std::vector<int>{0}));
    CString line = "x";
    dn.FormatValDecorations(root.get(), line, 0);
    EXPECT_EQ(std::string(line), "x");
}

TEST(DNSDomainName, PointerIsFollowedAndRecorded)
{
    CDNSDomainName dn(1, 1, 63, 0, 1);
    const auto msg = Cat(Cat(Header(), Labels({"www", "example", "com"})), {1, 'x', 0xC0, 0x0C, 0x77});
    const CZuBitString bits = FromOctets(msg);
    const int32_t second = (12 + 17) * 8;
    auto v = NewDV(dn);
    int32_t pos = second;
    dn.DecodeValSpecific(v.get(), bits, pos, kPreserve);
    EXPECT_EQ(NameOf(v.get()), "x.www.example.com");
    EXPECT_EQ(pos, second + 32); // just after C0 0C
    ASSERT_NE(Xso(v.get()), nullptr);
    EXPECT_EQ(Xso(v.get())->TailLabelIdx, 1);
    EXPECT_EQ(Xso(v.get())->TailOffset, 12u);

    // Without "Preserve" nothing is recorded.
    auto plain = NewDV(dn);
    pos = second;
    dn.DecodeValSpecific(plain.get(), bits, pos, 0);
    EXPECT_EQ(Xso(plain.get()), nullptr);
    EXPECT_EQ(NameOf(plain.get()), "x.www.example.com");
}

TEST(DNSDomainName, PreservedPointerIsReplayedOnlyWhileTheTailMatches)
{
    CZuTraceTail trace;
    CDNSDomainName dn(1, 1, 63, 0, 1);
    const auto first = Cat(Header(), Labels({"www", "example", "com"}));
    auto v = NewDV(dn);
    int32_t pos = static_cast<int32_t>(first.size()) * 8;
    dn.DecodeValSpecific(v.get(), FromOctets(Cat(first, {1, 'x', 0xC0, 0x0C})), pos, kPreserve);

    CZuBitString same = FromOctets(first);
    dn.EncodeValSpecific(v.get(), same, kPreserve);
    EXPECT_EQ(Octets(same), Cat(first, {1, 'x', 0xC0, 0x0C}));

    // Without the flag the name is written in full.
    CZuBitString full = FromOctets(first);
    dn.EncodeValSpecific(v.get(), full, 0);
    EXPECT_EQ(Octets(full), Cat(first, Labels({"x", "www", "example", "com"})));

    // The first name changed: written in full.
    const auto changed = Cat(Header(), Labels({"www", "example", "org"}));
    CZuBitString other = FromOctets(changed);
    dn.EncodeValSpecific(v.get(), other, kPreserve);
    EXPECT_EQ(Octets(other), Cat(changed, Labels({"x", "www", "example", "com"})));

    // The message is too short for the offset: a trace line and the full form.
    CZuBitString shortMsg = FromOctets({0, 1, 2});
    dn.EncodeValSpecific(v.get(), shortMsg, kPreserve);
    EXPECT_EQ(Octets(shortMsg), Cat({0, 1, 2}, Labels({"x", "www", "example", "com"})));
    // Octets at the offset that do not decode: a trace line and the full form.
    CZuBitString bad = FromOctets(Cat(Header(), {5, 'a'}));
    dn.EncodeValSpecific(v.get(), bad, kPreserve);
    EXPECT_EQ(Octets(bad), Cat(Cat(Header(), {5, 'a'}), Labels({"x", "www", "example", "com"})));
    if (trace.IsAvailable()) {
        EXPECT_EQ(trace
                      .MessagesWith("WARNING: CDNSDomainName::EncodeValSpecific(), pos(=96) >= "
                                    "bs.GetLengthInBits()(=24), xso->TailOffset=12")
                      .size(),
                  1u);
        EXPECT_EQ(trace
                      .MessagesWith("WARNING: CDNSDomainName::EncodeValSpecific(), failed to decode proposedly "
                                    "offset-residing tail, exc=")
                      .size(),
                  1u);
    }
}

TEST(DNSDomainName, SenderOptionsTravelWithTheGenericEncoding)
{
    CDNSDomainName::CXSenderOpts xso;
    xso.TailLabelIdx = 2;
    xso.TailOffset = 0x3FF;
    CZuBitString bits;
    xso.EncodeGeneric(bits);
    CDNSDomainName::CXSenderOpts back;
    int32_t pos = 0;
    back.DecodeGeneric(bits, pos, 2);
    EXPECT_EQ(back.TailLabelIdx, 2);
    EXPECT_EQ(back.TailOffset, 0x3FFu);
    EXPECT_EQ(pos, static_cast<int32_t>(bits.GetLengthInBits()));
    auto copy = xso.Clone();
    EXPECT_EQ(static_cast<CDNSDomainName::CXSenderOpts*>(copy.get())->TailOffset, 0x3FFu);
    // No pointer recorded (-1) takes the long form and comes back as -1.
    CDNSDomainName::CXSenderOpts none;
    CZuBitString nb;
    none.EncodeGeneric(nb);
    pos = 0;
    back.DecodeGeneric(nb, pos, 2);
    EXPECT_EQ(back.TailLabelIdx, -1);
}

TEST(DNSDomainName, RecursivePointersAreRefused)
{
    CDNSDomainName dn(1, 1, 63, 0, 1);
    struct Case
    {
        const char* what;
        std::vector<int> msg;
        int32_t start;
    };
    const Case cases[] = {
        {"to itself", Cat(Header(), {0xC0, 12}), 12},
        {"forwards", Cat(Header(), {0xC0, 14, 1, 'a', 0}), 12},
        {"back into its own labels", Cat(Header(), {1, 'a', 0xC0, 12}), 12},
        {"a loop of two", Cat(Header(), {0xC0, 16, 0, 0, 0xC0, 12}), 16},
        {"second pointer not before the first target", Cat(Header(), {1, 'a', 0xC0, 14, 0xC0, 12}), 16},
    };
    for (const Case& c : cases) {
        auto v = NewDV(dn);
        int32_t pos = c.start * 8;
        try {
            dn.DecodeValSpecific(v.get(), FromOctets(c.msg), pos, 0);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const CZuExceptionDV& e) {
            EXPECT_EQ(e.GetCode(), 62023) << c.what;
            EXPECT_NE(std::string(e.GetErrorText()).find("recursive pointer in compressed name"), std::string::npos);
        }
    }
}

TEST(DNSDomainName, TruncatedNamesAndReservedTags)
{
    CDNSDomainName dn(1, 1, 63, 0, 1);
    auto v = NewDV(dn);
    int32_t pos = 0;
    try {
        dn.DecodeValSpecific(v.get(), FromOctets({3, 'a', 'b'}), pos, 0);
        ADD_FAILURE() << "no error";
    } catch (const CExceptionEx& e) {
        EXPECT_EQ(e.GetCode(), 61265);
    }
    // Tags 01 and 10 skip their octet.
    pos = 0;
    dn.DecodeValSpecific(v.get(), FromOctets({0x41, 0x80, 1, 'q', 0}), pos, 0);
    EXPECT_EQ(NameOf(v.get()), "q");
    EXPECT_EQ(pos, 40);

    // Without root termination a zero octet is skipped and the name ends with the data.
    CDNSDomainName open(0, 0, 63, 0, 0);
    auto o = NewDV(open);
    pos = 0;
    open.DecodeValSpecific(o.get(), FromOctets({1, 'a', 0, 1, 'b'}), pos, 0);
    EXPECT_EQ(NameOf(o.get()), "a.b");
    EXPECT_EQ(pos, 40);
    CZuBitString out;
    open.EncodeValSpecific(o.get(), out, 0);
    EXPECT_EQ(Octets(out), (std::vector<int>{1, 'a', 1, 'b'}));
}

TEST(DNSDomainName, OffsetsCountAfterTheTcpLengthPrefix)
{
    CDNSDomainName dn(1, 1, 63, 1, 1);
    CZuDTDInteger u16(FALSE, 16, TRUE, 0);
    CFixedSizeOctetStr head(12);
    CZuDTDStruct msg;
    msg.AddMbr(CZuIdentified("Length"), &u16, TRUE, nullptr);
    msg.AddMbr(CZuIdentified("Header"), &head, FALSE, nullptr);
    msg.AddMbr(CZuIdentified("First"), &dn, FALSE, nullptr);
    msg.AddMbr(CZuIdentified("Second"), &dn, FALSE, nullptr);
    auto v = NewDV(msg);
    SetInt(v.get(), "Length", 0);
    CZuDV* second = Sub(v.get(), "Second");
    const auto wire = Cat(Cat(Cat({0, 0}, Header()), Labels({"example", "com"})), {1, 'x', 0xC0, 12});
    int32_t pos = (2 + 12 + 13) * 8;
    dn.DecodeValSpecific(second, FromOctets(wire), pos, kPreserve);
    EXPECT_EQ(NameOf(second), "x.example.com");
    // Without the prefix member the offset counts from bit 0 and lands on a zero octet of the
    // header two octets earlier.
    CZuDTDStruct udp;
    udp.AddMbr(CZuIdentified("Second"), &dn, FALSE, nullptr);
    auto u = NewDV(udp);
    pos = (2 + 12 + 13) * 8;
    dn.DecodeValSpecific(Sub(u.get(), "Second"), FromOctets(wire), pos, 0);
    EXPECT_EQ(NameOf(Sub(u.get(), "Second")), "x");
    // A message of the same type whose prefix member is absent counts from bit 0 as well, also
    // after one with the member present was decoded; the one with the member still counts after it.
    for (int k = 0; k < 2; ++k) {
        auto without = NewDV(msg);
        pos = (2 + 12 + 13) * 8;
        dn.DecodeValSpecific(Sub(without.get(), "Second"), FromOctets(wire), pos, 0);
        EXPECT_EQ(NameOf(Sub(without.get(), "Second")), "x");
        pos = (2 + 12 + 13) * 8;
        dn.DecodeValSpecific(second, FromOctets(wire), pos, kPreserve);
        EXPECT_EQ(NameOf(second), "x.example.com");
    }
    // Replay into the TCP message.
    CZuBitString out = FromOctets(Cat(Cat({0, 0}, Header()), Labels({"example", "com"})));
    dn.EncodeValSpecific(second, out, kPreserve);
    EXPECT_EQ(Octets(out), wire);
}

TEST(DNSDomainName, DottedText)
{
    CDNSDomainName dn(1, 1, 63, 0, 1);
    struct Case
    {
        const char* text;
        int32_t labels;
        const char* back;
    };
    const Case cases[] = {
        {"a.b.", 2, "a.b"}, {"a..b", 3, "a..b"}, {".", 1, ""}, {"", 0, ""}, {"www.example.com", 3, "www.example.com"},
    };
    for (const Case& c : cases) {
        auto v = NewDV(dn);
        EXPECT_TRUE(v->FromStr(c.text, nullptr));
        EXPECT_EQ(Arr(v.get())->GetSize(), c.labels) << c.text;
        EXPECT_EQ(NameOf(v.get()), c.back) << c.text;
    }
    auto v = NewDV(dn);
    v->FromStr("mail.example.org", nullptr);
    EXPECT_EQ(std::string(v->GetKindName()), "domain name");
    VARIANT var;
    VariantInit(&var);
    v->ToVariant(var);
    ASSERT_EQ(var.vt, VT_BSTR);
    CString back;
    ZuBstrToStr(var.bstrVal, back);
    EXPECT_EQ(std::string(back), "mail.example.org");
    VariantClear(&var);
    CString line = "Name";
    dn.FormatValDecorations(v.get(), line, 0);
    EXPECT_EQ(std::string(line), std::string("Name: mail.example.org"));
    CString only = "anything";
    dn.FormatValDecorations(v.get(), only, 0x1000);
    EXPECT_EQ(std::string(only), "mail.example.org");
    CString none = "Name";
    dn.FormatValDecorations(v.get(), none, 0x10);
    EXPECT_EQ(std::string(none), "Name");
    EXPECT_NE(std::string(dn.GetKindDescr()).find("This particalar array type also has an editable overall value"),
              std::string::npos);
}

TEST(DNSDomainName, SharedAndClonedDescriptorsKeepTheirParameters)
{
    CDNSDomainName* s = CDNSDomainName::GetShared();
    ASSERT_EQ(s, CDNSDomainName::GetShared());
    EXPECT_EQ(s->rootTerminated, 1);
    EXPECT_EQ(s->keepTail, 1);
    EXPECT_EQ(s->lengthPrefixBase, 0);
    auto c = s->Clone(TRUE);
    auto* dn = dynamic_cast<CDNSDomainName*>(c.get());
    ASSERT_NE(dn, nullptr);
    auto v = NewDV(*dn);
    v->FromStr("a.b", nullptr);
    CZuBitString out;
    dn->EncodeValSpecific(v.get(), out, 0);
    EXPECT_EQ(Octets(out), (std::vector<int>{1, 'a', 1, 'b', 0}));
    EXPECT_EQ(s->AsArray(), s);
    EXPECT_NE(dynamic_cast<CDNSDomainName::CXSenderOpts*>(s->NewXSenderOpts().get()), nullptr);
}

} // namespace

namespace {

// Random and mutated messages: every decoding ends with a name or an error, and the labels
// read never hold more octets than the message.
TEST(DNSDomainName, RandomMessagesDecodeToANameOrAnError)
{
    CDNSDomainName dn(1, 1, 63, 0, 1);
    CDNSDomainName open(0, 1, 63, 0, 0);
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0xFF;
    };
    int names = 0, errors = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<int> msg(12 + next() % 200);
        for (int& o : msg) {
            const uint32_t r = next();
            // Mostly short labels and pointers, so that names are long and pointers frequent.
            o = r < 96    ? static_cast<int>(r % 8)
                : r < 160 ? static_cast<int>(0xC0 | (next() % 2))
                          : static_cast<int>(next());
        }
        const CZuBitString bits = FromOctets(msg);
        for (CDNSDomainName* d : {&dn, &open}) {
            auto v = NewDV(*d);
            int32_t pos = static_cast<int32_t>(next() % msg.size()) * 8;
            try {
                d->DecodeValSpecific(v.get(), bits, pos, 0x2000);
                ++names;
                int64_t octets = 0;
                auto* arr = ZuAsArrayDV(v.get());
                for (int32_t i = 0; i < arr->GetSize(); ++i)
                    octets += ZuAsCharStrDV(arr->GetElement(i))->GetSize();
                EXPECT_LE(octets, static_cast<int64_t>(msg.size()));
                EXPECT_LE(pos, static_cast<int32_t>(bits.GetLengthInBits()));
            } catch (const CExceptionEx& e) {
                ++errors;
                EXPECT_TRUE(e.GetCode() == 62023 || e.GetCode() == 61265) << e.GetCode();
            }
        }
    }
    EXPECT_GT(names, 100);
    EXPECT_GT(errors, 100);
}

} // namespace

// What decoding a name gives: the dotted name, the end and the recorded pointer, or the error.
std::string NameOutcome(const CDNSDomainName& d, const CZuBitString& bits, int32_t pos)
{
    auto v = NewDV(d);
    try {
        d.DecodeValSpecific(v.get(), bits, pos, kPreserve);
    } catch (const CExceptionEx& e) {
        return "error " + std::to_string(e.GetCode()) + " " + e.GetErrorText().GetString();
    }
    const auto* xso = Xso(v.get());
    return NameOf(v.get()) + " end " + std::to_string(pos) +
           (xso ? " tail " + std::to_string(xso->TailLabelIdx) + "@" + std::to_string(xso->TailOffset) : "");
}

TEST(DNSDomainName, NamesInAViewThatBeginsInsideAnOctetReadAsInAWholeString)
{
    // The tags, lengths and pointers are read from the octets: a view whose first bit is bit k of
    // an octet, and data cut inside an octet, give what the string read from its start gives.
    CDNSDomainName dn(1, 1, 63, 0, 1);
    CDNSDomainName open(0, 1, 63, 0, 0);
    uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0xFF;
    };
    for (int round = 0; round < 1500; ++round) {
        std::vector<int> msg(1 + next() % 60);
        for (int& o : msg) {
            const uint32_t r = next();
            o = r < 96    ? static_cast<int>(r % 8)
                : r < 160 ? static_cast<int>(0xC0 | (next() % 2))
                          : static_cast<int>(next());
        }
        CZuBitString bits = FromOctets(msg);
        if (round % 3 == 0) bits.SetBitLength(bits.GetLengthInBits() - 1 - next() % 7);
        const UINT k = 1 + round % 7;
        CZuBitString parent = FromOctets({0x5A});
        parent.SetBitLength(k);
        for (UINT i = 0; i < bits.GetLengthInBits(); ++i)
            parent.AppendBits(bits.GetBits(i, 1, 0), 1, 0);
        CZuBitString view(&parent, static_cast<int>(k));
        view.SetBitLength(bits.GetLengthInBits());
        const int32_t pos = static_cast<int32_t>(next() % msg.size()) * 8 + (round % 5 == 0 ? 3 : 0);
        for (const CDNSDomainName* d : {&dn, &open})
            EXPECT_EQ(NameOutcome(*d, view, pos), NameOutcome(*d, bits, pos)) << round;
    }
}

TEST(DNSDomainName, PreservedPointerToTheRootOrAfterEveryLabelIsReplayed)
{
    CDNSDomainName dn(1, 1, 63, 0, 1);
    // The root name at offset 12; then a name that is only a pointer to it, and "x" before it.
    const auto first = Cat(Header(), {0});
    for (const std::vector<int>& name : {std::vector<int>{0xC0, 0x0C}, std::vector<int>{1, 'x', 0xC0, 0x0C}}) {
        auto v = NewDV(dn);
        int32_t pos = static_cast<int32_t>(first.size()) * 8;
        dn.DecodeValSpecific(v.get(), FromOctets(Cat(first, name)), pos, kPreserve);
        ASSERT_NE(Xso(v.get()), nullptr);
        EXPECT_EQ(Xso(v.get())->TailLabelIdx, Arr(v.get())->GetSize());
        CZuBitString again = FromOctets(first);
        dn.EncodeValSpecific(v.get(), again, kPreserve);
        EXPECT_EQ(Octets(again), Cat(first, name));
    }
}

// A label of 64 to 255 characters cannot be sent: the check refuses it, and with checks off the
// encoder refuses it instead of writing a length octet that reads back as a pointer.
TEST(DNSDomainName, LabelsLongerThan63AreRefused)
{
    CDNSDomainName dn(1, 1, 63, 0, 1);
    for (size_t n : {63u, 64u, 192u, 255u}) {
        SCOPED_TRACE(n);
        auto v = NewDV(dn);
        const std::string label(n, 'a');
        v->FromStr((label + ".example").c_str(), nullptr);
        ASSERT_EQ(Arr(v.get())->GetSize(), 2);
        CZuBitString out;
        if (n == 63) {
            EXPECT_EQ(CZuDVRef(v.get(), 1).Validate(0), nullptr);
            dn.EncodeValSpecific(v.get(), out, 0);
            EXPECT_EQ(Octets(out)[0], 63);
            continue;
        }
        EXPECT_NE(CZuDVRef(v.get(), 1).Validate(0), nullptr);
        try {
            dn.EncodeValSpecific(v.get(), out, 0);
            ADD_FAILURE() << "encoded " << Octets(out)[0];
        } catch (const CZuExceptionDV& e) {
            EXPECT_EQ(e.GetCode(), 62015);
        }
    }
    // Without a label limit of its own the encoder still refuses such a label.
    CDNSDomainName open(1, 1, 0, 0, 0);
    auto w = NewDV(open);
    w->FromStr((std::string(64, 'b') + ".c").c_str(), nullptr);
    CZuBitString out;
    EXPECT_THROW(open.EncodeValSpecific(w.get(), out, 0), CZuExceptionDV);
}

namespace {

// A character string of a class of its own that decodes as its base does: a name whose labels are
// of this class has them read by the descriptor's own decoding, not by the name decoder's direct
// reading of plain labels.
class CLabelOfOwnClass : public CZuDTDCharStr
{
public:
    CLabelOfOwnClass() : CZuDTDCharStr(8, FALSE, 0, FALSE) {}
};

class CNameWithOwnLabelClass : public CDNSDomainName
{
public:
    CNameWithOwnLabelClass(int32_t rootTerm, int32_t keep, int32_t prefixBase)
        : CDNSDomainName(rootTerm, keep, 63, prefixBase, 1)
    {
        m_pElementDTD = Adopt(std::make_unique<CLabelOfOwnClass>());
    }
};

// Everything a decode leaves: each label's size and octets, the end, the recorded pointer, or
// the error with its text.
std::string FullOutcome(const CDNSDomainName& d, CZuDV* v, const CZuBitString& bits, int32_t pos)
{
    std::string out;
    try {
        d.DecodeValSpecific(v, bits, pos, kPreserve);
    } catch (const CExceptionEx& e) {
        out = "error " + std::to_string(e.GetCode()) + " " + e.GetErrorText().GetString() + ";";
    }
    const CZuDVArray* arr = Arr(v);
    for (int32_t i = 0; i < arr->GetSize(); ++i) {
        const CZuDVCharStr* label = ZuAsCharStrDV(arr->GetElement(i));
        if (!label) return out + " not a label";
        const CZuCharString& chars = label->GetChars();
        out += " " + std::to_string(chars.GetLength()) + (chars.IsWide() ? "w:" : ":");
        for (int32_t k = 0; k < chars.GetLength(); ++k)
            out += std::to_string(chars.GetAt(k)) + ",";
    }
    const auto* xso = Xso(v);
    return out + " end " + std::to_string(pos) +
           (xso ? " tail " + std::to_string(xso->TailLabelIdx) + "@" + std::to_string(xso->TailOffset) : "");
}

} // namespace

// Labels read directly from the octets give, on random and garbled data, fresh and reused values,
// whole strings and views that begin inside an octet, exactly what the label descriptor's own
// decoding gives: texts, sizes, ends, pointers and errors.
TEST(DNSDomainName, PlainLabelsReadDirectlyEqualTheLabelDescriptorsDecoding)
{
    const struct
    {
        int32_t rootTerm, keep, prefixBase;
    } kinds[] = {{1, 1, 0}, {0, 1, 0}, {1, 0, 1}, {0, 0, 1}};
    uint32_t seed = 4242;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0xFF;
    };
    int named = 0;
    for (const auto& k : kinds) {
        CDNSDomainName direct(k.rootTerm, k.keep, 63, k.prefixBase, 1);
        CNameWithOwnLabelClass general(k.rootTerm, k.keep, k.prefixBase);
        auto reusedDirect = NewDV(direct);
        auto reusedGeneral = NewDV(general);
        for (int round = 0; round < 2000; ++round) {
            std::vector<int> msg(1 + next() % 120);
            for (int& o : msg) {
                const uint32_t r = next();
                // Short labels of any octets, long labels, pointers backwards, reserved tags.
                o = r < 90    ? static_cast<int>(r % 9)
                    : r < 110 ? static_cast<int>(next() % 64)
                    : r < 150 ? static_cast<int>(0xC0 | (next() % 2))
                    : r < 155 ? static_cast<int>(0x40 | (next() & 0x3F))
                              : static_cast<int>(next());
            }
            size_t start = next() % msg.size();
            if (round % 2 == 0) {
                // Well-formed labels of any octets from a random place, ended by the root label or
                // a pointer backwards, now and then with one octet garbled.
                size_t at = start;
                const int count = 1 + static_cast<int>(next() % 5);
                for (int l = 0; l < count; ++l) {
                    const int len = next() < 230 ? 1 + static_cast<int>(next() % 12) : static_cast<int>(next() % 64);
                    if (at + static_cast<size_t>(len) + 2 > msg.size()) break;
                    msg[at++] = len;
                    for (int c = 0; c < len; ++c)
                        msg[at++] = static_cast<int>(next());
                }
                if (at + 1 < msg.size()) {
                    const bool pointer = at > 0 && next() < 100;
                    msg[at] = pointer ? 0xC0 : 0;
                    if (pointer) msg[at + 1] = static_cast<int>(next() % at);
                }
                if (next() < 40) msg[next() % msg.size()] = static_cast<int>(next());
            }
            CZuBitString bits = FromOctets(msg);
            if (round % 4 == 1) bits.SetBitLength(bits.GetLengthInBits() - 1 - next() % 7);
            CZuBitString parent = FromOctets({0x5A});
            const UINT shift = 1 + round % 7;
            parent.SetBitLength(shift);
            for (UINT i = 0; i < bits.GetLengthInBits(); ++i)
                parent.AppendBits(bits.GetBits(i, 1, 0), 1, 0);
            CZuBitString view(&parent, static_cast<int>(shift));
            view.SetBitLength(bits.GetLengthInBits());
            const int32_t pos = static_cast<int32_t>(start) * 8 + (round % 9 == 0 ? 3 : 0);
            for (const CZuBitString* b : {&bits, &view}) {
                auto freshDirect = NewDV(direct);
                auto freshGeneral = NewDV(general);
                const std::string want = FullOutcome(general, freshGeneral.get(), *b, pos);
                EXPECT_EQ(FullOutcome(direct, freshDirect.get(), *b, pos), want) << round;
                EXPECT_EQ(FullOutcome(direct, reusedDirect.get(), *b, pos),
                          FullOutcome(general, reusedGeneral.get(), *b, pos))
                    << round;
                if (want.rfind("error", 0) != 0 && want.find(':') != std::string::npos) ++named;
            }
        }
    }
    EXPECT_GT(named, 1500);
}
