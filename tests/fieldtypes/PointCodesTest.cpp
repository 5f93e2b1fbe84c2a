// SS7 signalling point codes: widths, octet parts, their encoding positions and the display.
#include "fieldtypes/telecom/PointCodes.h"
#include "FieldTestTypes.h"
#include "foundation/bits/TextStyle.h"
#include "foundation/text/HexText.h"

#include <gtest/gtest.h>

#include <string>

using namespace ftest;

namespace {

class CStyleScope
{
public:
    // As the protocol provider does, the style also sets the case of hex digits.
    explicit CStyleScope(int32_t style) : m_old(ZuIsLowercaseTextStyle()), m_oldHex(ZuLowercaseHexDigits)
    {
        ZuSetTextStyle(style);
        ZuLowercaseHexDigits = style != 0 ? TRUE : FALSE;
    }
    ~CStyleScope()
    {
        ZuSetTextStyle(m_old ? 1 : 0);
        ZuLowercaseHexDigits = m_oldHex;
    }
    CStyleScope(const CStyleScope&) = delete;
    CStyleScope& operator=(const CStyleScope&) = delete;

private:
    BOOL m_old;
    BOOL m_oldHex;
};

std::unique_ptr<CZuDV> Code(const CSS7SPC& dtd, int64_t n)
{
    auto v = NewDV(dtd);
    static_cast<CZuDVInteger*>(v.get())->SetVal(n);
    return v;
}

std::string Shown(const CSS7SPC& dtd, int64_t n, const CSS7PointCodeContext* ctx, DWORD flags = 0)
{
    auto v = Code(dtd, n);
    CString line = "SPC";
    dtd.FormatPointCodeDecorations(v.get(), line, flags, ctx);
    return std::string(line);
}

CZuPointCodeSettings Format383(bool hex = false)
{
    CZuPointCodeSettings f;
    f.widths[0] = 3;
    f.widths[1] = 8;
    f.widths[2] = 3;
    f.hex = hex ? 1 : 0;
    return f;
}

} // namespace

TEST(PointCodes, Widths)
{
    const struct
    {
        int32_t kind;
        int32_t width;
        int32_t bits;
    } cases[] = {{0, 16, 14}, {0, -1, 14}, {1, 16, 24}, {2, 16, 16}, {2, -1, 24}, {5, 16, 24}};
    for (const auto& c : cases)
        EXPECT_EQ(CSS7SPC(c.kind, 0, c.width).GetBitWidth(), c.bits) << c.kind << " " << c.width;
    EXPECT_EQ(CSS7SPC::GetShared()->GetBitWidth(), 14);
}

TEST(PointCodes, OctetPartsReadAndWriteTheCode)
{
    CSS7SPC ansi(1, 0, -1);
    auto v = Code(ansi, 0x010203);
    ASSERT_EQ(v->GetSubValCount(), 3);
    const auto part = [&](const char* name) {
        const int32_t i = v->GetSubValIdxByName(name);
        EXPECT_GE(i, 0) << name;
        return static_cast<CZuDVInteger*>(v->GetSubValAt(i));
    };
    EXPECT_EQ(part("Network Identifier")->GetVal(), 1);
    EXPECT_EQ(part("Network Cluster")->GetVal(), 2);
    EXPECT_EQ(part("Cluster Member")->GetVal(), 3);
    part("Network Cluster")->SetVal(511);
    EXPECT_EQ(static_cast<CZuDVInteger*>(v.get())->GetVal(), 0x01FF03);
    EXPECT_EQ(v->GetSubValIdxByName("network cluster"), -1);
    EXPECT_EQ(v->GetSubValAt(3), nullptr);
    EXPECT_EQ(v->GetSubValDTD(0), CSS7SPCPart::GetOctetDTD());
    EXPECT_EQ(std::string(v->GetSubValName(2, FALSE)), "Network Identifier");
    // An undefined code reads as 0 in its parts; writing one part defines it.
    auto u = NewDV(ansi);
    EXPECT_EQ(static_cast<CZuDVInteger*>(u->GetSubValAt(1))->GetVal(), 0);
    static_cast<CZuDVInteger*>(u->GetSubValAt(2))->SetVal(7);
    EXPECT_EQ(static_cast<CZuDVInteger*>(u.get())->GetVal(), 0x070000);

    CSS7SPC itu(0, 0, -1);
    auto w = Code(itu, 5330);
    EXPECT_EQ(w->GetSubValCount(), 0);
    EXPECT_EQ(w->GetSubValIdxByName("Cluster Member"), -1);
    EXPECT_EQ(w->GetSubValAt(0), nullptr);
}

TEST(PointCodes, PartsTakeTheOctetsOfTheEncoding)
{
    CSS7SPC ansi(1, 0, -1);
    auto v = Code(ansi, 0x010203);
    v->SetEncPos(CZuDV::EncPos(16, 39));
    for (int32_t i = 0; i < 3; ++i) {
        const CZuDV::EncPos p = v->GetSubValAt(i)->GetEncPos();
        EXPECT_EQ(p.valuePos.first, 16 + 8 * i);
        EXPECT_EQ(p.valuePos.last, 23 + 8 * i);
    }
    // Wire form: the integer's, most significant octet first with order 0.
    EXPECT_EQ(Octets(Encode(v.get())), (std::vector<int>{1, 2, 3}));
    auto back = NewDV(ansi);
    EXPECT_TRUE(Decode(back.get(), FromOctets({0xAB, 0x0C, 0x0D})).empty());
    EXPECT_EQ(static_cast<CZuDVInteger*>(back->GetSubValAt(2))->GetVal(), 0xAB);
    EXPECT_EQ(Decode(back.get(), FromOctets({1, 2})), (std::vector<int32_t>{61265}));
}

TEST(PointCodes, StructuredDisplay)
{
    CStyleScope upper(0);
    CSS7SPC itu(0, 0, -1);
    CSS7SPC ansi(1, 0, -1);
    CSS7SPC other(2, 0, 16);
    const CZuPointCodeSettings dec = Format383();
    const CZuPointCodeSettings hex = Format383(true);
    CSS7PointCodeContext ctx{&dec, false};
    CSS7PointCodeContext hexCtx{&hex, false};
    EXPECT_NE(Shown(itu, 5330, &ctx).find(" (2-154-2)"), std::string::npos) << Shown(itu, 5330, &ctx);
    EXPECT_NE(Shown(itu, 5330, &hexCtx).find(" (2-9A-2)"), std::string::npos);
    const int64_t abcd = (171 << 16) | (12 << 8) | 13;
    EXPECT_NE(Shown(ansi, abcd, &ctx).find(" (171-12-13)"), std::string::npos);
    EXPECT_NE(Shown(ansi, abcd, &hexCtx).find(" (AB-C-D)"), std::string::npos);
    {
        CStyleScope lower(1);
        EXPECT_NE(Shown(ansi, abcd, &hexCtx).find(" (ab-c-d)"), std::string::npos);
    }
    EXPECT_NE(Shown(other, 5330, &ctx).find(" (2-154-2)"), std::string::npos);
    CSS7PointCodeContext ctx888{&dec, true};
    EXPECT_NE(Shown(other, 5330, &ctx888).find(" (0-20-210)"), std::string::npos);
    EXPECT_EQ(Shown(itu, 5330, &ctx, 0x1000), "2-154-2");
    EXPECT_EQ(Shown(itu, 5330, &ctx, 0x10).find("2-154-2"), std::string::npos);

    // The default format: one part of 14 bits gives the plain number, so no text.
    const CZuPointCodeSettings def;
    CSS7PointCodeContext defCtx{&def, false};
    EXPECT_EQ(Shown(itu, 5330, &defCtx).find("("), std::string::npos);
    // No context or no format: the integer decorations only.
    EXPECT_EQ(Shown(itu, 5330, nullptr).find("2-154-2"), std::string::npos);
    CSS7PointCodeContext empty;
    EXPECT_EQ(Shown(itu, 5330, &empty).find("2-154-2"), std::string::npos);
    // An undefined value shows nothing and raises nothing.
    auto u = NewDV(itu);
    CString line;
    EXPECT_NO_THROW(itu.FormatPointCodeDecorations(u.get(), line, 0, &ctx));
}

TEST(PointCodes, AliasesMatchCodeAndMark)
{
    CZuPointCodeSettings f = Format383();
    f.aliases.Add(opc_alias{4660, 0, "STP-A"});
    CSS7PointCodeContext ctx{&f, false};
    EXPECT_NE(Shown(CSS7SPC(0, 0, -1), 4660, &ctx).find(" (STP-A)"), std::string::npos);
    const std::string ansiText = Shown(CSS7SPC(1, 0, -1), 4660, &ctx);
    EXPECT_EQ(ansiText.find("STP-A"), std::string::npos);
    EXPECT_NE(ansiText.find(" (0-18-52)"), std::string::npos) << ansiText;
    f.useAliases = 0;
    EXPECT_EQ(Shown(CSS7SPC(0, 0, -1), 4660, &ctx).find("STP-A"), std::string::npos);
    EXPECT_TRUE(ZuPointCodeText(0xFFFFFFFFu, false, f).IsEmpty());
    // An undefined-looking code -1 in a 32-bit field shows no point-code text.
    EXPECT_EQ(Shown(CSS7SPC(2, 0, 32), -1, &ctx).find("("), std::string::npos);
}

TEST(PointCodes, DecodingSettingsContext)
{
    static CZuPointCodeSettings installed = Format383();
    installed.aliases.RemoveAll();
    installed.aliases.Add(opc_alias{0x010203, 1, "SSP-B"});
    CSS7SPC itu(0, 0, -1);
    CSS7SPC ansi(1, 0, -1);
    // The defaults: the plain number, so no point-code text.
    CSS7PointCodeContext ctx = CSS7PointCodeContext::FromDecodingSettings();
    EXPECT_EQ(Shown(itu, 5330, &ctx).find("("), std::string::npos);
    ZuSetPointCodeSettingsHook([]() -> const CZuPointCodeSettings& { return installed; });
    ctx = CSS7PointCodeContext::FromDecodingSettings();
    const std::string ituText = Shown(itu, 5330, &ctx);
    const std::string ansiText = Shown(ansi, 0x010203, &ctx);
    ZuSetPointCodeSettingsHook(nullptr);
    EXPECT_NE(ituText.find(" (2-154-2)"), std::string::npos) << ituText;
    EXPECT_NE(ansiText.find(" (SSP-B)"), std::string::npos) << ansiText;
}
