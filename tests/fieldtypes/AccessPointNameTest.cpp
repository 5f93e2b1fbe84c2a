// Access point names: the label form, the dotted text form, the text both ways and the display.
#include "fieldtypes/telecom/AccessPointName.h"
#include "FieldTestTypes.h"

#include <gtest/gtest.h>

#include <string>

using namespace ftest;

namespace {

void AppendChars(CZuBitString& bits, const std::string& s)
{
    for (char c : s)
        bits.AppendBits(static_cast<unsigned char>(c), 8, 0);
}

std::vector<std::string> Labels(const CZuDV* v)
{
    const CString text = C3GPPAPN::GetAPNText(static_cast<const CZuDVArray*>(v));
    std::vector<std::string> out;
    const auto* a = static_cast<const CZuDVArray*>(v);
    std::string s(text.GetString());
    size_t pos = 0;
    for (int32_t i = 0; i < a->GetSize(); ++i) {
        const size_t dot = s.find('.', pos);
        out.push_back(s.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos));
        pos = dot == std::string::npos ? s.size() : dot + 1;
    }
    return out;
}

int64_t LengthAt(CZuDV* v, int32_t i)
{
    return GetInt(static_cast<CZuDVArray*>(v)->GetElement(i), "Length");
}

} // namespace

TEST(AccessPointName, LabelFormDecodesAndEncodes)
{
    C3GPPAPN* apn = C3GPPAPN::GetShared();
    auto v = NewDV(*apn);
    CZuBitString in;
    in.AppendBits(8, 8, 0);
    AppendChars(in, "internet");
    int32_t pos = 0;
    v->DecodeSpecific(in, pos, 0);
    EXPECT_EQ(pos, 72);
    ASSERT_EQ(static_cast<CZuDVArray*>(v.get())->GetSize(), 1);
    EXPECT_EQ(LengthAt(v.get(), 0), 8);
    EXPECT_EQ(C3GPPAPN::GetAPNText(static_cast<CZuDVArray*>(v.get())), "internet");
    EXPECT_EQ(Octets(Encode(v.get())), Octets(in));
    // A length past the end of the data.
    CZuBitString shortIn;
    shortIn.AppendBits(5, 8, 0);
    AppendChars(shortIn, "ab");
    auto s = NewDV(*apn);
    EXPECT_EQ(Decode(s.get(), shortIn), (std::vector<int32_t>{61265}));
}

TEST(AccessPointName, TextParsing)
{
    const struct
    {
        const char* text;
        std::vector<std::string> labels;
    } cases[] = {{"ab.c", {"ab", "c"}},
                 {"ab.c.", {"ab", "c"}},
                 {".ab", {"", "ab"}},
                 {"a..b", {"a", "", "b"}},
                 {"", {}},
                 {"mms.operator.com", {"mms", "operator", "com"}}};
    for (const auto& c : cases) {
        auto v = NewDV(*C3GPPAPN::GetShared());
        EXPECT_TRUE(v->FromStr(c.text, nullptr));
        EXPECT_EQ(Labels(v.get()), c.labels) << c.text;
        for (size_t i = 0; i < c.labels.size(); ++i)
            EXPECT_EQ(LengthAt(v.get(), static_cast<int32_t>(i)), static_cast<int64_t>(c.labels[i].size()));
    }
    // The lengths written follow the labels set from text.
    auto v = NewDV(*C3GPPAPN::GetShared());
    v->FromStr("ab.c", nullptr);
    EXPECT_EQ(Octets(Encode(v.get())), (std::vector<int>{2, 'a', 'b', 1, 'c'}));
}

TEST(AccessPointName, DottedFormOnlyWithTheFlag)
{
    C3GPPAPN dotted(1);
    const CZuBitString in = FromOctets({'a', '.', 'b', 0});
    auto v = NewDV(dotted);
    int32_t pos = 0;
    v->DecodeSpecific(in, pos, 0);
    EXPECT_EQ(pos, 32);
    EXPECT_EQ(Labels(v.get()), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(C3GPPAPN::IsDotted(v.get()));
    EXPECT_EQ(Octets(Encode(v.get(), 0x2000)), (std::vector<int>{'a', '.', 'b', 0}));
    EXPECT_EQ(Octets(Encode(v.get())), (std::vector<int>{1, 'a', 1, 'b'}));
    EXPECT_EQ(Octets(Encode(v.get(), 0x800)), (std::vector<int>{'a', '.', 'b', 0}));
    // Without the zero octet the end of the data ends the name.
    auto w = NewDV(dotted);
    EXPECT_TRUE(Decode(w.get(), FromOctets({'x', '.', 'y'})).empty());
    EXPECT_EQ(Labels(w.get()), (std::vector<std::string>{"x", "y"}));

    // The type without the flag never reads or writes the dotted form.
    C3GPPAPN* plain = C3GPPAPN::GetShared();
    auto p = NewDV(*plain);
    p->FromStr("a.b", nullptr);
    EXPECT_EQ(Octets(Encode(p.get(), 0x800)), (std::vector<int>{1, 'a', 1, 'b'}));
    auto q = NewDV(*plain);
    EXPECT_TRUE(Decode(q.get(), FromOctets({1, 'a', 3, 'x', '.', 'y'})).empty());
    EXPECT_EQ(static_cast<CZuDVArray*>(q.get())->GetSize(), 2);
    EXPECT_FALSE(C3GPPAPN::IsDotted(q.get()));
}

TEST(AccessPointName, WellFormedLabelsAreNeverTakenForDottedText)
{
    // A '.' inside a label, and a label of 46 octets (length octet 0x2E), stay in the label form.
    C3GPPAPN dotted(1);
    auto v = NewDV(dotted);
    EXPECT_TRUE(Decode(v.get(), FromOctets({3, 'x', '.', 'y', 1, 'z'})).empty());
    EXPECT_FALSE(C3GPPAPN::IsDotted(v.get()));
    ASSERT_EQ(static_cast<CZuDVArray*>(v.get())->GetSize(), 2);
    EXPECT_EQ(LengthAt(v.get(), 0), 3);
    EXPECT_EQ(C3GPPAPN::GetAPNText(static_cast<CZuDVArray*>(v.get())), "x.y.z");
    std::vector<int> long46{0x2E};
    for (int i = 0; i < 46; ++i)
        long46.push_back('a' + i % 26);
    auto w = NewDV(dotted);
    EXPECT_TRUE(Decode(w.get(), FromOctets(long46)).empty());
    EXPECT_FALSE(C3GPPAPN::IsDotted(w.get()));
    ASSERT_EQ(static_cast<CZuDVArray*>(w.get())->GetSize(), 1);
    EXPECT_EQ(LengthAt(w.get(), 0), 46);
    EXPECT_EQ(Octets(Encode(w.get(), 0x2000)), long46);
}

TEST(AccessPointName, DisplayAndKind)
{
    C3GPPAPN* apn = C3GPPAPN::GetShared();
    auto v = NewDV(*apn);
    v->FromStr("x.y", nullptr);
    CString line = "APN";
    apn->FormatValDecorations(v.get(), line, 0);
    EXPECT_EQ(std::string(line), "APN: x.y");
    CString compact = "anything";
    apn->FormatValDecorations(v.get(), compact, 0x1000);
    EXPECT_EQ(std::string(compact), "x.y");
    CString bare = "APN";
    apn->FormatValDecorations(v.get(), bare, 0x10);
    EXPECT_EQ(std::string(bare), "APN");
    EXPECT_EQ(std::string(v->GetKindName()), "APN");
    EXPECT_NE(apn->GetKindDescr().Find("representing APN"), -1);
    // At least one label.
    auto empty = NewDV(*apn);
    EXPECT_FALSE(apn->Check(empty.get(), 0, nullptr));
    EXPECT_TRUE(apn->Check(v.get(), 0, nullptr));
    std::unique_ptr<CZuDTD> clone(C3GPPAPN(1).Clone(TRUE));
    auto* c = dynamic_cast<C3GPPAPN*>(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_nDottedForm, 1);
}
