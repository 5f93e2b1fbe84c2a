#include "../support/ArchiveBytes.h"
#include "RecordTestSupport.h"

#include "foundation/errors/ArchiveException.h"
#include "operations/records/AssignmentRecords.h"

#include <gtest/gtest.h>

using namespace recordtest;
using zutest::LoadFromBytes;
using zutest::StoreToBytes;

namespace {

CZuValPath Path(std::initializer_list<const char*> members)
{
    CZuValPath p;
    for (const char* m : members)
        p.Add(CString(m));
    return p;
}

CZuUDVarAss Load(const std::vector<uint8_t>& bytes)
{
    CZuUDVarAss ass;
    LoadFromBytes(bytes, [&](CArchive& ar) { ZuSerializeUDVarAss(ar, ass); });
    return ass;
}

TEST(AssignmentRecords, CurrentVersionRoundTripsByteForByte)
{
    CTestRegistry& r = Registry();
    CZuUDVarAss ass;
    ZuAssSetVarName(ass, "v");
    ZuAssSetPDUType(ass, CZuGnrlzdPDUType(r.demo, r.msg), 2);
    ZuAssSetPath(ass, Path({"arr", "0"}));
    ZuAssSetFormula(ass, "Packet_field + 1");
    ZuAssSetDisabled(ass, 1);
    const std::vector<uint8_t> want = CBytes()
                                          .Byte(6)
                                          .Str("v")
                                          .Type("Demo", "Msg")
                                          .Count(2)
                                          .Str("arr")
                                          .Str("0")
                                          .Str("Packet_field + 1")
                                          .I32(1)
                                          .I32(2)
                                          .b;
    const std::vector<uint8_t> got = StoreToBytes([&](CArchive& ar) { ZuSerializeUDVarAss(ar, ass); });
    EXPECT_EQ(zutest::HexOf(got), zutest::HexOf(want));
    const CZuUDVarAss back = Load(got);
    EXPECT_TRUE(back == ass);
    EXPECT_TRUE(back.IsDisabled());
    ZuAssSetDisabled(ass, 0);
    EXPECT_FALSE(ass.IsDisabled());
}

TEST(AssignmentRecords, OlderVersionsGetDefaultsAndUpgrades)
{
    Registry();
    // Version 1: no formula, flags 0, occurrence -1.
    CZuUDVarAss v1 = Load(CBytes().Byte(1).Str("v").Type("Demo", "Msg").Count(1).Str("a").b);
    EXPECT_EQ(v1.m_strVarName, "v");
    EXPECT_EQ(v1.m_strFormula, "");
    EXPECT_EQ(v1.m_dwFlags, 0u);
    EXPECT_EQ(v1.m_nSameTypeIdx, -1);
    EXPECT_EQ(v1.m_pduType.GetName(), "Demo.Msg");
    // Version 3: the old placeholder "field" becomes "Packet_field" as a whole word only.
    const CZuUDVarAss v3 =
        Load(CBytes().Byte(3).Str("v").Type("Demo", "").Count(0).Str("field + field2 + my_field + (field)").I32(1).b);
    EXPECT_EQ(v3.m_strFormula, "Packet_field + field2 + my_field + (Packet_field)");
    EXPECT_EQ(v3.m_dwFlags, 1u);
    EXPECT_TRUE(v3.m_pduType.IsWholePCO());
    // Version 4 keeps "field".
    EXPECT_EQ(Load(CBytes().Byte(4).Str("v").Type("Demo", "").Count(0).Str("field").I32(0).b).m_strFormula, "field");
}

TEST(AssignmentRecords, DiameterExtensionPathsAreReordered)
{
    Registry();
    auto path = [](const char* pco, BYTE version) {
        CBytes b;
        b.Byte(version).Str("v").Type(pco, "Msg").Count(5).Str("x").Str("my extensions").Str("AVP").Str("Data");
        b.Str("AVP Data").Str("").I32(0);
        if (version >= 5) b.I32(-1);
        const CZuUDVarAss a = Load(b.b);
        std::string s;
        for (const CString& m : a.m_path)
            s += m.str() + "/";
        return s;
    };
    EXPECT_EQ(path("DIAMETER Base", 5), "x/my extensions/AVP/AVP Data/Data/");
    EXPECT_EQ(path("Demo", 5), "x/my extensions/AVP/Data/AVP Data/");
    EXPECT_EQ(path("DIAMETER Base", 6), "x/my extensions/AVP/Data/AVP Data/");
}

TEST(AssignmentRecords, BadRecords)
{
    Registry();
    EXPECT_THROW(Load(CBytes().Byte(7).Str("v").b), CZuArchiveException);
    try {
        Load(CBytes().Byte(6).Str("v").Type("NoSuchLayer", "Msg").b);
        ADD_FAILURE();
    } catch (const CZuArchiveException& e) {
        EXPECT_EQ(e.m_cause, 258);
    }
    try {
        Load(CBytes().Byte(6).Str("v").Type("Demo", "NoSuchType").b);
        ADD_FAILURE();
    } catch (const CZuArchiveException& e) {
        EXPECT_EQ(e.m_cause, 256);
    }
    EXPECT_THROW(Load(CBytes().Byte(6).Str("v").Type("Demo", "Msg").Count(3).Str("a").b), CArchiveException);
}

TEST(AssignmentRecords, ListsOfAnySize)
{
    CTestRegistry& r = Registry();
    for (int n : {0, 3, 1200}) {
        CZuEngineRecords::CUDVarAsses list;
        for (int i = 0; i < n; ++i) {
            CZuUDVarAss a;
            ZuAssSetVarName(a, CString(std::to_string(i)));
            ZuAssSetPDUType(a, CZuGnrlzdPDUType(r.demo, r.msg), -1);
            list.Add(a);
        }
        const auto bytes = StoreToBytes([&](CArchive& ar) { ZuSerializeUDVarAsses(ar, list); });
        CZuEngineRecords::CUDVarAsses back;
        LoadFromBytes(bytes, [&](CArchive& ar) { ZuSerializeUDVarAsses(ar, back); });
        ASSERT_EQ(back.GetSize(), n);
        if (n) {
            EXPECT_EQ(back[n - 1].m_strVarName, CString(std::to_string(n - 1)));
        }
    }
}

TEST(AssignmentRecords, Wildcards)
{
    struct Case
    {
        std::initializer_list<const char*> in;
        int toWildcards;
        std::string out;
    } cases[] = {
        {{"name", "3", "m", ".*"}, 1, "name/.*/m/.*/"},
        {{"name", ".*", "m"}, 0, "name/0/m/"},
        {{"a", "b"}, 1, "a/b/"},
        {{"a", "b"}, 0, "a/b/"},
        {{"a", ".*", "2"}, 1, "a/.*/2/"},
        {{"a", "2", ".+"}, 0, "a/2/.+/"},
        {{"a", ".+", "2"}, 0, "a/0/0/"},
    };
    for (const Case& c : cases) {
        CZuUDVarAss a;
        ZuAssSetPath(a, Path(c.in));
        ZuAssSetAnyElement(a, c.toWildcards);
        std::string s;
        for (const CString& m : a.m_path)
            s += m.str() + "/";
        EXPECT_EQ(s, c.out);
    }
    CZuUDVarAss a;
    ZuAssSetPath(a, Path({"x", "1"}));
    EXPECT_FALSE(ZuAssHasWildcard(a));
    ZuAssSetAnyElement(a, !ZuAssHasWildcard(a)); // the editor's toggle
    EXPECT_TRUE(ZuAssHasWildcard(a));
    ZuAssSetAnyElement(a, !ZuAssHasWildcard(a));
    EXPECT_EQ(a.m_path[1], "0");
}

} // namespace
