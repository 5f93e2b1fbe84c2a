// Listings in received order: a MIME head whose header lines arrive out of member order is listed
// by the stack's value rows as it arrived, in the order in which `tshark -T json` shows the same
// message (carried as message/rfc822 in an HTTP response, which tshark hands to its IMF
// dissector).
#include "tests/ntp_quic_mime/MIMEGrammarTestUtil.h"
#include "tests/support/TsharkOrder.h"

#include "stack/capture/ViewRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char kMessage[] = "MIME-Version: 1.0\r\n"
                        "Content-Description: greeting\r\n"
                        "Content-Type: text/plain\r\n"
                        "\r\n"
                        "hello\r\n";

TEST(MIMEListing, HeadersOutOfOrderAreListedAsReceivedAsTsharkShowsThem)
{
    CIMFMessage* entity = mimetest::Built().m_BodyType->GetEntityType();
    ASSERT_TRUE(entity->HasUnorderedMbrs());
    // Decoded through the frame, as received data is: the values get their encoding positions.
    std::unique_ptr<CZuDV> v = mimetest::NewVal(entity);
    const std::string text(kMessage);
    const CZuBitString bits(text.data(), static_cast<int>(text.size()));
    CZuExceptions errors;
    int32_t pos = 0;
    entity->AsDTD()->Decode(v.get(), bits, pos, &errors, 0);
    ASSERT_EQ(errors.GetSize(), 0);
    CViewList rows;
    CZuViewListArgs args;
    args.bWithPositions = false;
    DV2ViewList(rows, "Message", v.get(), args, 0, false, nullptr);
    std::vector<std::string> ours;
    for (const view_data& row : rows) {
        if (row.level != 1) continue;
        CString name = row.text;
        const int dots = name.Find("..");
        if (dots >= 0) name = name.Left(dots);
        ours.push_back(name.GetString());
    }
    ASSERT_EQ(ours, (std::vector<std::string>{"MIME-Version", "Content-Description", "Content-Type", "Message-Body"}));

    const std::string body(kMessage);
    const std::string http =
        "HTTP/1.1 200 OK\r\nContent-Type: message/rfc822\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n" + body;
    std::string error;
    const auto shown = ZuTsharkFieldOrder(http, 80, 40000,
                                          {"imf.mime_version", "imf.content.description", "imf.content.type"}, &error);
    ASSERT_FALSE(shown.empty()) << error;
    // tshark's IMF fields by our member names.
    std::vector<std::string> theirs;
    for (const auto& f : shown)
        theirs.push_back(f.first == "imf.mime_version"          ? "MIME-Version"
                         : f.first == "imf.content.description" ? "Content-Description"
                                                                : "Content-Type");
    ours.pop_back(); // the body has no header field in tshark's listing
    EXPECT_EQ(ours, theirs);
}

} // namespace
