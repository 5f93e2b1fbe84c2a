// Listings in received order: the stack's value rows show the members of a TLV PDU with free
// member order (a TLS ClientHello's extension list) by encoding position, so a list whose
// extensions arrive in reverse member order lists them as they arrived, in the order in which
// `tshark -T json` shows the same record.
#include "tests/ip/TLSHelloExtensionsSupport.h"
#include "tests/support/TsharkOrder.h"

#include "stack/capture/ViewRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tlstest::Bytes;

// The reverse of member order: supported_versions (43), supported_groups (10), server_name (0) "a.example".
const Bytes kExtensions = {0x00, 0x2b, 0x00, 0x03, 0x02, 0x03, 0x04, 0x00, 0x0a, 0x00, 0x04,
                           0x00, 0x02, 0x00, 0x1d, 0x00, 0x00, 0x00, 0x0e, 0x00, 0x0c, 0x00,
                           0x00, 0x09, 'a',  '.',  'e',  'x',  'a',  'm',  'p',  'l',  'e'};

// A TLS record holding a ClientHello with the extensions.
std::string Record(const Bytes& extensions)
{
    Bytes hello = {0x03, 0x03};
    hello.resize(hello.size() + 32, 0);
    for (uint8_t b : Bytes{0x00, 0x00, 0x02, 0x13, 0x01, 0x01, 0x00})
        hello.push_back(b);
    hello.push_back(static_cast<uint8_t>(extensions.size() >> 8));
    hello.push_back(static_cast<uint8_t>(extensions.size()));
    hello.insert(hello.end(), extensions.begin(), extensions.end());
    Bytes handshake = {0x01, 0x00, static_cast<uint8_t>(hello.size() >> 8), static_cast<uint8_t>(hello.size())};
    handshake.insert(handshake.end(), hello.begin(), hello.end());
    Bytes record = {0x16, 0x03, 0x01, static_cast<uint8_t>(handshake.size() >> 8),
                    static_cast<uint8_t>(handshake.size())};
    record.insert(record.end(), handshake.begin(), handshake.end());
    return std::string(record.begin(), record.end());
}

TEST(ListingOrder, TlvMembersInReverseOrderAreListedAsReceivedAsTsharkShowsThem)
{
    const CZuDTD* list = tlstest::Shared().Client();
    ASSERT_TRUE(list->HasUnorderedMbrs());
    tlstest::CDecoded d = tlstest::DecodeList(list, tlstest::Block(kExtensions));
    ASSERT_TRUE(d.errors.empty()) << d.errors.front();
    CViewList rows;
    CZuViewListArgs args;
    args.bWithPositions = false;
    DV2ViewList(rows, "Extensions", d.val.get(), args, 0, false, nullptr);
    // The extension types of the list's rows (the list's own length first).
    std::vector<std::string> ours;
    for (const view_data& row : rows) {
        if (row.level != 1) continue;
        CString name = row.text;
        const int dots = name.Find("..");
        if (dots >= 0) name = name.Left(dots);
        const int64_t type = tlstest::NumAt(d.val.get(), {name.GetString(), "Extension Type"});
        if (type >= 0) ours.push_back(std::to_string(type));
    }
    EXPECT_EQ(ours, (std::vector<std::string>{"43", "10", "0"}));
    std::string error;
    const auto shown = ZuTsharkFieldOrder(Record(kExtensions), 40000, 443, {"tls.handshake.extension.type"}, &error);
    ASSERT_FALSE(shown.empty()) << error;
    std::vector<std::string> theirs;
    for (const auto& f : shown)
        theirs.push_back(f.second);
    EXPECT_EQ(ours, theirs);
}

} // namespace
