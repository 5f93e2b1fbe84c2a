// Event sets: evaluation of PDU values, the allocation of event codes from the dedicated ranges
// and the dump of the ranges in the debug trace, and the range text.
#include "tests/stack/support/PcoBuilder.h"
#include "tests/stack/support/TestProtocolSet.h"
#include "tests/support/FixedLayoutSwitch.h"
#include "tests/support/OctetBits.h"
#include "tests/support/TraceTail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

using namespace stacktest;

namespace {

CZuEventCodeRange Codes(int64_t first, int64_t last)
{
    return CZuEventCodeRange(ZU_RANGE_CLOSED, first, last);
}

CPcoArgs Args(const CZuEventCodeRange& codes)
{
    CPcoArgs a;
    a.codes = codes;
    return a;
}

std::vector<std::string> Names(const CArrayEx<CString>& names)
{
    std::vector<std::string> out;
    for (const CString& n : names)
        out.emplace_back(n.GetString());
    return out;
}

TEST(RangeText, Table)
{
    const struct
    {
        CZuEventCodeRange range;
        const char* text;
    } cases[] = {
        {Codes(1, 16), "0x00000001..0x00000010"},
        {CZuEventCodeRange(ZU_RANGE_MIN, 5, 0), "0x00000005..MAX"},
        {CZuEventCodeRange(ZU_RANGE_MAX, 0, 5), "MIN..0x00000005"},
        {Codes(7, 7), "0x00000007"},
        {CZuEventCodeRange(ZU_RANGE_CLOSED | ZU_RANGE_MIN_EXCL, 3, 9), "0x00000003<..0x00000009"},
        {CZuEventCodeRange(ZU_RANGE_CLOSED | ZU_RANGE_MAX_EXCL, 7, 7), "0x00000007..<0x00000007"},
        {Codes(0x123456789, 0x123456789), "0x123456789"},
        {CZuEventCodeRange(0, 0, 0), "MIN..MAX"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZuFormatRange(c.range), CString(c.text));
    EXPECT_EQ(ZuRangeLength(Codes(8257, 8269)), 13);
    EXPECT_EQ(ZuRangeLength(CZuEventCodeRange(ZU_RANGE_CLOSED | ZU_RANGE_MIN_EXCL | ZU_RANGE_MAX_EXCL, 1, 4)), 2);
    EXPECT_TRUE(ZuRangesDisjoint(Codes(1, 5), Codes(6, 9)));
    EXPECT_FALSE(ZuRangesDisjoint(Codes(1, 6), Codes(6, 9)));
    EXPECT_TRUE(ZuRangesDisjoint(CZuEventCodeRange(ZU_RANGE_CLOSED | ZU_RANGE_MAX_EXCL, 1, 6), Codes(6, 9)));
    EXPECT_FALSE(ZuRangesDisjoint(CZuEventCodeRange(ZU_RANGE_MIN, 1, 0), Codes(60, 90)));
    EXPECT_TRUE(ZuIntersectRanges(Codes(3, 5), Codes(1, 9)) == Codes(3, 5));
    EXPECT_TRUE(ZuIntersectRanges(Codes(3, 12), Codes(1, 9)) == Codes(3, 9));
    EXPECT_TRUE(ZuIntersectRanges(Codes(30, 50), Codes(1, 9)) == Codes(0, 0));
}

// Flags {SYN, ACK, FIN} listed in reverse member order.
struct CFlagTypes
{
    CZuDTDInteger u1{FALSE, 1, TRUE, 0};
    CZuDTDOctetStr octets;
    CZuDTDStruct flags;
    CZuDTDStruct odd;
    CFlagTypes()
    {
        for (const char* f : {"SYN", "ACK", "FIN"})
            flags.AddMbr(CZuIdentified(f), &u1, FALSE, nullptr);
        odd.AddMbr(CZuIdentified("Bad"), &octets, FALSE, nullptr);
        odd.AddMbr(CZuIdentified("Good"), &u1, FALSE, nullptr);
    }
};

TEST(EventSets, FlagsInReverseOrderReportPositionsInTheList)
{
    CFlagTypes t;
    CZuPCO::CEventSetFlags set(0, Codes(100, 109), CZuIdentified("Flags"), CZuValPath(), &t.flags, 1, 1);
    ASSERT_EQ(set.GetEventCount(), 3);
    EXPECT_STREQ(set.GetEventItem(0)->GetIdText(), "FIN");
    EXPECT_STREQ(set.GetEventItem(2)->GetIdText(), "SYN");
    std::unique_ptr<CZuDV> v(t.flags.CreateDV(0, nullptr, -1));
    CZuDVRef(v.get(), 0).GetSubValByName("SYN").SetVal(1);
    CZuDVRef(v.get(), 0).GetSubValByName("ACK").SetVal(0);
    CZuDVRef(v.get(), 0).GetSubValByName("FIN").SetVal(1);
    CZuEventIndexList idx;
    set.GetEvInds(v.get(), idx);
    ASSERT_EQ(idx.GetSize(), 2);
    EXPECT_EQ(idx[0], 0);
    EXPECT_EQ(idx[1], 2);
    CEventList codes;
    CArrayEx<CString> names;
    EXPECT_EQ(set.EvaluateValue(v.get(), &codes, &names), 2);
    EXPECT_EQ(Names(names), (std::vector<std::string>{"FIN", "SYN"}));
    ASSERT_EQ(codes.GetSize(), 2);
    EXPECT_EQ(codes[0], 100u);
    EXPECT_EQ(codes[1], 102u);
    // "all" clear: no members listed, no events.
    CZuPCO::CEventSetFlags none(0, Codes(100, 109), CZuIdentified("None"), CZuValPath(), &t.flags, 0, 0);
    EXPECT_EQ(none.GetEventCount(), 0);
    EXPECT_EQ(none.EvaluateValue(v.get(), &codes, &names), 0);
}

// Flags decoded as a fixed-layout record answer from its kept bits, as its members would, and
// leave it deferred.
TEST(EventSets, FlagsOfADeferredRecordAnswerWithoutMakingItsMembers)
{
    CFlagTypes t;
    t.flags.FinishDef(1);
    ASSERT_NE(t.flags.GetFixedLayout(), nullptr);
    CZuPCO::CEventSetFlags set(0, Codes(100, 109), CZuIdentified("Flags"), CZuValPath(), &t.flags, 1, 1);
    for (int octet : {0x00, 0xA0, 0x40, 0xE0, 0x20}) {
        SCOPED_TRACE(octet);
        std::vector<int32_t> found[2];
        for (bool on : {false, true}) {
            const CFixedLayoutSwitch s(on);
            std::unique_ptr<CZuDV> v(t.flags.CreateDV(0, nullptr, -1));
            const CZuBitString bits = testsupport::FromOctets({octet});
            int32_t pos = 0;
            ZuDecodeSpecific(v.get(), bits, pos, 0);
            ASSERT_EQ(ZuAsStructuredDV(v.get())->HasDeferredMbrs(), on);
            CZuEventIndexList idx;
            set.GetEvInds(v.get(), idx);
            EXPECT_EQ(ZuAsStructuredDV(v.get())->HasDeferredMbrs(), on);
            for (int32_t i = 0; i < idx.GetSize(); ++i)
                found[on].push_back(idx[i]);
        }
        EXPECT_EQ(found[1], found[0]);
    }
}

TEST(EventSets, FlagOfAnotherKindIsSkippedWithATrace)
{
    CZuTraceTail trace;
    CFlagTypes t;
    CZuPCO::CEventSetFlags set(0, Codes(100, 109), CZuIdentified("Odd"), CZuValPath(), &t.odd, 1, 0);
    std::unique_ptr<CZuDV> v(t.odd.CreateDV(0, nullptr, -1));
    CZuDVRef(v.get(), 0).GetSubValByName("Bad");
    CZuDVRef(v.get(), 0).GetSubValByName("Good").SetVal(1);
    CArrayEx<CString> names;
    EXPECT_EQ(set.EvaluateValue(v.get(), nullptr, &names), 1);
    EXPECT_EQ(Names(names), (std::vector<std::string>{"Good"}));
    std::unique_ptr<CZuDV> integer(t.u1.CreateDV(0, nullptr, -1));
    EXPECT_EQ(set.EvaluateValue(integer.get(), nullptr, &names), 0);
    if (trace.IsAvailable()) {
        EXPECT_EQ(trace.MessagesWith("WARNING: CEventSetFlags::GetEvInds(), invalid flag type").size(), 1u);
        EXPECT_EQ(trace.MessagesWith("WARNING: CEventSetFlags::GetEvInds(), !t").size(), 1u);
    }
}

TEST(EventSets, NamedConstantsRecognisedOnceAndUnrecognised)
{
    CZuDataTypeRegistry reg;
    CTestProtocolSet set(reg);
    CZuDTDArray opsType(&set.dnsOpcode);
    CZuDTDStruct holder;
    holder.AddMbr(CZuIdentified("Ops"), &opsType, FALSE, nullptr);
    std::unique_ptr<CZuDV> v(holder.CreateDV(0, nullptr, -1));
    CZuDVRef ops = CZuDVRef(v.get(), 0).GetSubValByName("Ops");
    const int values[] = {4, 4, 1, 3, 3};
    for (int i = 0; i < 5; ++i)
        ops.GetSubValByIdx(i).SetVal(values[i]);
    CZuPCO::CEventSetNamedConsts s(0, Codes(22100, 22109), CZuIdentified("Opcode"), CZuValPath("Ops", ".*"),
                                   &set.dnsOpcode, 0, 0, 0);
    EXPECT_EQ(s.GetEventCount(), 5);
    EXPECT_EQ(s.GetEventCode(3), 4);
    CEventList codes;
    CArrayEx<CString> names;
    EXPECT_EQ(s.EvaluateValue(v.get(), &codes, &names), 2);
    EXPECT_EQ(Names(names), (std::vector<std::string>{"Notify", "IQuery", "Opcode [UNRECOGNIZED]"}));
    ASSERT_EQ(codes.GetSize(), 2);
    EXPECT_EQ(codes[0], 22104u);
    EXPECT_EQ(codes[1], 22101u);
    // Offsets, moduli and a fixed count.
    CZuPCO::CEventSetNamedConsts shifted(0, Codes(1003020, 1003023), CZuIdentified("Shifted"), CZuValPath(),
                                         &set.dnsOpcode, -1, 0, 2);
    EXPECT_EQ(shifted.GetEventCount(), 2);
    EXPECT_EQ(shifted.GetEventCode(1), 0);
    std::unique_ptr<CZuDV> two(set.dnsOpcode.CreateDV(0, nullptr, -1));
    CZuDVRef(two.get(), 0).SetVal(2); // index 2: at the fixed count, nothing
    EXPECT_EQ(shifted.EvaluateValue(two.get(), &codes, &names), 0);
    // The DNS layer's set over a decoded-like message.
    std::unique_ptr<CZuDV> msg(set.dnsMessage.CreateDV(0, nullptr, -1));
    CZuDVRef(msg.get(), 0).GetSubValByName("Flags").GetSubValByName("Opcode").SetVal(5);
    names.RemoveAll();
    EXPECT_EQ(set.dnsOpcodeEvents->EvaluateValue(msg.get(), nullptr, &names), 1);
    EXPECT_EQ(Names(names), (std::vector<std::string>{"Update"}));
}

TEST(EventSets, RegisteredTypesSetNamesASingleTypeByThePco)
{
    CZuDataTypeRegistry reg;
    CZuPCO* one = AddTestPCO(reg, "One", Args(Codes(500, 509)));
    CZuPCO* two = AddTestPCO(reg, "Two", Args(Codes(510, 519)));
    CZuDTDStruct a, b, c;
    reg.RegisterType(CZuIdentified("A"), &a, 0x30, one);
    reg.RegisterType(CZuIdentified("B"), &b, 0x30, two);
    reg.RegisterType(CZuIdentified("C"), &c, 0x30, two);
    std::unique_ptr<CZuDV> va(a.CreateDV(0, nullptr, -1)), vc(c.CreateDV(0, nullptr, -1));
    CEventList codes;
    CArrayEx<CString> names;
    EXPECT_EQ(one->GetEventSets()[0]->EvaluateValue(va.get(), &codes, &names), 1);
    EXPECT_EQ(two->GetEventSets()[0]->EvaluateValue(vc.get(), &codes, &names), 1);
    EXPECT_EQ(two->GetEventSets()[0]->EvaluateValue(va.get(), &codes, &names), 0);
    EXPECT_EQ(Names(names), (std::vector<std::string>{"One", "C"}));
    EXPECT_EQ(codes[0], 500u);
    EXPECT_EQ(codes[1], 511u);
    // A set without codes has no events.
    CZuPCO* none = AddTestPCO(reg, "None");
    reg.RegisterType(CZuIdentified("D"), &a, 0x30, none);
    EXPECT_EQ(none->GetEventSets()[0]->GetEventCountChecked(), 0);
    EXPECT_EQ(none->GetEventSets()[0]->EvaluateValue(va.get(), &codes, &names), 0);
}

class EventCodeAllocation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CZuDataTypeRegistry::ResetEventCodeRanges();
        ZuSetProviderFlags(0x10);
    }
    void TearDown() override
    {
        ZuSetProviderFlags(0);
        CZuDataTypeRegistry::ResetEventCodeRanges();
    }
};

TEST_F(EventCodeAllocation, DumpOfTheTestSet)
{
    CZuTraceTail trace;
    CZuDataTypeRegistry reg;
    CTestProtocolSet set(reg);
    reg.Finish(0x131C);
    const auto& ranges = CZuDataTypeRegistry::GetEventCodeRanges();
    ASSERT_EQ(ranges.GetSize(), 11);
    for (int64_t i = 1; i < ranges.GetSize(); ++i)
        EXPECT_LT(ranges[i - 1].dedicated.min, ranges[i].dedicated.min);
    EXPECT_EQ(CZuDataTypeRegistry::GetSecondaryEventSets().GetSize(), 2);
    if (!trace.IsAvailable()) GTEST_SKIP() << "tracing is off";
    const auto lines = trace.Messages();
    auto has = [&](const std::string& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
    auto line = [](const char* dedicated, std::string sets, const char* occupied, const char* tail) {
        sets.resize(std::max<size_t>(sets.size(), 30), ' ');
        return std::string("dedicated range [") + dedicated + "\tevent set(s): " + sets +
               "\tactually occupied range = [" + occupied + tail;
    };
    EXPECT_TRUE(has(line("0x0000012c]             (len=   1),", "\"Ethernet II\",",
                         "0x0000012c]             (len=   1),", "\t   0 codes unoccupied")));
    EXPECT_TRUE(has(line("0x0000015e..0x0000015f] (len=   2),", "\"TCP/IP Control\",",
                         "0x0000015e..0x0000015f] (len=   2),", "\t   0 codes unoccupied")));
    EXPECT_TRUE(has(line("0x00002041..0x0000204d] (len=  13),", "\"TCP\"/\"TCP Flags\",",
                         "0x00002041..0x0000204a] (len=  10),", "\t   3 codes unoccupied")));
    EXPECT_TRUE(has("FREE      range [0x00000169..0x0000203f] (len=7895) FREE"));
    EXPECT_EQ(trace.MessagesWith("WARNING").size(), 0u);
}

TEST_F(EventCodeAllocation, WarningsSharedRangesGapsAndClashes)
{
    CZuTraceTail trace;
    CZuDataTypeRegistry reg;
    CFlagTypes t;
    CZuDTDInteger wide(FALSE, 16, FALSE, 0);
    wide.AddNamedValStr(-1, "Minus One");
    wide.AddNamedValStr(255, "Top");
    CZuPCO::CEventSetNamedConsts reused(0, Codes(1000, 1300), CZuIdentified("Reused"), CZuValPath(), &wide, 0, 256, 0);
    CZuPCO::CEventSetFlags outside(0, Codes(100, 101), CZuIdentified("Outside"), CZuValPath(), &t.flags, 1, 0);
    CZuPCO::CEventSetFlags empty(0, Codes(-1, -1), CZuIdentified("Empty"), CZuValPath(), &t.flags, 1, 0);
    CZuPCO::CEventSetFlags shared(0, Codes(200, 209), CZuIdentified("Shared"), CZuValPath(), &t.flags, 1, 0);
    CZuPCO::CEventSetFlags clash(0, Codes(205, 260), CZuIdentified("Clash"), CZuValPath(), &t.flags, 1, 0);
    CPcoArgs a = Args(Codes(200, 209));
    a.eventSets = ListOf<CZuPCO::CEventSet*>({&reused, &outside, &empty, &shared, &clash});
    CZuPCO* p = AddTestPCO(reg, "P", a);
    CZuDTDStruct pt;
    reg.RegisterType(CZuIdentified("T"), &pt, 0x30, p);
    CZuPCO* low = AddTestPCO(reg, "Low", Args(Codes(10, 20)));
    reg.RegisterType(CZuIdentified("T"), &pt, 0x30, low);
    reg.Finish(0);
    const auto& ranges = CZuDataTypeRegistry::GetEventCodeRanges();
    // 10..20, 100..101, 200..209 (P's own set and Shared), 205..260, 1000..1300.
    ASSERT_EQ(ranges.GetSize(), 5);
    EXPECT_EQ(ranges[2].eventSets.GetSize(), 2);
    EXPECT_EQ(ranges[2].names[0], CString());
    EXPECT_EQ(ranges[2].names[1], CString("P"));
    EXPECT_EQ(CZuDataTypeRegistry::GetSecondaryEventSets().GetSize(), 4);
    if (!trace.IsAvailable()) GTEST_SKIP() << "tracing is off";
    EXPECT_EQ(trace.MessagesWith("WARNING: empty secondary event set 'Empty' at PCO 'P'").size(), 1u);
    EXPECT_EQ(trace
                  .MessagesWith("WARNING: 'Reused' event code 0x000004e7, first used for event #0, reused for "
                                "event #1")
                  .size(),
              1u);
    EXPECT_EQ(trace
                  .MessagesWith("WARNING: 'Outside' event codes, occupying range [0x00000064..0x00000066], are out "
                                "of dedicated range [0x00000064..0x00000065]")
                  .size(),
              1u);
    EXPECT_EQ(trace
                  .MessagesWith("WARNING:  range [0x000000cd..0x00000104], dedicated for 'Clash'..., and range "
                                "[0x000000c8..0x000000d1], dedicated for 'P'..., clash")
                  .size(),
              1u);
    EXPECT_EQ(trace.MessagesWith("event set(s): \"P\",\"P\"/\"Shared\",").size(), 1u);
    // Codes below 272 never make a gap line; 272..999 does.
    const auto free = trace.MessagesWith("FREE");
    ASSERT_EQ(free.size(), 1u);
    EXPECT_EQ(free[0], "FREE      range [0x00000110..0x000003e7] (len= 728) FREE");
}

// Two registries in one process: each one that goes takes its entries out of the process-wide
// lists, so the dump of a later registry reads no event set that is gone (ASan checks it).
TEST_F(EventCodeAllocation, ARegistryThatGoesTakesItsRangesOut)
{
    CZuTraceTail trace;
    CZuDTDStruct pt, qt, rt;
    auto regA = std::make_unique<CZuDataTypeRegistry>();
    auto setA = std::make_unique<CTestProtocolSet>(*regA);
    CZuPCO* wide = AddTestPCO(*regA, "Wide", Args(Codes(60000, 60009)));
    regA->RegisterType(CZuIdentified("P"), &pt, 0x30, wide);
    regA->RegisterType(CZuIdentified("Q"), &qt, 0x30, wide);
    regA->RegisterType(CZuIdentified("R"), &rt, 0x30, wide);
    regA->Finish(0);
    const auto& ranges = CZuDataTypeRegistry::GetEventCodeRanges();
    ASSERT_EQ(ranges.GetSize(), 12);
    ASSERT_EQ(CZuDataTypeRegistry::GetSecondaryEventSets().GetSize(), 2);

    auto regB = std::make_unique<CZuDataTypeRegistry>();
    CZuDTDStruct bt;
    CZuPCO* narrow = AddTestPCO(*regB, "Narrow", Args(Codes(60000, 60009)));
    regB->RegisterType(CZuIdentified("B"), &bt, 0x30, narrow);
    CZuPCO* own = AddTestPCO(*regB, "Own", Args(Codes(70000, 70001)));
    regB->RegisterType(CZuIdentified("B"), &bt, 0x30, own);
    regB->Finish(0);
    ASSERT_EQ(ranges.GetSize(), 13);
    EXPECT_EQ(ranges[11].eventSets.GetSize(), 2);
    EXPECT_EQ(ranges[11].occupied, Codes(60000, 60002));

    // The definitions go before their registry, as they do when a test ends.
    setA.reset();
    regA.reset();
    ASSERT_EQ(ranges.GetSize(), 2);
    EXPECT_EQ(ranges[0].dedicated, Codes(60000, 60009));
    ASSERT_EQ(ranges[0].eventSets.GetSize(), 1);
    EXPECT_EQ(ranges[0].pcos[0], narrow);
    EXPECT_EQ(ranges[0].occupied, Codes(60000, 60000));
    EXPECT_EQ(ranges[1].dedicated, Codes(70000, 70001));
    EXPECT_TRUE(CZuDataTypeRegistry::GetSecondaryEventSets().IsEmpty());

    trace.Reset();
    regB->DumpEventCodeRanges();
    if (trace.IsAvailable()) {
        EXPECT_EQ(trace.MessagesWith("dedicated range").size(), 2u);
        EXPECT_EQ(trace.MessagesWith("\"Narrow\",").size(), 1u);
        EXPECT_TRUE(trace.MessagesWith("TCP").empty());
    }
    regB.reset();
    EXPECT_TRUE(ranges.IsEmpty());
    EXPECT_TRUE(CZuDataTypeRegistry::GetSecondaryEventSets().IsEmpty());
}

TEST_F(EventCodeAllocation, NothingWithoutTheProviderFlag)
{
    ZuSetProviderFlags(0);
    CZuTraceTail trace;
    CZuDataTypeRegistry reg;
    CTestProtocolSet set(reg);
    reg.Finish(0);
    EXPECT_TRUE(CZuDataTypeRegistry::GetEventCodeRanges().IsEmpty());
    if (trace.IsAvailable()) {
        EXPECT_TRUE(trace.MessagesWith("dedicated range").empty());
    }
}

// The set flags of a value written out plainly, with the warnings they give.
void PlainFlagIndexes(const CZuPCO::CEventSetFlags& s, const CZuDV* val, CZuEventIndexList& indexes,
                      std::vector<std::string>& warnings)
{
    const CZuDTDStructured* t = val->GetDTD()->AsStructured();
    const auto* sv = dynamic_cast<const CZuDVStructured*>(val);
    if (!t || !sv) {
        warnings.emplace_back("!t");
        return;
    }
    const CArrayEx<int32_t>& listed = const_cast<CZuPCO::CEventSetFlags&>(s).GetMbrIdxs();
    for (int32_t i = 0; i < static_cast<int32_t>(listed.GetSize()); ++i) {
        const int32_t m = listed[i];
        if (m < 0 || m >= t->GetMbrCount()) {
            warnings.emplace_back("m > t->GetMemberCount()");
            continue;
        }
        const CZuDV* member = sv->GetSubVal(m);
        if (!member) continue;
        if (!member->GetDTD()->AsBoolean() && !member->GetDTD()->AsInteger()) {
            warnings.emplace_back("invalid flag type");
            continue;
        }
        if (CZuDVRef(member, 1).GetVal64() != 0) indexes.Add(i);
    }
}

// The evaluation of an event set written out plainly: every value the general path search
// reaches, the events that each shows (flags by the plain reading above), each event once and in
// the order found.
int32_t PlainEvaluation(const CZuPCO::CEventSet& s, const CZuDV* pdu, CEventList* codes, CArrayEx<CString>* names,
                        std::vector<std::string>& warnings)
{
    if (!s.HasCodes() || s.GetEventCount() == 0 || !pdu) return 0;
    std::vector<CZuDV*> carriers;
    if (s.GetValPath().IsEmpty())
        carriers.push_back(const_cast<CZuDV*>(pdu));
    else
        CZuDVRef(pdu, 1).FindAllByPath(carriers, s.GetValPath());
    const int32_t count = s.GetEventCount();
    std::set<int32_t> taken;
    int32_t found = 0;
    for (CZuDV* v : carriers) {
        CZuEventIndexList indexes;
        try {
            if (const auto* flags = dynamic_cast<const CZuPCO::CEventSetFlags*>(&s))
                PlainFlagIndexes(*flags, v, indexes, warnings);
            else
                s.GetEvInds(v, indexes);
        } catch (const CExceptionEx&) {
        }
        for (int32_t k = 0; k < indexes.GetSize(); ++k) {
            const int32_t b = indexes[k];
            if (b != CZuEventIndexList::unrecognized && (b < 0 || b >= count)) continue;
            if (!taken.insert(b).second) continue;
            if (b == CZuEventIndexList::unrecognized) {
                if (names) names->Add(CString(s.GetIdText()) + " [UNRECOGNIZED]");
                continue;
            }
            if (codes) codes->Add(s.GetGlobalEventCode(b));
            const CZuIdentified* item = count < 2 ? nullptr : s.GetEventItem(b);
            if (names) names->Add(CString(item ? item->GetIdText() : s.GetIdText()));
            ++found;
        }
    }
    return found;
}

// A set whose events a value shows by its address: repeated, unrecognised and out-of-range
// indexes, long lists and lists cut short by an exception.
class CScatteredEvents : public CZuPCO::CEventSet
{
public:
    CScatteredEvents(int32_t count, uint32_t seed, const CZuValPath& path)
        : CEventSet(0, CZuEventCodeRange(ZU_RANGE_CLOSED, 5000, 5000 + count), CZuIdentified("Scattered"), path),
          m_nCount(count), m_nSeed(seed)
    {
        for (int32_t i = 0; i < count; ++i)
            m_items.emplace_back(CString(("E" + std::to_string(i)).c_str()), CString(), CString(), CZuDocReference());
    }
    int32_t GetEventCount() const override { return m_nCount; }
    int64_t GetEventCode(int32_t i) const override { return 2 * i; }
    const CZuIdentified* GetEventItem(int32_t i) const override
    {
        return i % 5 == 4 ? nullptr : &m_items[static_cast<size_t>(i)];
    }
    void GetEvInds(const CZuDV* val, CZuEventIndexList& indexes) const override
    {
        std::mt19937 rng(m_nSeed ^ static_cast<uint32_t>(reinterpret_cast<uintptr_t>(val) >> 3));
        const int n = static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i) {
            const uint32_t r = rng() % 16;
            indexes.Add(r == 0   ? CZuEventIndexList::unrecognized
                        : r == 1 ? -1
                        : r == 2 ? m_nCount + static_cast<int32_t>(rng() % 3)
                        : r < 8  ? static_cast<int32_t>(rng() % 4) % m_nCount
                                 : static_cast<int32_t>(rng() % static_cast<uint32_t>(m_nCount)));
        }
        if (rng() % 6 == 0) throw CExceptionEx();
    }

private:
    int32_t m_nCount;
    uint32_t m_nSeed;
    std::vector<CZuIdentified> m_items;
};

// Random PDUs of a small protocol (flags, named constants, arrays, a union, optional members left
// out or filled at random) against random event sets of every kind and path: the evaluation
// matches the plain one in its answer, its codes and its names.
TEST(EventSets, EvaluationMatchesThePlainOneOnRandomPdusAndSets)
{
    CZuDataTypeRegistry reg;
    CZuDTDInteger u1(FALSE, 1, TRUE, 0), u8(FALSE, 8, TRUE, 0), op(FALSE, 8, TRUE, 0);
    CZuDTDBoolean flag;
    CZuDTDOctetStr octets;
    for (int v : {0, 1, 2, 4, 5, 9})
        op.AddNamedValStr(v, ("Op" + std::to_string(v)).c_str());
    op.AddNamedValStr(-1, "Minus");
    CZuDTDStruct flags, hdr, msg, other;
    for (const char* f : {"SYN", "ACK", "FIN", "RST", "PSH"})
        flags.AddMbr(CZuIdentified(f), &u1, TRUE, nullptr);
    flags.AddMbr(CZuIdentified("Bool"), &flag, TRUE, nullptr);
    flags.AddMbr(CZuIdentified("Odd"), &octets, TRUE, nullptr);
    CZuDTDArray ops(&op);
    CZuDTDArray flagList(&flags);
    CZuDTDUnion choice;
    choice.AddAlt(CZuIdentified("Flags"), &flags);
    choice.AddAlt(CZuIdentified("Op"), &op);
    hdr.AddMbr(CZuIdentified("Flags"), &flags, TRUE, nullptr);
    hdr.AddMbr(CZuIdentified("Op"), &op, TRUE, nullptr);
    hdr.AddMbr(CZuIdentified("Ops"), &ops, TRUE, nullptr);
    msg.AddMbr(CZuIdentified("Hdr"), &hdr, TRUE, nullptr);
    msg.AddMbr(CZuIdentified("Flags"), &flags, TRUE, nullptr);
    msg.AddMbr(CZuIdentified("Op"), &op, TRUE, nullptr);
    msg.AddMbr(CZuIdentified("Ops"), &ops, TRUE, nullptr);
    msg.AddMbr(CZuIdentified("All Flags"), &flagList, TRUE, nullptr);
    msg.AddMbr(CZuIdentified("Choice"), &choice, TRUE, nullptr);
    msg.AddMbr(CZuIdentified("Tail"), &octets, TRUE, nullptr);
    msg.AddMbr(CZuIdentified("8"), &u8, TRUE, nullptr);
    other.AddMbr(CZuIdentified("Op"), &op, TRUE, nullptr);
    // PCOs of one, two and seventy registered types (small and large handled lists).
    CZuPCO* one = AddTestPCO(reg, "One", Args(Codes(100, 199)));
    reg.RegisterType(CZuIdentified("Msg"), &msg, 0x30, one);
    CZuPCO* two = AddTestPCO(reg, "Two", Args(Codes(200, 299)));
    reg.RegisterType(CZuIdentified("Msg"), &msg, 0x30, two);
    reg.RegisterType(CZuIdentified("Hdr"), &hdr, 0x30, two);
    CZuPCO* many = AddTestPCO(reg, "Many", Args(Codes(300, 399)));
    std::vector<std::unique_ptr<CZuDTDStruct>> fillers;
    for (int i = 0; i < 69; ++i) {
        fillers.push_back(std::make_unique<CZuDTDStruct>());
        reg.RegisterType(
            CZuIdentified(CString(("T" + std::to_string(i)).c_str()), CString(), CString(), CZuDocReference()),
            fillers.back().get(), 0x30, many);
    }
    reg.RegisterType(CZuIdentified("Msg"), &msg, 0x30, many);

    const CZuValPath paths[] = {
        CZuValPath(),
        CZuValPath("Flags"),
        CZuValPath("flags"),
        CZuValPath("Hdr", "Flags"),
        CZuValPath("Hdr", "Op"),
        CZuValPath("Op"),
        CZuValPath("Ops", ".*"),
        CZuValPath("Hdr", "Ops", ".*"),
        CZuValPath("Hdr", "Ops", "1"),
        CZuValPath("All Flags", ".*"),
        CZuValPath("All Flags", "0"),
        CZuValPath("Choice", "Flags"),
        CZuValPath("Choice", "Op"),
        CZuValPath("Choice", ".*"),
        CZuValPath("Choice"),
        CZuValPath("Hdr", "..", "Flags"),
        CZuValPath("Hdr", "Missing"),
        CZuValPath("Tail"),
        CZuValPath("Tail", "Op"),
        CZuValPath("8"),
        CZuValPath("Op", "Op"),
        CZuValPath("F.*"),
        CZuValPath("[raw data]"),
        CZuValPath("extension"),
    };
    std::mt19937 rng(20261228);
    auto pick = [&](uint32_t n) { return static_cast<int32_t>(rng() % n); };
    auto fillFlags = [&](CZuDVRef f) {
        for (const char* name : {"SYN", "ACK", "FIN", "RST", "PSH"})
            if (pick(3) != 0) f.GetSubValByName(name).SetVal(pick(2));
        if (pick(3) == 0) f.GetSubValByName("Bool").SetVal(pick(2));
        if (pick(5) == 0) f.GetSubValByName("Odd");
    };
    auto fillOps = [&](CZuDVRef a) {
        const int n = pick(6);
        for (int i = 0; i < n; ++i)
            a.GetSubValByIdx(i).SetVal(pick(12) - 1);
    };
    auto fill = [&](CZuDTDStruct* t, CZuDVRef r) {
        if (t == &flags) {
            fillFlags(r);
        } else if (t == &hdr || t == &other) {
            r.GetSubValByName("Op").SetVal(pick(12) - 1);
            if (t == &hdr && pick(2)) fillFlags(r.GetSubValByName("Flags"));
            if (t == &hdr && pick(2)) fillOps(r.GetSubValByName("Ops"));
        } else if (t == &msg) {
            if (pick(3)) {
                CZuDVRef h = r.GetSubValByName("Hdr");
                if (pick(2)) fillFlags(h.GetSubValByName("Flags"));
                if (pick(2)) h.GetSubValByName("Op").SetVal(pick(12) - 1);
                if (pick(2)) fillOps(h.GetSubValByName("Ops"));
            }
            if (pick(3)) fillFlags(r.GetSubValByName("Flags"));
            if (pick(2)) r.GetSubValByName("Op").SetVal(pick(12) - 1);
            if (pick(2)) fillOps(r.GetSubValByName("Ops"));
            if (pick(2)) {
                CZuDVRef list = r.GetSubValByName("All Flags");
                const int n = pick(4);
                for (int i = 0; i < n; ++i)
                    fillFlags(list.GetSubValByIdx(i));
            }
            if (pick(2)) {
                CZuDVRef c = r.GetSubValByName("Choice");
                if (pick(2))
                    fillFlags(c.GetSubValByName("Flags"));
                else
                    c.GetSubValByName("Op").SetVal(pick(12) - 1);
            }
            if (pick(3) == 0) r.GetSubValByName("Tail");
            if (pick(3) == 0) r.GetSubValByName("8").SetVal(pick(256));
        }
    };
    auto randomPdu = [&]() -> std::unique_ptr<CZuDV> {
        CZuDTDStruct* types[] = {&msg, &msg, &msg, &hdr, &flags, &other, fillers[5].get()};
        CZuDTDStruct* t = types[pick(7)];
        std::unique_ptr<CZuDV> v(t->CreateDV(0, nullptr, -1));
        CZuDVRef r(v.get(), 0);
        // A fill that meets a member of another kind (the changed definitions) ends there.
        try {
            fill(t, r);
        } catch (const CException&) {
        }
        return v;
    };
    auto randomSet = [&](uint32_t seed) -> std::unique_ptr<CZuPCO::CEventSet> {
        const CZuValPath& path = paths[pick(std::size(paths))];
        const CZuEventCodeRange range = pick(10) == 0 ? Codes(-1, -1) : Codes(1000, 1099);
        switch (pick(3)) {
        case 0:
            return std::make_unique<CZuPCO::CEventSetFlags>(0, range, CZuIdentified("Flags"), path, &flags,
                                                            pick(5) != 0, pick(2));
        case 1:
            return std::make_unique<CZuPCO::CEventSetNamedConsts>(0, range, CZuIdentified("Ops"), path, &op,
                                                                  pick(3) - 1, pick(3) == 0 ? 256 : 0, pick(8));
        default: return std::make_unique<CScatteredEvents>(1 + pick(3) * pick(60), seed, path);
        }
    };
    CZuPCO* pcos[] = {one, two, many};
    int64_t events = 0;
    CZuTraceTail trace;
    // The warnings of the flag sets are compared where tracing is on, in a part of the rounds.
    bool checkTrace = false;
    for (int round = 0; round < 3000; ++round) {
        if (round == 1500) {
            // Definitions that change between PDUs: a member in front, a further registered type.
            msg.InsertMbr(CZuDTDMembered::CMbr(CZuIdentified("Front"), &u8, TRUE, static_cast<CZuDV*>(nullptr)), 0);
            hdr.InsertMbr(CZuDTDMembered::CMbr(CZuIdentified("Ops"), &u8, TRUE, static_cast<CZuDV*>(nullptr)), 0);
            reg.RegisterType(CZuIdentified("Flags"), &flags, 0x30, two);
        }
        checkTrace = trace.IsAvailable() && round % 4 == 0;
        std::unique_ptr<CZuDV> pdu = randomPdu();
        std::unique_ptr<CZuPCO::CEventSet> own = randomSet(static_cast<uint32_t>(round));
        const CZuPCO::CEventSet* sets[] = {own.get(), pcos[pick(3)]->GetEventSets()[0]};
        for (const CZuPCO::CEventSet* s : sets) {
            for (int use = 0; use < 4; ++use) {
                CEventList codes, plainCodes;
                CArrayEx<CString> names, plainNames;
                CEventList* c = use & 1 ? &codes : nullptr;
                CArrayEx<CString>* n = use & 2 ? &names : nullptr;
                const CZuDV* v = round % 97 == 0 ? nullptr : pdu.get();
                if (checkTrace) trace.Reset();
                const int32_t got = s->EvaluateValue(v, c, n);
                std::vector<std::string> warnings;
                const int32_t want =
                    PlainEvaluation(*s, v, use & 1 ? &plainCodes : nullptr, use & 2 ? &plainNames : nullptr, warnings);
                if (checkTrace) {
                    for (const char* w : {"!t", "m > t->GetMemberCount()", "invalid flag type"})
                        ASSERT_EQ(trace.MessagesWith(std::string("CEventSetFlags::GetEvInds(), ") + w).size(),
                                  static_cast<size_t>(std::count(warnings.begin(), warnings.end(), w)))
                            << "round " << round << " " << w;
                }
                ASSERT_EQ(got, want) << "round " << round << " path " << s->GetValPath().ToStr().GetString();
                ASSERT_EQ(std::vector<uint32_t>(codes.begin(), codes.end()),
                          std::vector<uint32_t>(plainCodes.begin(), plainCodes.end()))
                    << "round " << round;
                ASSERT_EQ(Names(names), Names(plainNames)) << "round " << round;
                events += got;
            }
        }
    }
    EXPECT_GT(events, 3000);
}

TEST(EventIndexList, KeepsEveryIndexInOrderPastItsInlineRoom)
{
    std::mt19937 rng(11);
    CZuEventIndexList list;
    for (int round = 0; round < 100; ++round) {
        list.RemoveAll();
        ASSERT_EQ(list.GetSize(), 0);
        std::vector<int32_t> expected;
        const int n = static_cast<int>(rng() % (3 * CZuEventIndexList::kInline));
        for (int i = 0; i < n; ++i) {
            const int32_t index = rng() % 8 == 0 ? CZuEventIndexList::unrecognized : static_cast<int32_t>(rng() % 100);
            ASSERT_EQ(list.Add(index), i);
            expected.push_back(index);
        }
        ASSERT_EQ(list.GetSize(), n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(list[i], expected[static_cast<size_t>(i)]) << i << " of " << n;
    }
}

} // namespace
