// The menus of this edition: a bar with the items of every edition trimmed as start-up does.
#include "app/core/MenuTrim.h"

#include <gtest/gtest.h>

#include <string>

namespace {

CZuMenuEntry Item(int32_t id, const char* text)
{
    CZuMenuEntry e;
    e.id = id;
    e.text = text;
    return e;
}
CZuMenuEntry Sep()
{
    CZuMenuEntry e;
    e.separator = true;
    return e;
}
CZuMenuEntry Pop(const char* text, std::vector<CZuMenuEntry> items)
{
    CZuMenuEntry e;
    e.popup = true;
    e.text = text;
    e.items = std::move(items);
    return e;
}
// The menu as "text|text|-|..." with "[...]" for a popup's items.
std::string Shape(const std::vector<CZuMenuEntry>& items)
{
    std::string s;
    for (const CZuMenuEntry& e : items) {
        if (!s.empty()) s += "|";
        s += e.separator ? "-" : e.popup ? std::string(e.text) + "[" + Shape(e.items) + "]" : std::string(e.text);
    }
    return s;
}

TEST(MenuTrim, TheFullBarBecomesThisEditionsMenus)
{
    std::vector<CZuMenuEntry> bar = {
        Pop("&File", {Item(57600, "&Open"), Pop("New", {Item(34929, "Flowchart"), Item(34930, "Script")}), Sep(),
                      Item(34873, "&Export..."), Item(34874, "Select as Target"), Item(34875, "Compare to Target"),
                      Sep(), Item(57665, "E&xit")}),
        Pop("&Edit",
            {Item(57643, "&Undo"), Sep(), Item(32806, "Paste Inverted"), Item(34961, "Move to &Next"), Sep(),
             Item(34965, "Mark with Color..."), Item(34966, "Clear Color"), Pop("Advanced", {Item(1, "a")}), Sep()}),
        Pop("&View", {Item(32771, "&Output"),
                      Pop("Output &Details Level",
                          {Item(34913, "minimal"), Item(34915, "full"), Sep(), Pop("Advanced", {Item(2, "x")}),
                           Item(34964, "filter..."), Item(34968, "Show Timestamps")}),
                      Item(32845, "Se&quencer")}),
        Pop("&Run", {Item(32776, "&Run"), Item(1, "1"), Item(2, "2"), Item(3, "3"), Item(4, "4"), Item(5, "5"),
                     Item(34928, "&Check Constraints"), Item(6, "6"), Pop("Execution Platform", {Item(7, "p")}),
                     Item(32786, "Save &Log...")}),
        Pop("&Tools", {Item(3, "&PDU Wizard"), Item(32850, "&Options..."),
                       Pop("Advanced", {Item(4, "Recompile"), Item(5, "Change Programming &Language")})}),
    };
    ZuTrimMenusToEdition(bar);
    EXPECT_EQ(Shape({bar[0]}), "&File[&Open|New|-|E&xit]");
    EXPECT_EQ(bar[0].items[1].id, kZuNewFlowchartCommand);
    EXPECT_TRUE(bar[0].items[1].madeCommand);
    EXPECT_EQ(Shape({bar[1]}), "&Edit[&Undo]");
    EXPECT_EQ(Shape({bar[2]}), "&View[&Output|Output &Details Level[minimal|full]]");
    EXPECT_EQ(Shape({bar[3]}), "&Run[&Run|1|2|3|4|5|6]");
    EXPECT_EQ(Shape({bar[4]}), "&Tools[&Options...]");
}

TEST(MenuTrim, OnlyMinimalAndFullStayInOutputDetailsLevel)
{
    std::vector<CZuMenuEntry> bar = {
        Pop("&View", {Item(32771, "&Output"),
                      Pop("Output &Details Level",
                          {Item(34913, "minimal"), Item(34915, "full"), Sep(),
                           Pop("Advanced", {Item(34912, "disabled"), Item(34914, "brief"), Item(34921, "packets-")}),
                           Item(34964, "filter..."), Item(34968, "Show Timestamps")})}),
    };
    ZuTrimMenusToEdition(bar);
    EXPECT_EQ(Shape(bar), "&View[&Output|Output &Details Level[minimal|full]]");
}

TEST(MenuTrim, ASmallerBarKeepsWhatDoesNotMatchAndLosesStraySeparators)
{
    std::vector<CZuMenuEntry> bar = {
        Pop("&File", {Sep(), Item(57600, "&New"), Item(57601, "&Open..."), Sep(), Sep(), Item(57665, "E&xit"), Sep()}),
        Pop("&Tools", {Item(32850, "&Options...")}),
        Pop("&Run", {Item(32776, "&Run")}),
    };
    ZuTrimMenusToEdition(bar);
    EXPECT_EQ(Shape(bar), "&File[&New|&Open...|-|E&xit]|&Tools[&Options...]|&Run[&Run]");
    EXPECT_FALSE(bar[0].items[1].madeCommand);
}

} // namespace
