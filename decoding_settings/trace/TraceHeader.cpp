#include "decoding_settings/trace/TraceHeader.h"

#include "platform/Archive.h"

#include <cstring>
#include <ctime>

namespace {

ZuTraceHeaderHooks& Hooks()
{
    static ZuTraceHeaderHooks hooks;
    return hooks;
}

bool ZeroThen(CZuByteStream& s, void* data, size_t n)
{
    BYTE zero = 0;
    return s.Int(zero) && zero == 0 && s.Bytes(data, n);
}

// One list of strings: a 32-bit count and the strings in the archive's string form.
void StringList(CArchive& ar, CArrayEx<CString>& list)
{
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(list.GetSize());
        for (int64_t i = 0; i < list.GetSize(); ++i)
            ar << list[i];
        return;
    }
    int32_t count = 0;
    ar >> count;
    if (count < 0) AfxThrowArchiveException(CArchiveException::badIndex);
    ar.EnsureRemaining(static_cast<ULONGLONG>(count));
    list.RemoveAll();
    for (int32_t i = 0; i < count; ++i) {
        CString s;
        ar >> s;
        list.Add(s);
    }
}

} // namespace

void ZuSetTraceHeaderHooks(ZuTraceHeaderHooks hooks)
{
    Hooks() = std::move(hooks);
}

int32_t ZuLocalUtcOffsetMinutes()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<int32_t>(local.tm_gmtoff / 60);
}

CTraceHeader::CTraceHeader() : m_Settings(std::make_unique<CDecodingSettings>())
{
    if (Hooks().newCaptureSetup) m_CaptureSetup = Hooks().newCaptureSetup();
    m_ProcessFlags = static_cast<BYTE>(4 * (Hooks().processSettingByte ? Hooks().processSettingByte() : 0));
}

CTraceHeader::CTraceHeader(const CTraceHeader& o) : m_Settings(std::make_unique<CDecodingSettings>())
{
    *this = o;
}

CTraceHeader& CTraceHeader::operator=(const CTraceHeader& o)
{
    if (this == &o) return *this;
    m_Total = o.m_Total;
    m_First = o.m_First;
    m_Base = o.m_Base;
    m_Last = o.m_Last;
    m_Time1 = o.m_Time1;
    m_Indices = o.m_Indices;
    m_Time2 = o.m_Time2;
    m_CaptureSetup = o.m_CaptureSetup ? o.m_CaptureSetup->Clone() : nullptr;
    m_Setup = o.m_Setup;
    m_SetupList = o.m_SetupList;
    m_Flag1 = o.m_Flag1;
    m_Flag2 = o.m_Flag2;
    m_HeaderFlag = o.m_HeaderFlag;
    std::memcpy(m_Texts, o.m_Texts, sizeof m_Texts);
    m_Settings->CopyFrom(*o.m_Settings);
    m_Scale = o.m_Scale;
    m_Limit = o.m_Limit;
    std::memcpy(m_ValueBlock, o.m_ValueBlock, sizeof m_ValueBlock);
    for (int i = 0; i < kStringLists; ++i)
        m_StringLists[i] = o.m_StringLists[i];
    std::memcpy(m_Block96, o.m_Block96, sizeof m_Block96);
    m_Note = o.m_Note;
    m_Number = o.m_Number;
    m_Mark = o.m_Mark;
    m_Version = o.m_Version;
    m_MaxVersion = o.m_MaxVersion;
    m_CompatFlag = o.m_CompatFlag;
    m_Note2 = o.m_Note2;
    m_ProcessFlags = o.m_ProcessFlags;
    m_UtcOffset = o.m_UtcOffset;
    std::memcpy(m_ImportBlock, o.m_ImportBlock, sizeof m_ImportBlock);
    m_LastValue = o.m_LastValue;
    return *this;
}

const CTraceHeader& CTraceHeader::GetTemplate()
{
    static const CTraceHeader* const kTemplate = new CTraceHeader();
    return *kTemplate;
}

void CTraceHeader::FillFromImport(const CZuCaptureSetupRecord* setup, const CDecodingSettings& settings,
                                  const BYTE* importBlock, bool firstFlag, bool secondFlag)
{
    *this = GetTemplate();
    if (setup) m_CaptureSetup = setup->Clone();
    m_Settings->CopyFrom(settings);
    if (importBlock) std::memcpy(m_ImportBlock, importBlock, sizeof m_ImportBlock);
    m_Flag2 = firstFlag ? 1 : 0;
    m_Flag1 = secondFlag ? 1 : 0;
}

bool CTraceHeader::Serialize(CFile& file, bool storing)
{
    CZuByteStream s(file, storing);
    if (!storing) *this = GetTemplate();
    m_Version = m_MaxVersion;
    BYTE h = kVersion;
    if (!s.Int(h) || h > m_MaxVersion) return false;
    ULONGLONG endField = 0;
    if (h >= 7) {
        endField = file.GetPosition();
        uint32_t end = static_cast<uint32_t>(endField);
        if (!s.Int(end)) return false;
    }
    if (h < 11) m_CompatFlag = 0;
    if (h < 27) {
        uint32_t total = static_cast<uint32_t>(m_Total);
        if (!s.Int(total)) return false;
        m_Total = total;
    } else if (!s.Int(m_Total)) {
        return false;
    }
    if (!s.Int(m_First) || m_Total < m_First) return false;
    if (h >= 30 && !s.Int(m_Last)) return false;
    if (m_Last < m_First) m_Last = m_First;
    for (int64_t* t : {&m_Time1, &m_Time2}) {
        if (h < 32) {
            uint32_t narrow = static_cast<uint32_t>(*t);
            if (!s.Int(narrow)) return false;
            *t = narrow;
        } else if (!s.Int(*t)) {
            return false;
        }
    }
    if (!m_CaptureSetup || !m_CaptureSetup->Serialize(file, storing)) return false;
    if (!s.Int(m_HeaderFlag)) return false;
    for (int i = 0; i < (h >= 8 ? 4 : 2); ++i)
        if (!ZeroThen(s, m_Texts[i], kTextSize)) return false;
    if (!m_Settings->Serialize(file, storing)) return false;
    if (h <= 19 && !m_Settings->Serialize(file, storing)) return false;
    BYTE scaleAndLimit[8];
    std::memcpy(scaleAndLimit, &m_Scale, 4);
    std::memcpy(scaleAndLimit + 4, &m_Limit, 4);
    if (!ZeroThen(s, scaleAndLimit, 8)) return false;
    std::memcpy(&m_Scale, scaleAndLimit, 4);
    std::memcpy(&m_Limit, scaleAndLimit + 4, 4);
    for (int i = 0; i < (h >= 8 ? 4 : 2); ++i)
        if (!ZeroThen(s, m_ValueBlock + 8 * i, 8)) return false;
    if (h >= 1) {
        const int lists = h <= 12 ? 2 : (h <= 14 ? 4 : (h <= 18 ? 16 : 32));
        CArchive ar(&file, storing ? CArchive::store : CArchive::load);
        if (!storing && h <= 8) {
            StringList(ar, m_StringLists[0]);
            for (int i = 1; i < lists; ++i)
                m_StringLists[i] = m_StringLists[0];
        } else {
            for (int i = 0; i < lists; ++i)
                StringList(ar, m_StringLists[i]);
        }
        ar.Close();
    }
    if (h >= 2) {
        BYTE one = 1;
        if (!s.ByteMax(one, 1)) return false;
    }
    CZuFieldArchive fields(&file, storing);
    if (h >= 3 && !m_Setup.SerializeFields(fields)) return false;
    if (h >= 22) {
        int32_t count = static_cast<int32_t>(m_SetupList.GetSize());
        if (!s.Int(count) || count < 0) return false;
        if (!storing) {
            m_SetupList.RemoveAll();
            for (int32_t i = 0; i < count; ++i) {
                IPSetup setup;
                if (!setup.SerializeFields(fields)) return false;
                m_SetupList.Add(setup);
            }
        } else {
            for (int64_t i = 0; i < m_SetupList.GetSize(); ++i)
                if (!m_SetupList[i].SerializeFields(fields)) return false;
        }
    }
    if (h >= 6) {
        if (h < 29) std::memset(m_Block96 + 32, 0, sizeof m_Block96 - 32);
        if (!s.Bytes(m_Block96, h < 29 ? 32 : sizeof m_Block96)) return false;
        CArchive ar(&file, storing ? CArchive::store : CArchive::load);
        if (storing)
            ar << m_Note;
        else
            ar >> m_Note;
        ar.Close();
    }
    if (h >= 10 && (!s.Int(m_Number) || !s.Int(m_Mark))) return false;
    if (h >= 17) {
        if (!s.Int(m_Base)) return false;
    } else {
        m_Base = 0;
    }
    if (h >= 18) {
        if (!s.ByteMax(m_Flag1, 1) || !s.ByteMax(m_Flag2, 1)) return false;
    } else {
        m_Flag1 = m_Flag2 = 1;
    }
    if (h >= 21) {
        CArchive ar(&file, storing ? CArchive::store : CArchive::load);
        if (storing)
            ar << m_Note2;
        else
            ar >> m_Note2;
        ar.Close();
    }
    if (h >= 23 && !s.Int(m_ProcessFlags)) return false;
    if (h >= 25) {
        if (!s.Int(m_UtcOffset)) return false;
        if (!storing && m_UtcOffset != 1000 && (m_UtcOffset < -720 || m_UtcOffset > 840)) return false;
    }
    if (storing && h >= 7) {
        const ULONGLONG end = file.GetPosition();
        file.Seek(static_cast<LONGLONG>(endField), CFile::begin);
        uint32_t value = static_cast<uint32_t>(end);
        if (!s.Int(value)) return false;
        file.Seek(static_cast<LONGLONG>(end), CFile::begin);
    }
    return true;
}

// ---- Decoder working copies ----

CZuMessageCopy::CZuMessageCopy()
{
    stock_msg defaults;
    std::memcpy(m_Header, defaults.m_Header, sizeof m_Header);
    m_Header[0] = 100;
    m_Header[1] = 255;
    m_Header[32] = 178;
    m_Header[33] = 0;
    std::memset(m_Summary, 0, sizeof m_Summary);
    std::memset(m_Summary, 0xFF, 5);
    m_Summary[9] = '@';
    m_Summary[49] = '@';
    std::memset(m_Summary + 89, 0xFF, 49);
    m_Summary[138] = '@';
}

namespace {

// A summary text: a 32-bit length and the characters; -1 stands for "@".
bool SummaryText(CZuByteStream& s, char* field)
{
    constexpr int kField = 40;
    int32_t length = 0;
    if (s.IsStoring()) {
        const size_t n = strnlen(field, kField);
        const bool any = n == 1 && field[0] == '@';
        length = any ? -1 : static_cast<int32_t>(n);
        return s.Int(length) && (any || s.Bytes(field, n));
    }
    if (!s.Int(length)) return false;
    std::memset(field, 0, kField);
    if (length == -1) {
        field[0] = '@';
        return true;
    }
    if (length < 0 || length >= kField) return false;
    return s.Bytes(field, static_cast<size_t>(length));
}

} // namespace

bool SerializeMessageCopy(CZuMessageCopy& copy, CFile& file, bool storing)
{
    CZuByteStream s(file, storing);
    int32_t version = 6;
    if (!s.Int(version) || version > 6 || version < 0) return false;
    if (storing) {
        if (!s.Bytes(copy.m_Header, sizeof copy.m_Header)) return false;
    } else {
        BYTE first[32];
        if (!s.Bytes(first, sizeof first)) return false;
        if (first[31] > 11) {
            std::memcpy(copy.m_Header, first, sizeof first);
            if (!s.Bytes(copy.m_Header + 32, sizeof copy.m_Header - 32)) return false;
        } else {
            // An old header carries only these bytes: the copy's header is the default one, not
            // what an earlier load left in it.
            std::memcpy(copy.m_Header, CZuMessageCopy().m_Header, sizeof copy.m_Header);
        }
    }
    if (!s.Bytes(copy.m_Summary, 9) || !SummaryText(s, reinterpret_cast<char*>(copy.m_Summary + 9)) ||
        !SummaryText(s, reinterpret_cast<char*>(copy.m_Summary + 49)) || !s.Bytes(copy.m_Summary + 89, 89))
        return false;
    if (!s.Int(copy.m_Value)) return false;
    int32_t count = static_cast<int32_t>(copy.m_Values.GetSize());
    if (!s.Int(count) || count < 0) return false;
    if (storing) {
        for (int64_t i = 0; i < copy.m_Values.GetSize(); ++i)
            if (!s.Int(copy.m_Values[i])) return false;
    } else {
        copy.m_Values.RemoveAll();
        for (int32_t i = 0; i < count; ++i) {
            int32_t v = 0;
            if (!s.Int(v)) return false;
            copy.m_Values.Add(v);
        }
    }
    if ((storing || version >= 4) && !s.Int(copy.m_Value64)) return false;
    if (!storing && version == 1 && !s.Bytes(copy.m_Summary + 178 - 57, 57)) return false;
    if (version >= 5 && copy.m_SerializeDetail && !copy.m_SerializeDetail(file, storing)) return false;
    return true;
}
