// The HTTP/3 field line's value keeps the resolved dynamic-table text and shows it: ", " and
// "dynamic value: " with the text or "unknown" for lines that refer to the dynamic table, nothing
// with display flag 0x10, and nothing for a static index or a literal name.
#include "fieldtypes/http3/HTTP3Header.h"

#include "datatypes/paths/ValRef.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CFieldLine
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDCharStr text;
    CZuDTDStruct indexed, postBase, staticLine, literal;
    CHTTP3Header line;
    CFieldLine()
    {
        indexed.AddMbr(CZuIdentified("Dynamic Index"), &u8, FALSE, nullptr);
        postBase.AddMbr(CZuIdentified("Index"), &u8, FALSE, nullptr);
        staticLine.AddMbr(CZuIdentified("Static Index"), &u8, FALSE, nullptr);
        literal.AddMbr(CZuIdentified("Name"), &text, FALSE, nullptr);
        line.AddAlt(CZuIdentified("Indexed Field Line"), &indexed);
        line.AddAlt(CZuIdentified("Indexed Field Line With Post-Base Index"), &postBase);
        line.AddAlt(CZuIdentified("Indexed Field Line (static)"), &staticLine);
        line.AddAlt(CZuIdentified("Literal Field Line With Literal Name"), &literal);
    }
    std::string Shown(int32_t alt, const char* resolved, DWORD flags = 0, const char* base = "")
    {
        std::unique_ptr<CZuDV> v = line.CreateDV(0, nullptr, -1);
        auto* u = ZuAsUnionDV(v.get());
        CZuDV* chosen = u->SelectAlt(alt, 0);
        auto* st = ZuAsStructuredDV(chosen);
        CZuDV* m = st->GetOrCreateSubVal(0, 0);
        if (auto* i = ZuAsIntegerDV(m))
            i->SetVal(3);
        else
            ZuAsCharStrDV(m)->SetChars(CZuCharString("x-a"));
        auto* hv = dynamic_cast<CHTTP3HeaderVal*>(v.get());
        EXPECT_NE(hv, nullptr);
        if (hv && resolved) hv->SetResolvedText(resolved);
        // A copy keeps the text.
        std::unique_ptr<CZuDV> copy = line.CreateDV(0, nullptr, -1);
        copy->CopyFrom(v.get(), ZU_COPY_EXACT);
        CString text(base);
        line.FormatValDecorations(copy.get(), text, flags);
        return text.GetString();
    }
};

TEST(HTTP3HeaderDisplay, DynamicReferencesShowTheirResolvedText)
{
    CFieldLine f;
    EXPECT_EQ(f.Shown(0, "x-a = 1", 0, "Indexed"), "Indexed, dynamic value: x-a = 1");
    EXPECT_EQ(f.Shown(1, nullptr, 0, "Post"), "Post, dynamic value: unknown");
    EXPECT_EQ(f.Shown(0, nullptr), "dynamic value: unknown");
    EXPECT_EQ(f.Shown(0, "x-a = 1", 0x10, "Indexed"), "Indexed");
    EXPECT_EQ(f.Shown(0, "x-a = 1", 0x80, "Indexed"), "Indexed");
    EXPECT_EQ(f.Shown(2, nullptr, 0, "Static"), "Static");
    EXPECT_EQ(f.Shown(3, nullptr, 0, "Literal"), "Literal");
}

} // namespace
