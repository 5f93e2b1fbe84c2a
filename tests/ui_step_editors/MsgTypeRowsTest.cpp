// The PCO and PDU type list's columns and rows: the type column switched off, whole PCOs as
// "--- any PDU ---", same-type suffixes, further columns with an image column.
#include "ui/step_editors/model/MsgTypeRows.h"

#include "tests/ui_step_editors/TwoLayerRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class MsgTypeRows : public ::testing::Test, public CTwoLayerRegistry
{
protected:
    static std::vector<std::string> Texts(const ZuMsgTypeRow& row)
    {
        std::vector<std::string> out;
        for (const CString& t : row.texts)
            out.emplace_back(t.GetString());
        return out;
    }
};

TEST_F(MsgTypeRows, ColumnsInTheOrderTheyShow)
{
    CZuMsgTypeListLayout plain;
    auto cols = ZuMsgTypeListColumns(plain);
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_STREQ(cols[0].title.GetString(), "PCO (Layer)");
    EXPECT_EQ(cols[0].icon, 315u);
    EXPECT_STREQ(cols[1].title.GetString(), "PDU type");
    EXPECT_EQ(cols[1].icon, 147u);

    CZuMsgTypeListLayout pcosOnly;
    pcosOnly.showTypeColumn = 0;
    EXPECT_EQ(ZuMsgTypeListColumns(pcosOnly).size(), 1u);

    CZuMsgTypeListLayout extra;
    extra.extraTitles = {CString("Value"), CString("State"), CString("Note")};
    extra.extraIcons = {7, 8}; // the third has none
    extra.imageColumn = 1;
    cols = ZuMsgTypeListColumns(extra);
    ASSERT_EQ(cols.size(), 5u);
    EXPECT_EQ(cols[2].role, 0);
    EXPECT_EQ(cols[3].role, 1);
    EXPECT_EQ(cols[3].icon, 8u);
    EXPECT_EQ(cols[4].icon, 0u);
}

TEST_F(MsgTypeRows, RowsOfTypesAndWholePCOs)
{
    CZuGnrlzdPDUTypes types;
    types.Add(CZuGnrlzdPDUType(ip, &datagram));
    types.Add(CZuGnrlzdPDUType(udp));
    types.Add(CZuGnrlzdPDUType(ip, &datagram));
    CZuMsgTypeListLayout layout;
    const std::vector<CString> suffixes = {CString(" (1)"), CString(""), CString(" (2)")};
    auto rows = ZuMsgTypeListRows(layout, types, nullptr, nullptr, true, &suffixes);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Texts(rows[0]), (std::vector<std::string>{"IP", "Datagram (1)"}));
    EXPECT_EQ(Texts(rows[1]), (std::vector<std::string>{"UDP", "--- any PDU ---"}));
    EXPECT_EQ(Texts(rows[2]), (std::vector<std::string>{"IP", "Datagram (2)"}));

    rows = ZuMsgTypeListRows(layout, types, nullptr, nullptr, false, nullptr);
    EXPECT_EQ(Texts(rows[1]), (std::vector<std::string>{"", ""}));

    CZuMsgTypeListLayout pcosOnly;
    pcosOnly.showTypeColumn = 0;
    rows = ZuMsgTypeListRows(pcosOnly, types, nullptr, nullptr, true, nullptr);
    EXPECT_EQ(Texts(rows[1]), (std::vector<std::string>{"UDP"}));

    EXPECT_TRUE(ZuMsgTypeListRows(layout, CZuGnrlzdPDUTypes(), nullptr, nullptr, true, nullptr).empty());
}

TEST_F(MsgTypeRows, FurtherColumnsAndTheImageColumn)
{
    CZuGnrlzdPDUTypes types;
    types.Add(CZuGnrlzdPDUType(ip, &datagram));
    types.Add(CZuGnrlzdPDUType(udp));
    CZuMsgTypeListLayout layout;
    layout.extraTitles = {CString("On"), CString("Field")};
    layout.imageColumn = 0;
    // The second row's record is short: its missing text is empty.
    const std::vector<std::vector<CString>> texts = {{CString("yes"), CString("x")}, {CString("no")}};
    const std::vector<int32_t> images = {3, 5};
    auto rows = ZuMsgTypeListRows(layout, types, &texts, &images, true, nullptr);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Texts(rows[0]), (std::vector<std::string>{"IP", "Datagram", "yes", "x"}));
    EXPECT_EQ(Texts(rows[1]), (std::vector<std::string>{"UDP", "--- any PDU ---", "no", ""}));
    EXPECT_EQ(rows[0].image, 3);
    EXPECT_EQ(rows[1].image, 5);
    layout.imageColumn = -1;
    EXPECT_EQ(ZuMsgTypeListRows(layout, types, &texts, &images, true, nullptr)[0].image, -1);
}

} // namespace
