#include "FieldTestTypes.h"

#include "datatypes/model/DVStrings.h"

#include <gtest/gtest.h>

using namespace ftest;

namespace {

bool FakeVendors(uint32_t oui, CString& shortName, CString& fullName)
{
    if (oui == 0x00000C) {
        shortName = "Cisco";
        fullName = "Cisco Systems, Inc";
        return true;
    }
    if (oui == 0x0050F2) {
        fullName = "Microsoft Corp.";
        return true;
    }
    return false;
}

std::string Decorations(CMACAddress& mac, const std::vector<BYTE>& octets, DWORD flags)
{
    std::unique_ptr<CZuDV> v(mac.CreateDV(0, nullptr, -1));
    static_cast<CZuDVOctetStr*>(v.get())->SetData(octets.data(), static_cast<UINT>(octets.size()));
    CString text;
    mac.FormatValDecorations(v.get(), text, flags);
    return std::string(text);
}

TEST(MACAddress, BroadcastNameAndVendorDecoration)
{
    ZuSetOUILookupHook(&FakeVendors);
    CMACAddress mac;
    // Six octets, one named value.
    EXPECT_EQ(mac.GetFixedSize(), 6);
    ASSERT_EQ(mac.GetNamedValCount(), 1);
    EXPECT_STREQ(mac.GetNamedVal(0).ident.GetIdText(), "broadcast");
    EXPECT_EQ(Decorations(mac, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0), " (broadcast)");
    EXPECT_EQ(Decorations(mac, {0x00, 0x00, 0x0C, 1, 2, 3}, 0), " (Cisco)");
    EXPECT_EQ(Decorations(mac, {0x00, 0x50, 0xF2, 1, 2, 3}, 0), " (Microsoft Corp.)"); // no short name
    EXPECT_EQ(Decorations(mac, {0x00, 0x00, 0x0C, 1, 2, 3}, 0x10), "");
    EXPECT_EQ(Decorations(mac, {0x00, 0x00, 0x0C, 1, 2, 3}, 0x80), "");
    EXPECT_EQ(Decorations(mac, {0x00, 0x00}, 0), "");
    // A clone keeps the named value.
    auto copy = mac.Clone(FALSE);
    EXPECT_EQ(Decorations(*dynamic_cast<CMACAddress*>(copy.get()), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0),
              " (broadcast)");
    // Decoding takes exactly six octets.
    auto v = NewDV(mac);
    int32_t pos = 0;
    mac.DecodeValSpecific(v.get(), FromOctets({0, 0, 0x0C, 1, 2, 3, 4}), pos, 0);
    EXPECT_EQ(pos, 48);
    ZuSetOUILookupHook(nullptr);
}

TEST(VendorMap, AddingTwiceKeepsOneEntryWithTheLastNames)
{
    // Keys far from any real OUI: bits 24..31 set, which no address can produce.
    const uint32_t key = 0x7F000001;
    const int64_t before = g_ouiVendorMap.GetCount();
    ZuAddVendor(key, "First", "First Ltd");
    ZuAddVendor(key, "Second", "Second Ltd");
    EXPECT_EQ(g_ouiVendorMap.GetCount(), before + 1);
    const auto* a = g_ouiVendorMap.GetAssocAt(key);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->value.GetAliasText(), "Second");
    EXPECT_STREQ(a->value.GetIdText(), "Second Ltd");
    EXPECT_EQ(a->value.GetOwnership(), 0u);
    // An empty alias shows the id.
    static const char kBare[] = "Bare Vendor";
    ZuAddVendor(0x00ABCD, "", kBare);
    CString text;
    const BYTE octets[3] = {0x00, 0xAB, 0xCD};
    AppendMACVendorName(octets, 24, text);
    EXPECT_EQ(std::string(text), " (Bare Vendor)");
    CString none;
    AppendMACVendorName(octets, 23, none);
    EXPECT_TRUE(none.IsEmpty());
}

} // namespace
