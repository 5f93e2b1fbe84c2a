#include "ui/widgets/model/MenuRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
// A menu written as a string: '-' a separator, a letter a command, '(' ... ')' a sub-menu.
struct Menu : IMenuItems
{
    struct Item
    {
        char kind;
        std::unique_ptr<Menu> sub;
    };
    std::vector<Item> items;

    static std::unique_ptr<Menu> Parse(const std::string& text, size_t& i)
    {
        auto m = std::make_unique<Menu>();
        while (i < text.size() && text[i] != ')') {
            if (text[i] == '(') {
                ++i;
                m->items.push_back({'s', Parse(text, i)});
            } else
                m->items.push_back({text[i], nullptr});
            ++i;
        }
        return m;
    }
    std::string Text() const
    {
        std::string s;
        for (const Item& it : items)
            s += it.sub ? "(" + it.sub->Text() + ")" : std::string(1, it.kind);
        return s;
    }
    int GetCount() override { return int(items.size()); }
    bool IsSeparator(int i) override { return items[size_t(i)].kind == '-'; }
    bool HasSubMenu(int i) override { return items[size_t(i)].sub != nullptr; }
    void CleanSubMenu(int i) override { ZuRemoveRedundantSeparators(*items[size_t(i)].sub); }
    void Delete(int i) override { items.erase(items.begin() + i); }
};

std::string Clean(const std::string& text)
{
    size_t i = 0;
    auto m = Menu::Parse(text, i);
    ZuRemoveRedundantSeparators(*m);
    return m->Text();
}
} // namespace

TEST(MenuRules, RedundantSeparatorsGo)
{
    EXPECT_EQ(Clean("a--"), "a");     // two at the end: both go
    EXPECT_EQ(Clean("a---b"), "a-b"); // three in a row: the first stays
    EXPECT_EQ(Clean("-a-b"), "a-b");  // leading
    EXPECT_EQ(Clean("a(-b--)-c"), "a(b)-c");
    EXPECT_EQ(Clean("---"), "");
    EXPECT_EQ(Clean(""), "");
}

TEST(MenuRules, IconPlanLeavesMenusWithoutImagesAlone)
{
    EXPECT_FALSE(ZuPlanMenuIcons({{true, false}, {true, false}}).attachImages);
    const CMenuIconPlan shared = ZuPlanMenuIcons({{false, false}, {true, false}});
    EXPECT_TRUE(shared.attachImages);
    EXPECT_TRUE(shared.sharedCheckColumn);
    const CMenuIconPlan own = ZuPlanMenuIcons({{false, false}, {false, true}});
    EXPECT_TRUE(own.attachImages);
    EXPECT_FALSE(own.sharedCheckColumn);
}

TEST(MenuRules, UpdateSteps)
{
    EXPECT_TRUE(ZuMenuUpdateStep(0, false, 0).skip);
    const CMenuUpdateStep plain = ZuMenuUpdateStep(100, false, 0);
    EXPECT_EQ(plain.updateId, 100u);
    EXPECT_TRUE(plain.disableWithoutHandler);
    EXPECT_FALSE(ZuMenuUpdateStep(0xF060, false, 0).disableWithoutHandler);
    const CMenuUpdateStep sub = ZuMenuUpdateStep(0xFFFFFFFF, true, 205);
    EXPECT_EQ(sub.updateId, 205u);
    EXPECT_FALSE(sub.disableWithoutHandler);
    EXPECT_TRUE(ZuMenuUpdateStep(0xFFFFFFFF, true, 0).skip);
    EXPECT_TRUE(ZuMenuUpdateStep(0xFFFFFFFF, true, 0xFFFFFFFF).skip);
    EXPECT_EQ(ZuMenuImageKey(10, kZuImageHot), 42u);
}
