// The decoding settings record: everything that tells the capture import how to decode a
// capture (the port map, the TLS key log path, the layers kept, the SS7 subsystem-number maps,
// one message filter per signalling link, and further tables and flags the decoder reads). A
// plain value record; a template built by the same constructor gives the defaults whenever a
// stored record is loaded.
#pragma once

#include "decoding_settings/portmap/PortMap.h"
#include "decoding_settings/record/LinkFilter.h"
#include "decoding_settings/record/SsnMap.h"
#include "foundation/containers/ArrayEx.h"
#include "foundation/net/SockAddr.h"
#include "platform/String.h"

#include <cstdint>
#include <vector>

// A bit of the record's flag word: a call marker stored in a trace ends the run of time deltas,
// so that the message after it has no delta of its own. Off by default.
constexpr uint32_t kZuFlagMarkerClearsTime = 0x1000;

constexpr int kZuLinkCount = 32;     // signalling links
constexpr int kZuLinkTableSize = 33; // one entry per link and the shared entry (index 32)
constexpr int kZuSharedLink = 32;

// A link entry of the capture import's own, carried with the record but not stored by it.
struct ALI
{
    std::vector<BYTE> m_Data;
    bool operator==(const ALI&) const = default;
};

// One item of the decoder's order table.
struct t_xxl_item
{
    int32_t m_Value1 = 0;
    int32_t m_Value2 = 0;
    CString m_Text;
    int32_t m_Value3 = 1;
    bool operator==(const t_xxl_item&) const = default;
};
using t_xxl_order = CArrayEx<t_xxl_item>;

// One entry of the pair table.
struct CZuPairEntry
{
    BYTE m_Kind = 96;
    int32_t m_Value1 = 0;
    CZuValue34 m_Bytes1;
    int32_t m_Value2 = 0;
    CZuValue34 m_Bytes2;
    int32_t m_Value3 = 1;
    bool operator==(const CZuPairEntry& o) const
    {
        return m_Kind == o.m_Kind && m_Value1 == o.m_Value1 && m_Bytes1 == o.m_Bytes1 && m_Value2 == o.m_Value2 &&
               m_Bytes2 == o.m_Bytes2 && m_Value3 == o.m_Value3;
    }
};
struct CZuPairTable
{
    static constexpr int kEntries = 100;
    int32_t m_Count = 0;
    CZuPairEntry m_Entries[kEntries];
    bool operator==(const CZuPairTable& o) const;
};

// Up to ten address pairs.
struct CZuAddressPair
{
    CSockAddr m_Address1;
    CSockAddr m_Address2;
    BYTE m_Flag = 0;
    bool operator==(const CZuAddressPair& o) const
    {
        return m_Address1 == o.m_Address1 && m_Address2 == o.m_Address2 && m_Flag == o.m_Flag;
    }
};
struct CZuAddressPairs
{
    static constexpr int kEntries = 10;
    BYTE m_Count = 1;
    CZuAddressPair m_Entries[kEntries];
    bool operator==(const CZuAddressPairs& o) const;
};

// The parameter block: a byte (values above 20 read as 1), 240 bytes (the first three 32-bit
// words 4, 1 and 100) and a byte.
struct CZuParamBlock
{
    BYTE m_First = 1;
    BYTE m_Data[240];
    BYTE m_Last = 0;
    CZuParamBlock();
    bool operator==(const CZuParamBlock& o) const;
};

// The 33 link filters with the byte that follows them.
struct CZuLinkFilterSet
{
    LinkFilter m_Filters[kZuLinkTableSize];
    BYTE m_After = 1;
    bool operator==(const CZuLinkFilterSet& o) const;
    // The stored form (version 3): the records of links 0, 1, ... and the shared one last.
    bool Serialize(CZuByteStream& s, const CZuLinkFilterSet& defaults);
};

// The filter sets: ten selectable sets of link filters and an interval list.
struct CZuFilterSets
{
    static constexpr int kSets = 10;
    static constexpr int32_t kAbsent = 0x1000000;
    BYTE m_Kind = 7;
    int32_t m_Selectors[kSets];
    BYTE m_Block400[400] = {};
    CZuLinkFilterSet m_Sets[kSets];
    BYTE m_After = 0;
    int32_t m_Period = 60;
    CArrayEx<uint32_t> m_Intervals;
    CZuFilterSets();
    bool operator==(const CZuFilterSets& o) const;
    bool Serialize(CZuByteStream& s, const CZuFilterSets& defaults);
};

class CDecodingSettings
{
public:
    CDecodingSettings();
    CDecodingSettings(const CDecodingSettings&) = default;
    CDecodingSettings& operator=(const CDecodingSettings&) = default;

    // The binary form, version 46 written; every older version read and converted. False at a
    // short read, a newer version or a value out of range.
    bool Serialize(CFile& file, bool storing);

    // The record of defaults (built once, kept for the process).
    static const CDecodingSettings& GetTemplate();

    // This record becomes a copy of every field of the other (arrays and maps deep).
    void CopyFrom(const CDecodingSettings& other) { *this = other; }
    // Every field equal.
    bool SameAs(const CDecodingSettings& other) const;

    // The link's class from its code (links 0 to 31); for the shared entry the second (A) or
    // the first (B) of the three unnamed values.
    int32_t GetLinkClassA(int link) const;
    int32_t GetLinkClassB(int link) const;

    int32_t m_LinkCodes[kZuLinkCount];
    BYTE m_Flag1 = 1;
    CArrayEx<ALI> m_AliList;
    CArrayEx<bool> m_AliFlags;
    int32_t m_Values[3] = {0, 0, 0};
    t_ssn_map m_SsnMaps[kZuLinkTableSize];
    t_xxl_order m_XxlOrder;
    BYTE m_LinkFlags[kZuLinkTableSize] = {};
    uint32_t m_LimitMask = 1023;
    int32_t m_Value31 = 31;
    int32_t m_Limits[10];
    CZuPairTable m_PairTable;
    CString m_KeyLogFile;
    CZuAddressPairs m_AddressPairs;
    CZuParamBlock m_ParamBlock;
    IPPortMapSet m_IPPortMaps;
    uint32_t m_OtherFlags = 0x10000000;
    BYTE m_FilterMode = 0; // 0 to 2
    uint32_t m_Flags = 0x200013;
    BYTE m_LayerMode = 2; // 0 all layers, 1 the uppermost layer, 2 the listed protocols
    CArrayEx<CString> m_LayerProtocols;
    CArrayEx<unsigned char> m_LayerProtocolMarks;
    CZuLinkFilterSet m_LinkFilters;
    BYTE m_Flag2 = 1;
    CZuFilterSets m_FilterSets;
    BYTE m_Table1040[1040] = {};
    int32_t m_SignedValue = -1;
    int32_t m_LastValue = 0;
};

// The class of a link code: A 0 for 4, 1 for 7, 2 for 9, 3 for 10, 4 for 17, else 5; B 0 for 8,
// 1 for 15, 2 for 30, 3 for 41, 4 for 34, 5 for 16, 6 for 29, 7 for 18, 8 for 25, else 9.
int32_t ZuLinkCodeClassA(int32_t code);
int32_t ZuLinkCodeClassB(int32_t code);
