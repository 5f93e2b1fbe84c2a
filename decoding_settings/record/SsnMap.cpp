#include "decoding_settings/record/SsnMap.h"

#include "foundation/text/StringHelpers.h"

bool ZuParseSsnList(CSsnList& list, const char* textIn)
{
    list.RemoveAll();
    const CString text = textIn ? textIn : "";
    int pos = 0;
    while (pos < text.GetLength()) {
        const int comma = text.Find(',', pos);
        const CString item = comma < 0 ? text.Mid(pos) : text.Mid(pos, comma - pos);
        pos = comma < 0 ? text.GetLength() : comma + 1;
        int32_t low = 0, high = 0;
        const int dash = item.Find('-');
        if (dash < 0) {
            if (!ZuParseIntInRange(item, low, 0, 255)) return false;
            high = low;
        } else {
            if (!ZuParseIntInRange(item.Left(dash), low, 0, 255)) return false;
            const CString after = ZuTrim(item.Mid(dash + 1));
            if (after.IsEmpty())
                high = 255;
            else if (!ZuParseIntInRange(after, high, 0, 255))
                return false;
        }
        list.Add(static_cast<unsigned char>(low));
        list.Add(static_cast<unsigned char>(high));
    }
    return true;
}

CString ZuFormatSsnList(const CSsnList& list)
{
    CString text;
    for (int64_t i = 0; i + 1 < list.GetSize(); i += 2) {
        if (i > 0) text += ", ";
        const unsigned low = list[i], high = list[i + 1];
        if (low == high)
            text.AppendFormat("%u", low);
        else if (high == 255)
            text.AppendFormat("%u-", low);
        else
            text.AppendFormat("%u-%u", low, high);
    }
    return text;
}

void AddValue(CSsnList& list, int v)
{
    const int64_t ranges = list.GetSize() / 2;
    for (int64_t r = ranges - 1; r >= 0; --r) {
        const int low = list[2 * r], high = list[2 * r + 1];
        if (v == high + 1) {
            list[2 * r + 1] = static_cast<unsigned char>(v);
            return;
        }
        if (v == low - 1) {
            list[2 * r] = static_cast<unsigned char>(v);
            if (r > 0 && list[2 * r - 1] == v - 1) {
                list[2 * r - 1] = list[2 * r + 1];
                list.RemoveAt(2 * r, 2);
            }
            return;
        }
        if (v >= low && v <= high) return;
        if (v > high) {
            list.InsertAt(2 * r + 2, static_cast<unsigned char>(v));
            list.InsertAt(2 * r + 2, static_cast<unsigned char>(v));
            return;
        }
    }
    list.InsertAt(0, static_cast<unsigned char>(v));
    list.InsertAt(0, static_cast<unsigned char>(v));
}

bool ssn_map_unit::operator==(const ssn_map_unit& o) const
{
    return ZuFormatSsnList(m_SsnList1) == ZuFormatSsnList(o.m_SsnList1) &&
           ZuFormatSsnList(m_SsnList2) == ZuFormatSsnList(o.m_SsnList2) && m_SsnList1Flag == o.m_SsnList1Flag &&
           m_SsnList2Flag == o.m_SsnList2Flag && m_Value1 == o.m_Value1 && m_Value2 == o.m_Value2 &&
           m_UserKind == o.m_UserKind && m_AppKindFlag == o.m_AppKindFlag && m_AppKind == o.m_AppKind &&
           m_Active == o.m_Active;
}

namespace {

// A number with its presence byte (U = 0 and legacy forms): an empty list or the one number.
void OneNumberList(CSsnList& list, BYTE number, BYTE present)
{
    list.RemoveAll();
    if (present) {
        list.Add(number);
        list.Add(number);
    }
}

int32_t LittleInt(const BYTE* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

bool ssn_map_unit::Serialize(CZuByteStream& s, const BYTE* legacy)
{
    if (legacy) {
        OneNumberList(m_SsnList1, legacy[0], legacy[1]);
        OneNumberList(m_SsnList2, legacy[2], legacy[3]);
        m_Value1 = legacy[8] ? LittleInt(legacy + 4) : -1;
        m_Value2 = legacy[16] ? LittleInt(legacy + 12) : -1;
        m_UserKind = legacy[17];
        m_AppKind = legacy[18];
        m_AppKindFlag = legacy[18] == 0 ? 1 : 0;
        m_Active = 1;
        return true;
    }
    BYTE version = 2;
    if (!s.ByteMax(version, 2)) return false;
    if (version >= 1) {
        CString list1 = ZuFormatSsnList(m_SsnList1), list2 = ZuFormatSsnList(m_SsnList2);
        if (!s.Text(list1) || !s.Text(list2)) return false;
        if (!s.IsStoring()) {
            // A list that does not parse keeps what was read before the bad item.
            ZuParseSsnList(m_SsnList1, list1);
            ZuParseSsnList(m_SsnList2, list2);
        }
        if (!s.Int(m_Value1) || !s.Int(m_Value2)) return false;
    } else {
        BYTE n1 = 0, p1 = 0, n2 = 0, p2 = 0, pv1 = 0, pv2 = 0;
        int32_t v1 = 0, v2 = 0;
        if (!s.Int(n1) || !s.ByteMax(p1, 1) || !s.Int(n2) || !s.ByteMax(p2, 1)) return false;
        if (!s.Int(v1) || !s.ByteMax(pv1, 1) || !s.Int(v2) || !s.ByteMax(pv2, 1)) return false;
        OneNumberList(m_SsnList1, n1, p1);
        OneNumberList(m_SsnList2, n2, p2);
        m_Value1 = pv1 ? v1 : -1;
        m_Value2 = pv2 ? v2 : -1;
    }
    if (!s.Int(m_UserKind) || !s.ByteMax(m_AppKindFlag, 1) || !s.Int(m_AppKind)) return false;
    if (version >= 2) return s.ByteMax(m_Active, 1);
    m_Active = 1;
    return true;
}

void t_ssn_map::SetDefaults(bool fill)
{
    RemoveAll();
    if (!fill) return;
    struct Rule
    {
        const char* list1;
        const char* list2;
        BYTE user, appFlag, app, active;
    } rules[] = {
        {"146", "", 0, 1, 8, 1},
        {"", "146", 0, 1, 8, 1},
        {"5-10, 145, 147-150", "", 0, 1, 20, 1},
        {"", "5-10, 145, 147-150", 0, 1, 20, 1},
        {"106, 241", "", 0, 1, 12, 1},
        {"", "106, 241", 0, 1, 12, 1},
        {"142", "", 7, 0, 0, 1},
        {"", "142", 7, 0, 0, 1},
        {"254", "", 2, 0, 0, 1},
        {"", "254", 2, 0, 0, 1},
        {"250, 251, 252", "", 4, 0, 0, 1},
        {"", "250, 251, 252", 4, 0, 0, 1},
        {"143", "", 11, 0, 0, 1},
        {"", "143", 11, 0, 0, 1},
        {"", "", 9, 0, 0, 0},
        {"", "", 10, 0, 0, 0},
        {"", "", 12, 0, 0, 0},
        {"", "", 13, 0, 0, 0},
    };
    for (const Rule& r : rules) {
        ssn_map_unit u;
        ZuParseSsnList(u.m_SsnList1, r.list1);
        ZuParseSsnList(u.m_SsnList2, r.list2);
        u.m_UserKind = r.user;
        u.m_AppKindFlag = r.appFlag;
        u.m_AppKind = r.app;
        u.m_Active = r.active;
        Add(u);
    }
}
