#include "decoding_settings/record/DecodingSettings.h"

#include <cstring>

bool CZuPairTable::operator==(const CZuPairTable& o) const
{
    if (m_Count != o.m_Count) return false;
    for (int i = 0; i < kEntries; ++i)
        if (!(m_Entries[i] == o.m_Entries[i])) return false;
    return true;
}

bool CZuAddressPairs::operator==(const CZuAddressPairs& o) const
{
    if (m_Count != o.m_Count) return false;
    for (int i = 0; i < kEntries; ++i)
        if (!(m_Entries[i] == o.m_Entries[i])) return false;
    return true;
}

CZuParamBlock::CZuParamBlock()
{
    std::memset(m_Data, 0, sizeof m_Data);
    m_Data[0] = 4;
    m_Data[4] = 1;
    m_Data[8] = 100;
}

bool CZuParamBlock::operator==(const CZuParamBlock& o) const
{
    return m_First == o.m_First && m_Last == o.m_Last && std::memcmp(m_Data, o.m_Data, sizeof m_Data) == 0;
}

bool CZuLinkFilterSet::operator==(const CZuLinkFilterSet& o) const
{
    if (m_After != o.m_After) return false;
    for (int i = 0; i < kZuLinkTableSize; ++i)
        if (!(m_Filters[i] == o.m_Filters[i])) return false;
    return true;
}

CZuFilterSets::CZuFilterSets()
{
    for (int32_t& s : m_Selectors)
        s = kAbsent;
    for (uint32_t v : {0u, 5u, 5u, 60u, 60u, 600u, 600u, 0xFFFFFFFFu})
        m_Intervals.Add(v);
}

bool CZuFilterSets::operator==(const CZuFilterSets& o) const
{
    if (m_Kind != o.m_Kind || m_After != o.m_After || m_Period != o.m_Period ||
        std::memcmp(m_Selectors, o.m_Selectors, sizeof m_Selectors) != 0 ||
        std::memcmp(m_Block400, o.m_Block400, sizeof m_Block400) != 0 ||
        m_Intervals.GetSize() != o.m_Intervals.GetSize())
        return false;
    for (int64_t i = 0; i < m_Intervals.GetSize(); ++i)
        if (m_Intervals[i] != o.m_Intervals[i]) return false;
    for (int i = 0; i < kSets; ++i)
        if (!(m_Sets[i] == o.m_Sets[i])) return false;
    return true;
}

CDecodingSettings::CDecodingSettings()
{
    for (int32_t& c : m_LinkCodes)
        c = 254;
    for (int32_t& l : m_Limits)
        l = 3600;
    for (const char* name : {"HTTP", "HTTP/2", "HTTP/3 Content", "SIP", "ICMPv4", "ICMPv6"}) {
        m_LayerProtocols.Add(name);
        m_LayerProtocolMarks.Add(0);
    }
}

const CDecodingSettings& CDecodingSettings::GetTemplate()
{
    static const CDecodingSettings* const kTemplate = new CDecodingSettings();
    return *kTemplate;
}

namespace {

template <typename T> bool SameArray(const CArrayEx<T>& a, const CArrayEx<T>& b)
{
    if (a.GetSize() != b.GetSize()) return false;
    for (int64_t i = 0; i < a.GetSize(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

} // namespace

bool CDecodingSettings::SameAs(const CDecodingSettings& o) const
{
    for (int i = 0; i < kZuLinkTableSize; ++i)
        if (!SameArray<ssn_map_unit>(m_SsnMaps[i], o.m_SsnMaps[i])) return false;
    return std::memcmp(m_LinkCodes, o.m_LinkCodes, sizeof m_LinkCodes) == 0 && m_Flag1 == o.m_Flag1 &&
           SameArray(m_AliList, o.m_AliList) && SameArray(m_AliFlags, o.m_AliFlags) &&
           std::memcmp(m_Values, o.m_Values, sizeof m_Values) == 0 && SameArray(m_XxlOrder, o.m_XxlOrder) &&
           std::memcmp(m_LinkFlags, o.m_LinkFlags, sizeof m_LinkFlags) == 0 && m_LimitMask == o.m_LimitMask &&
           m_Value31 == o.m_Value31 && std::memcmp(m_Limits, o.m_Limits, sizeof m_Limits) == 0 &&
           m_PairTable == o.m_PairTable && m_KeyLogFile == o.m_KeyLogFile && m_AddressPairs == o.m_AddressPairs &&
           m_ParamBlock == o.m_ParamBlock && m_IPPortMaps.SameItems(o.m_IPPortMaps) && m_OtherFlags == o.m_OtherFlags &&
           m_FilterMode == o.m_FilterMode && m_Flags == o.m_Flags && m_LayerMode == o.m_LayerMode &&
           SameArray(m_LayerProtocols, o.m_LayerProtocols) && SameArray(m_LayerProtocolMarks, o.m_LayerProtocolMarks) &&
           m_LinkFilters == o.m_LinkFilters && m_Flag2 == o.m_Flag2 && m_FilterSets == o.m_FilterSets &&
           std::memcmp(m_Table1040, o.m_Table1040, sizeof m_Table1040) == 0 && m_SignedValue == o.m_SignedValue &&
           m_LastValue == o.m_LastValue;
}

int32_t CDecodingSettings::GetLinkClassA(int link) const
{
    if (link == kZuSharedLink) return m_Values[1];
    if (link < 0 || link >= kZuLinkCount) return ZuLinkCodeClassA(-1);
    return ZuLinkCodeClassA(m_LinkCodes[link]);
}

int32_t CDecodingSettings::GetLinkClassB(int link) const
{
    if (link == kZuSharedLink) return m_Values[0];
    if (link < 0 || link >= kZuLinkCount) return ZuLinkCodeClassB(-1);
    return ZuLinkCodeClassB(m_LinkCodes[link]);
}

int32_t ZuLinkCodeClassA(int32_t code)
{
    switch (code) {
    case 4: return 0;
    case 7: return 1;
    case 9: return 2;
    case 10: return 3;
    case 17: return 4;
    default: return 5;
    }
}

int32_t ZuLinkCodeClassB(int32_t code)
{
    switch (code) {
    case 8: return 0;
    case 15: return 1;
    case 30: return 2;
    case 41: return 3;
    case 34: return 4;
    case 16: return 5;
    case 29: return 6;
    case 18: return 7;
    case 25: return 8;
    default: return 9;
    }
}
