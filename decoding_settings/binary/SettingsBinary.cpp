// The binary form of the decoding settings record, written in its current versions and read in
// every older version whose layout is known.
#include "decoding_settings/binary/FieldArchive.h"
#include "decoding_settings/portmap/DefaultPorts.h"
#include "decoding_settings/record/DecodingSettings.h"
#include "foundation/errors/ArchiveException.h"

#include <cstring>

namespace {

// Reads and drops count bytes (storing: nothing).
bool Skip(CZuByteStream& s, size_t count)
{
    if (s.IsStoring()) return true;
    BYTE buf[512];
    while (count > 0) {
        const size_t n = count < sizeof buf ? count : sizeof buf;
        if (!s.Bytes(buf, n)) return false;
        count -= n;
    }
    return true;
}

bool Value34(CZuByteStream& s, CZuValue34& v)
{
    return s.Bytes(v.m_Bytes, sizeof v.m_Bytes);
}

// A version byte that must be exactly the one written.
bool ExactVersion(CZuByteStream& s, BYTE written)
{
    BYTE v = written;
    return s.Int(v) && v == written;
}

bool SockAddr(CZuByteStream& s, CSockAddr& a)
{
    CZuFieldArchive ar(&s.GetFile(), s.IsStoring());
    return ZuSerializeSockAddr(ar, a);
}

// A count (fails below 0) and that many 32-bit values.
bool CountedInts(CZuByteStream& s, CArrayEx<int32_t>& values)
{
    int32_t count = static_cast<int32_t>(values.GetSize());
    if (!s.Int(count) || count < 0) return false;
    if (s.IsStoring()) {
        for (int64_t i = 0; i < values.GetSize(); ++i)
            if (!s.Int(values[i])) return false;
        return true;
    }
    values.RemoveAll();
    for (int32_t i = 0; i < count; ++i) {
        int32_t v = 0;
        if (!s.Int(v)) return false;
        values.Add(v);
    }
    return true;
}

// The integer array: a version byte that must be 0, then the counted values.
bool IntArray(CZuByteStream& s, CArrayEx<int32_t>& values)
{
    return ExactVersion(s, 0) && CountedInts(s, values);
}

} // namespace

bool CicSet::Serialize(CZuByteStream& s)
{
    // One version byte for the whole set: the boundaries follow the polarity with their count.
    if (!ExactVersion(s, 0) || !s.Int(m_Polarity)) return false;
    if (!CountedInts(s, m_Boundaries)) return false;
    for (int64_t i = 1; i < m_Boundaries.GetSize(); ++i)
        if (m_Boundaries[i] <= m_Boundaries[i - 1]) return false;
    return true;
}

bool LinkFilter::Serialize(CZuByteStream& s)
{
    BYTE w = 25;
    if (!s.ByteMax(w, 25)) return false;
    if (!s.Int(m_Enable) || !Value34(s, m_Value1)) return false;
    if (m_Value1.m_Bytes[32] != 0xFF || m_Value1.m_Bytes[33] != 0xFF) return false;
    if (w >= 13 && !Value34(s, m_Value2)) return false;
    if (!Value34(s, m_Value3)) return false;
    if (w >= 19) {
        if (!m_Cics.Serialize(s)) return false;
    } else {
        // A bitmap of 256 (up to version 6), 1024 (up to 16) or 2048 octets, bit n of octet n / 8
        // standing for circuit n, widened to the 2048-octet layout.
        BYTE bitmap[2048];
        const size_t stored = w <= 6 ? 256 : w <= 16 ? 1024 : 2048;
        if (!s.Bytes(bitmap, stored)) return false;
        m_Cics = CicSet();
        m_Cics.m_Polarity = (bitmap[32] >> 5) & 1;
        const bool outside = m_Cics.m_Polarity == 1;
        // The circuits an older bitmap could not name are what the set holds outside the layout.
        std::memset(bitmap + stored, outside ? 0xFF : 0x00, sizeof bitmap - stored);
        // Circuits 0 to 16383 take their bits; the boundaries are where membership flips.
        bool member = outside;
        for (int32_t n = 0; n < 16384; ++n) {
            const bool bit = ((bitmap[n / 8] >> (n % 8)) & 1) != 0;
            if (bit != member) {
                m_Cics.m_Boundaries.Add(n);
                member = bit;
            }
        }
        if (member != outside) m_Cics.m_Boundaries.Add(16384);
    }
    if (w <= 22) {
        BYTE dropped = 0;
        if (!s.ByteMax(dropped, 3)) return false;
        if (w < 12) dropped = dropped == 2 ? 1 : 0;
        if (dropped > 1) return false;
    }
    if (!s.Int(m_Category) || m_Category < 240) return false;
    if (!s.FixedText(m_Text1, kTextSize) || !s.FixedText(m_Text2, kTextSize)) return false;
    if (w >= 1 && (!s.Int(m_Value16) || !s.Bytes(m_Bytes16, sizeof m_Bytes16))) return false;
    if (w >= 2 && (!s.Int(m_Byte8) || (m_Byte8 > 15 && m_Byte8 != 255))) return false;
    if (w >= 3) {
        if (!s.Int(m_Number1) || (w < 10 && !Skip(s, 64))) return false;
        if (!s.Int(m_Number2) || (w < 10 && !Skip(s, 64))) return false;
        if (!Value34(s, m_Value9a) || !Value34(s, m_Value9b)) return false;
    }
    if (w >= 23 && (!Value34(s, m_Value10a) || !Value34(s, m_Value10b))) return false;
    if (w == 4 && !Skip(s, 512)) return false;
    if ((w == 17 || w == 18) && !Skip(s, 2048)) return false;
    if (w >= 14 && w <= 16 && !Skip(s, 1024)) return false;
    if (w >= 5 && w <= 13 && !Skip(s, 64)) return false;
    if (w >= 6 && (!s.Int(m_Number3) || !s.Int(m_Number4))) return false;
    if (w >= 8) {
        if (!ExactVersion(s, 0) || !s.ByteMax(m_Block16.m_Flag1, 1) ||
            !s.Bytes(m_Block16.m_Bytes5, sizeof m_Block16.m_Bytes5) || !s.ByteMax(m_Block16.m_Flag2, 1) ||
            !s.Bytes(m_Block16.m_Bytes8, sizeof m_Block16.m_Bytes8))
            return false;
    }
    if (w >= 9 && w <= 22) {
        BYTE zero = 0;
        if (!s.Int(zero) || zero != 0 || !Skip(s, 68)) return false;
    }
    if (w >= 10) {
        if (!s.Bytes(m_Block768, sizeof m_Block768) || !s.Bytes(m_Bytes3, sizeof m_Bytes3) ||
            !s.ByteMax(m_RegExpTexts, 1))
            return false;
        if (w >= 20 && !s.ByteMax(m_Flag20, 1)) return false;
    }
    BYTE dropped = 0;
    if (w >= 11 && w <= 22 && !s.ByteMax(dropped, 1)) return false;
    if (w >= 15 && w <= 22 && !s.Int(dropped)) return false;
    if (w >= 16 && w <= 22 && !s.Int(dropped)) return false;
    if (w >= 16) {
        BYTE e = 2;
        if (!s.ByteMax(e, 2)) return false;
        if (e >= 2) {
            if (!SockAddr(s, m_Endpoints.m_Address1)) return false;
        } else {
            m_Endpoints.m_Address1.Empty();
        }
        if (!Value34(s, m_Endpoints.m_Value1)) return false;
        if (e >= 2) {
            if (!SockAddr(s, m_Endpoints.m_Address2)) return false;
        } else {
            m_Endpoints.m_Address2.Empty();
        }
        if (!Value34(s, m_Endpoints.m_Value2) || !s.ByteMax(m_Endpoints.m_Flag, 1) || !s.ByteMax(m_Endpoints.m_Byte, 1))
            return false;
    }
    if (w >= 18) {
        if (!s.ByteMax(m_Byte19, 3)) return false;
    } else {
        m_Byte19 = 1;
    }
    if (w >= 21) {
        if (!s.ByteMax(m_Flag21, 1)) return false;
    } else {
        m_Flag21 = 0;
    }
    if (w >= 22) {
        if (!s.ByteMax(m_Flag22, 1)) return false;
    } else {
        m_Flag22 = 0;
    }
    if (w >= 24) {
        if (!s.Int(m_Number64a) || !s.Int(m_Number64b)) return false;
        if (w == 24 && !Skip(s, 8)) return false;
    } else {
        m_Number64a = m_Number64b = -1;
    }
    if (w >= 25) return IntArray(s, m_IntArray);
    m_IntArray.RemoveAll();
    return true;
}

bool CZuLinkFilterSet::Serialize(CZuByteStream& s, const CZuLinkFilterSet& defaults)
{
    BYTE x = 3;
    if (!s.Int(x) || x >= 4) return false;
    if (!s.IsStoring()) *this = defaults;
    const int stored = x <= 1 ? 5 : (x == 2 ? 17 : 33);
    for (int i = 0; i < stored; ++i) {
        LinkFilter& f = m_Filters[i == stored - 1 ? kZuSharedLink : i];
        if (!f.Serialize(s)) return false;
    }
    return x == 0 || s.ByteMax(m_After, 1);
}

bool CZuFilterSets::Serialize(CZuByteStream& s, const CZuFilterSets& defaults)
{
    BYTE y = 6;
    if (!s.ByteMax(y, 6)) return false;
    if (!s.Int(m_Kind) || (m_Kind & 0x7F) > 12) return false;
    for (int32_t& sel : m_Selectors)
        if (!s.Int(sel)) return false;
    if (!s.Bytes(m_Block400, sizeof m_Block400)) return false;
    if (y >= 5)
        for (int i = 0; i < kSets; ++i)
            if (m_Selectors[i] != kAbsent && !m_Sets[i].Serialize(s, defaults.m_Sets[i])) return false;
    if (y >= 1 && !s.ByteMax(m_After, 3)) return false;
    if (y >= 3 && y <= 5 && !Skip(s, 8)) return false;
    if (y < 4) {
        m_Period = 60;
        m_Intervals.RemoveAll();
        return true;
    }
    if (!s.Int(m_Period) || m_Period % 60 != 0) return false;
    int32_t count = static_cast<int32_t>(m_Intervals.GetSize());
    if (!s.Int(count) || count < 0) return false;
    if (s.IsStoring()) {
        for (int64_t i = 0; i < m_Intervals.GetSize(); ++i)
            if (!s.Int(m_Intervals[i])) return false;
        return true;
    }
    m_Intervals.RemoveAll();
    for (int32_t i = 0; i < count; ++i) {
        uint32_t v = 0;
        if (!s.Int(v)) return false;
        m_Intervals.Add(v);
    }
    return true;
}

namespace {

// The layer choice of the older forms: one text.
void LayerText(CDecodingSettings& d, const CString& text, bool uppermostToo)
{
    if (text.IsEmpty() || text == "- All layers -") {
        d.m_LayerMode = 0;
    } else if (text == "- Top layer -" || (uppermostToo && text == "- Uppermost layer -")) {
        d.m_LayerMode = 1;
    } else {
        d.m_LayerProtocols.Add(text);
        d.m_LayerProtocolMarks.Add(0);
    }
}

bool Layers(CZuByteStream& s, CDecodingSettings& d, BYTE v)
{
    if (v < 9) {
        d.m_LayerMode = 0;
        d.m_LayerProtocols.RemoveAll();
        d.m_LayerProtocolMarks.RemoveAll();
        return true;
    }
    if (v <= 18) {
        char field[256] = {};
        if (!s.Bytes(field, sizeof field)) return false;
        const size_t len = strnlen(field, sizeof field);
        if (len >= 255) return false;
        LayerText(d, CString(field, static_cast<int>(len)), true);
        return true;
    }
    if (v <= 36) {
        CString text;
        if (!s.Text(text)) return false;
        LayerText(d, text, false);
    } else {
        if (v >= 43 && !s.ByteMax(d.m_LayerMode, 2)) return false;
        int32_t count = static_cast<int32_t>(d.m_LayerProtocols.GetSize());
        if (!s.Int(count) || count < 0) return false;
        if (s.IsStoring()) {
            for (int64_t i = 0; i < d.m_LayerProtocols.GetSize(); ++i) {
                const bool marked = i < d.m_LayerProtocolMarks.GetSize() && d.m_LayerProtocolMarks[i];
                CString name = marked ? "[" + d.m_LayerProtocols[i] + "]" : d.m_LayerProtocols[i];
                if (!s.Text(name)) return false;
            }
        } else {
            d.m_LayerProtocols.RemoveAll();
            d.m_LayerProtocolMarks.RemoveAll();
            for (int32_t i = 0; i < count; ++i) {
                CString name;
                if (!s.Text(name)) return false;
                BYTE mark = 0;
                if (name.GetLength() >= 3 && name[0] == '[' && name[name.GetLength() - 1] == ']') {
                    name = name.Mid(1, name.GetLength() - 2);
                    mark = 1;
                }
                d.m_LayerProtocols.Add(name);
                d.m_LayerProtocolMarks.Add(mark);
            }
            if (v <= 42) {
                if (d.m_LayerProtocols.GetSize() == 0) {
                    d.m_LayerMode = 0;
                } else if (d.m_LayerProtocols.GetSize() == 1 && d.m_LayerProtocols[0] == "- Top layer -") {
                    d.m_LayerMode = 1;
                    d.m_LayerProtocols.RemoveAll();
                    d.m_LayerProtocolMarks.RemoveAll();
                } else {
                    d.m_LayerMode = 2;
                }
            }
        }
    }
    if (v >= 30 && v <= 37) {
        BYTE mark = 0;
        if (!s.ByteMax(mark, 1)) return false;
        for (int64_t i = 0; i < d.m_LayerProtocolMarks.GetSize(); ++i)
            d.m_LayerProtocolMarks[i] = mark;
    }
    if ((v == 31 || v == 32)) {
        for (int i = 0; i < 4; ++i) {
            BYTE b = 0;
            if (!s.ByteMax(b, 1)) return false;
        }
    }
    return true;
}

bool SsnMaps(CZuByteStream& s, CDecodingSettings& d, BYTE v)
{
    if (v < 14) {
        for (t_ssn_map& m : d.m_SsnMaps)
            m.RemoveAll();
        return true;
    }
    for (int i = 0; i < kZuLinkTableSize; ++i) {
        if (v < 27 && i > 0) {
            d.m_SsnMaps[i] = d.m_SsnMaps[0];
            continue;
        }
        int32_t count = static_cast<int32_t>(d.m_SsnMaps[i].GetSize());
        if (!s.Int(count) || count < 0) return false;
        if (s.IsStoring()) {
            for (int64_t u = 0; u < d.m_SsnMaps[i].GetSize(); ++u)
                if (!d.m_SsnMaps[i][u].Serialize(s)) return false;
            continue;
        }
        d.m_SsnMaps[i].RemoveAll();
        for (int32_t u = 0; u < count; ++u) {
            ssn_map_unit unit;
            if (v < 40) {
                // Before version 40 each unit comes after its 20-byte record, in one layout for
                // every such version.
                BYTE legacy[20];
                if (!s.Bytes(legacy, sizeof legacy) || !unit.Serialize(s, legacy)) return false;
            } else if (!unit.Serialize(s)) {
                return false;
            }
            d.m_SsnMaps[i].Add(unit);
        }
    }
    return true;
}

} // namespace

bool CDecodingSettings::Serialize(CFile& file, bool storing)
{
    CZuByteStream s(file, storing);
    const CDecodingSettings& tmpl = GetTemplate();
    if (!storing) *this = tmpl;
    BYTE v = 46;
    if (!s.ByteMax(v, 46)) return false;
    if (v >= 29) {
        if (!ExactVersion(s, 3)) return false;
        BYTE codes[kZuLinkCount];
        for (int i = 0; i < kZuLinkCount; ++i)
            codes[i] = static_cast<BYTE>(m_LinkCodes[i]);
        if (!s.Bytes(codes, sizeof codes)) return false;
        for (int i = 0; i < kZuLinkCount; ++i)
            m_LinkCodes[i] = codes[i];
    }
    if (!s.Int(m_Flags)) return false;
    if (v < 33) m_Flags = (m_Flags & ~0x1Au) | (tmpl.m_Flags & 0x1Au);
    if (v >= 10 && (!m_LinkFilters.Serialize(s, tmpl.m_LinkFilters) || !s.ByteMax(m_FilterMode, 2))) return false;
    for (int k = 0; k < kZuLinkCount; ++k)
        if (m_LinkCodes[k] == 254) m_LinkFilters.m_Filters[k].m_Enable = 0;
    if (v != 0 && v != 34 && !m_FilterSets.Serialize(s, tmpl.m_FilterSets)) return false;
    if (v < 41) {
        if (v >= 26 && !Skip(s, 33)) return false;
        if (v >= 10) {
            BYTE lv = 0;
            if (!s.ByteMax(lv, 2) || !Skip(s, lv == 0 ? 5 : (lv == 1 ? 17 : 33))) return false;
        }
        if (v >= 16 && !Skip(s, 33)) return false;
    }
    if (v >= 29 && (!s.Int(m_Values[0]) || !s.Int(m_Values[1]))) return false;
    if (v >= 32 && !s.Int(m_Values[2])) return false;
    if (v >= 5) {
        BYTE tv = 2;
        if (!s.ByteMax(tv, 2)) return false;
        if (tv == 2 && !s.Bytes(m_Table1040, sizeof m_Table1040)) return false;
    }
    if (v >= 6 && v <= 28) {
        BYTE b = 0;
        if (!s.ByteMax(b, 1)) return false;
    }
    if (v >= 7 && v <= 18) {
        BYTE b = 0;
        if (!s.ByteMax(b, 108)) return false;
    }
    if (v >= 8) {
        // The table holds 100 entries: a larger or negative count fails the load.
        if (!s.Int(m_PairTable.m_Count) || m_PairTable.m_Count < 0 || m_PairTable.m_Count > CZuPairTable::kEntries)
            return false;
        for (int32_t i = m_PairTable.m_Count - 1; i >= 0; --i) {
            CZuPairEntry& e = m_PairTable.m_Entries[i];
            if (!s.Int(e.m_Kind) || !s.Int(e.m_Value1) || !Value34(s, e.m_Bytes1) || !s.Int(e.m_Value2) ||
                !Value34(s, e.m_Bytes2) || !s.Int(e.m_Value3))
                return false;
        }
    }
    if (!Layers(s, *this, v)) return false;
    if (v >= 12) {
        if (!s.Int(m_SignedValue)) return false;
    } else {
        m_SignedValue = -1;
    }
    if (!SsnMaps(s, *this, v)) return false;
    if (v < 18) {
        std::memset(m_LinkFlags, 0, sizeof m_LinkFlags);
    } else if (v <= 25) {
        BYTE b = 0;
        if (!s.ByteMax(b, 1)) return false;
        std::memset(m_LinkFlags, b, sizeof m_LinkFlags);
    } else if (!s.Bytes(m_LinkFlags, sizeof m_LinkFlags)) {
        return false;
    }
    if (v >= 22) {
        BYTE kv = 1;
        if (!s.ByteMax(kv, 1) || !s.Text(m_KeyLogFile)) return false;
    }
    if (v >= 24) {
        // Ten entries exist: a larger count fails the load.
        if (!s.Int(m_AddressPairs.m_Count) || m_AddressPairs.m_Count > CZuAddressPairs::kEntries) return false;
        for (int i = 0; i < m_AddressPairs.m_Count; ++i) {
            CZuAddressPair& p = m_AddressPairs.m_Entries[i];
            if (!SockAddr(s, p.m_Address1) || !SockAddr(s, p.m_Address2) || !s.Int(p.m_Flag)) return false;
        }
    }
    if (v >= 25) {
        BYTE p = 2;
        if (!s.ByteMax(p, 2) || !s.Int(m_ParamBlock.m_First)) return false;
        if (p == 1 && !Skip(s, 3)) return false;
        if (!s.Bytes(m_ParamBlock.m_Data, sizeof m_ParamBlock.m_Data)) return false;
        if (m_ParamBlock.m_First > 20) {
            m_ParamBlock.m_First = 1;
        } else if (p >= 2 && !s.Int(m_ParamBlock.m_Last)) {
            return false;
        }
    }
    if (v < 28) {
        ZuResetPortMaps(m_IPPortMaps, true);
    } else {
        CZuFieldArchive ar(&file, storing);
        if (!ZuSerializePortMaps(ar, m_IPPortMaps)) return false;
    }
    if (v < 39) {
        m_LimitMask |= 7;
    } else {
        for (int bit = 0; bit < 3; ++bit) {
            BYTE b = (m_LimitMask >> bit) & 1;
            if (!s.ByteMax(b, 1)) return false;
            m_LimitMask = (m_LimitMask & ~(1u << bit)) | (static_cast<uint32_t>(b) << bit);
        }
    }
    if (v >= 44) {
        const int n = v >= 46 ? 10 : (v == 45 ? 9 : 8);
        for (int i = 0; i < n; ++i)
            if (!s.Int(m_Limits[i])) return false;
    } else if (v >= 42) {
        int32_t limit = 0;
        if (!s.Int(limit)) return false;
        m_Limits[0] = m_Limits[1] = m_Limits[2] = limit;
    } else {
        std::memset(m_Limits, 0, sizeof m_Limits);
    }
    return true;
}
