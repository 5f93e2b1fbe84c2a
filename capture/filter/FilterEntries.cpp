#include "capture/filter/FilterEntries.h"

namespace {

CZuRangeList16 RangeList(const CZuValue34& value)
{
    CZuRangeList16 list;
    list.m_values.resize(sizeof value.m_Bytes / 2);
    for (size_t i = 0; i < list.m_values.size(); ++i)
        list.m_values[i] = static_cast<uint16_t>(value.m_Bytes[2 * i] | value.m_Bytes[2 * i + 1] << 8);
    return list;
}

uint64_t Little(const BYTE* bytes, int count)
{
    uint64_t v = 0;
    for (int i = 0; i < count; ++i)
        v |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return v;
}

// The set of the CIC boundaries over unsigned codes: a boundary below 0 lies below every code.
CZuCodeSet CodeSet(const CicSet& cics)
{
    CZuCodeSet set;
    set.m_bDefault = cics.m_Polarity != 0;
    for (int32_t b : cics.m_Boundaries) {
        if (b < 0)
            set.m_bDefault = !set.m_bDefault;
        else
            set.m_boundaries.push_back(static_cast<uint32_t>(b));
    }
    return set;
}

} // namespace

CCallFilterEntry ZuCallFilterEntryOf(const LinkFilter& f)
{
    CCallFilterEntry e;
    CMsgFilterEntry& m = e.m_Msg;
    CCallFilterFields& c = e.m_Call;
    m.m_DirectionMask = f.m_Enable;
    m.m_CallIds = RangeList(f.m_Value1);
    m.m_LinkNumbers2 = RangeList(f.m_Value2);
    m.m_Circuits = RangeList(f.m_Value3);
    c.m_CategoryMask = f.m_Category;
    c.m_FirstParty = f.GetText(0).GetString();
    c.m_SecondParty = f.GetText(1).GetString();
    c.m_bPatterns = f.m_RegExpTexts != 0;
    c.m_FirstValues = {static_cast<BYTE>(f.m_Value16 & 0xFF), static_cast<BYTE>((f.m_Value16 >> 8) & 0xFF)};
    for (size_t i = 0; i < c.m_SecondValues.size(); ++i)
        c.m_SecondValues[i] = f.m_Bytes16[i];
    c.m_ValuePosition = f.m_Byte8;
    m.m_OriginCode = static_cast<uint32_t>(f.m_Number1);
    m.m_DestinationCode = static_cast<uint32_t>(f.m_Number2);
    m.m_Services = RangeList(f.m_Value9a);
    m.m_LinkNumbers = RangeList(f.m_Value9b);
    c.m_CircuitGroups = RangeList(f.m_Value10a);
    c.m_CircuitKinds = RangeList(f.m_Value10b);
    c.m_MinDuration = static_cast<uint32_t>(f.m_Number3);
    c.m_MaxDuration = static_cast<uint32_t>(f.m_Number4);
    m.m_bValueSwitch = f.m_Block16.m_Flag1 != 0;
    m.m_Value32 = static_cast<uint32_t>(Little(f.m_Block16.m_Bytes5, 4));
    m.m_ValueByte = f.m_Block16.m_Bytes5[4];
    m.m_bValue64Switch = f.m_Block16.m_Flag2 != 0;
    m.m_Value64 = Little(f.m_Block16.m_Bytes8, 8);
    m.m_Codes = CodeSet(f.m_Cics);
    m.m_CodeMode = f.m_Byte19;
    const auto start = static_cast<uint64_t>(f.m_Number64a), end = static_cast<uint64_t>(f.m_Number64b);
    m.m_StartSeconds = static_cast<uint32_t>(start);
    m.m_StartNanoseconds = static_cast<uint32_t>(start >> 32);
    m.m_EndSeconds = static_cast<uint32_t>(end);
    m.m_EndNanoseconds = static_cast<uint32_t>(end >> 32);
    m.m_Address1 = f.m_Endpoints.m_Address1;
    m.m_Ports1 = RangeList(f.m_Endpoints.m_Value1);
    m.m_Address2 = f.m_Endpoints.m_Address2;
    m.m_Ports2 = RangeList(f.m_Endpoints.m_Value2);
    m.m_bForward = f.m_Endpoints.m_Flag != 0;
    m.m_bBackward = f.m_Endpoints.m_Byte != 0;
    m.m_bBothDirections = f.m_Flag20 != 0;
    m.m_bAnchor = f.m_Flag21 != 0;
    m.m_AnchorKey = Little(f.m_Block768, 8);
    for (int64_t i = 0; i < f.m_IntArray.GetSize(); i += 2) {
        const auto low = static_cast<uint32_t>(f.m_IntArray[i]);
        const auto high = i + 1 < f.m_IntArray.GetSize() ? static_cast<uint32_t>(f.m_IntArray[i + 1]) : low;
        m.m_FrameNumbers.emplace_back(low, high);
    }
    return e;
}

std::vector<CCallFilterEntry> ZuCallFilterEntriesOf(const CDecodingSettings& settings)
{
    std::vector<CCallFilterEntry> entries;
    entries.reserve(kZuLinkTableSize);
    for (const LinkFilter& f : settings.m_LinkFilters.m_Filters)
        entries.push_back(ZuCallFilterEntryOf(f));
    return entries;
}
