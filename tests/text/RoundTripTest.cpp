// Property: whatever a text type reads with the kept form it writes back as the same characters,
// and damaged input fails cleanly. Mutated HTTP heads through the hand-built grammar.
#include "HttpGrammar.h"
#include "TextTestUtil.h"

#include <gtest/gtest.h>

#include <random>

using namespace txttest;

namespace {

const char kHead[] = "GET /a/b?c=%20 HTTP/1.1\r\n"
                     "Host: 127.0.0.1:8080\r\n"
                     "Accept: text/html, */*;q=0.8\r\n"
                     "If-Match: \"x y\\\"z\", W/\"2\"\r\n"
                     "X-Spaced:   a  b\t \r\n"
                     "\r\n";

TEST(TextRoundTrip, MutatedHeadsReadBackAsTheyWereRead)
{
    CHttpGrammar g;
    std::mt19937 rng(20261217);
    const std::string base(kHead);
    const char pieces[] = {' ', '\t', ':', '"', '\\', '\r', '\n', 'a', '/', ',', '\x80', '\0'};
    int decoded = 0;
    for (int round = 0; round < 1500; ++round) {
        std::string text = base;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = rng() % text.size();
            const char c = pieces[rng() % sizeof(pieces)];
            switch (rng() % 3) {
            case 0: text[at] = c; break;
            case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
            default: text.erase(at, 1); break;
            }
        }
        SCOPED_TRACE(text);
        auto v = NewVal(g.message);
        CZuExceptions errors;
        int32_t end = 0;
        if (Decode(g.message, v.get(), text, errors, ZU_TXT_KEEP_FORM, &end) != 0) {
            for (int32_t i = 0; i < errors.GetSize(); ++i)
                EXPECT_NE(errors[i]->GetCode(), 0);
            continue;
        }
        ++decoded;
        ASSERT_EQ(end % 8, 0);
        EXPECT_EQ(Encode(g.message, v.get(), ZU_TXT_KEEP_FORM), text.substr(0, static_cast<size_t>(end / 8)));
    }
    EXPECT_GT(decoded, 100);
}

} // namespace
