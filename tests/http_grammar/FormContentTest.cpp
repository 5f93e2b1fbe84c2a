// Form content: the "Message" type of the form-content PCO reads application/x-www-form-urlencoded
// bodies as raw key/value items, and the PCO's transformer finds such bodies in HTTP messages, in
// the message's own body or in one part of its multipart body, by the subtype alone.
#include "MessageTestUtil.h"

#include <string>
#include <utility>
#include <vector>

using namespace grammartest;

namespace {

TEST(HttpFormContent, TheMessageTypeOfTheFormPCO)
{
    CZuPCO& pco = FormPCO();
    ASSERT_EQ(pco.GetRegisteredTypeCount(), 1);
    EXPECT_STREQ(pco.GetRegisteredType(0)->GetIdText(), "Message");
    EXPECT_EQ(pco.GetRegisteredType(0)->GetRegFlags(), 0x30u);
    ASSERT_NE(FormMessage(), nullptr);
}

TEST(HttpFormContent, ItemsAreTheRawTextBetweenTheDelimiters)
{
    struct
    {
        const char* text;
        CItems items;
    } cases[] = {
        {"a=1&b", {{"a", "1"}, {"b", "<none>"}}},
        {"a=1&", {{"a", "1"}}},
        {"k=v&x=%20y+z", {{"k", "v"}, {"x", "%20y+z"}}},
        {"a=&b=2", {{"a", ""}, {"b", "2"}}},
        {"only", {{"only", "<none>"}}},
    };
    for (const auto& c : cases) {
        auto r = textvaluetest::Parse(FormMessage(), c.text);
        ASSERT_TRUE(r.ok) << c.text << ": " << r.error;
        EXPECT_EQ(r.pos, static_cast<int32_t>(std::string(c.text).size())) << c.text;
        EXPECT_EQ(Items(r.val.get()), c.items) << c.text;
        // The optional "&" after the last item is not written again.
        std::string text = c.text;
        if (text.back() == '&') text.pop_back();
        EXPECT_EQ(Write(r.val.get(), ZU_TXT_KEEP_FORM), text);
    }
    // A key needs a character; "=" or "&" do not belong to one.
    for (const char* text : {"=1", "a=1&&b"}) {
        auto r = textvaluetest::Parse(FormMessage(), text);
        EXPECT_FALSE(r.ok && r.pos == static_cast<int32_t>(std::string(text).size())) << text;
    }
}

std::string Post(const std::string& contentType, const std::string& body)
{
    return "POST /f HTTP/1.1\r\nHost: h\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string Multipart(const std::string& boundary, const std::string& partType, const std::string& partBody)
{
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--" + boundary +
           "\r\nContent-Type: " + partType + "\r\n\r\n" + partBody + "\r\n--" + boundary + "--\r\n";
}

TEST(HttpFormContent, TheTransformerFindsFormBodiesByTheirSubtype)
{
    EXPECT_EQ(FormSDUs(Post("application/x-www-form-urlencoded", "a=1&b")), (std::vector<std::string>{"a=1&b"}));
    EXPECT_EQ(FormSDUs(Post("text/x-www-form-urlencoded", "a=1")), (std::vector<std::string>{"a=1"}));
    EXPECT_TRUE(FormSDUs(Post("text/plain", "a=1")).empty());
    EXPECT_TRUE(FormSDUs("GET / HTTP/1.1\r\nHost: h\r\n\r\n").empty());
    // One part of a multipart body.
    const std::string body = Multipart("XyZ", "application/x-www-form-urlencoded", "k=v&x=%20y");
    EXPECT_EQ(FormSDUs(Post("multipart/form-data; boundary=XyZ", body)), (std::vector<std::string>{"k=v&x=%20y"}));
    // A multipart body inside a part is too deep.
    const std::string inner = Multipart("In", "application/x-www-form-urlencoded", "deep=1");
    const std::string outer = "--Out\r\nContent-Type: multipart/mixed; boundary=In\r\n\r\n" + inner + "\r\n--Out--\r\n";
    EXPECT_TRUE(FormSDUs(Post("multipart/mixed; boundary=Out", outer)).empty());
}

} // namespace
