// The header record of an imported capture's trace: message counts, the capture's set-up, four
// user texts, the complete decoding settings, the capturing software's set-up records, the local
// offset from UTC and further values; and the stored form of the decoder's working copies.
#pragma once

#include "decoding_settings/binary/FieldArchive.h"
#include "decoding_settings/record/DecodingSettings.h"
#include "decoding_settings/trace/StockMsg.h"
#include "foundation/containers/ArrayEx.h"
#include "platform/File.h"
#include "platform/String.h"

#include <functional>
#include <memory>

// The capture's hardware and link set-up record. The capture import defines it; the header only
// keeps and transfers it.
class CZuCaptureSetupRecord
{
public:
    virtual ~CZuCaptureSetupRecord() = default;
    virtual std::unique_ptr<CZuCaptureSetupRecord> Clone() const = 0;
    // Both directions on the stream in the record's own form; false on a failed read.
    virtual bool Serialize(CFile& file, bool storing) = 0;
};

// What the capture import provides to the trace header (installed at start-up; tests install
// fakes): a new set-up record with its defaults, and the byte it keeps for the process.
struct ZuTraceHeaderHooks
{
    std::function<std::unique_ptr<CZuCaptureSetupRecord>()> newCaptureSetup;
    std::function<BYTE()> processSettingByte;
};
void ZuSetTraceHeaderHooks(ZuTraceHeaderHooks hooks);

// The local offset from UTC in minutes of the present instant (east positive).
int32_t ZuLocalUtcOffsetMinutes();

class CTraceHeader
{
public:
    static constexpr BYTE kVersion = 32;
    static constexpr int kTextSize = 48;
    static constexpr int kStringLists = 32;
    static constexpr int kImportBlockSize = 1032;

    CTraceHeader();
    CTraceHeader(const CTraceHeader& o);
    CTraceHeader& operator=(const CTraceHeader& o);

    // The header of defaults that loading starts from.
    static const CTraceHeader& GetTemplate();

    // Version 32 written (the end offset patched after the last field); older versions read.
    // False at a short read or a value out of range; archive errors of the embedded strings
    // raise.
    bool Serialize(CFile& file, bool storing);
    void SetUtcOffset() { m_UtcOffset = ZuLocalUtcOffsetMinutes(); }
    void TakeTimes(int64_t time1, int64_t time2)
    {
        m_Time1 = time1;
        m_Time2 = time2;
    }
    // The template, then the import's set-up, settings, import block and flags.
    void FillFromImport(const CZuCaptureSetupRecord* setup, const CDecodingSettings& settings, const BYTE* importBlock,
                        bool firstFlag, bool secondFlag);

    uint64_t m_Total = 0;
    uint32_t m_First = 0;
    uint32_t m_Base = 0;
    uint32_t m_Last = 0;
    int64_t m_Time1 = -1;
    CArrayEx<uint32_t> m_Indices;
    int64_t m_Time2 = -1;
    std::unique_ptr<CZuCaptureSetupRecord> m_CaptureSetup;
    IPSetup m_Setup;
    CArrayEx<IPSetup> m_SetupList;
    BYTE m_Flag1 = 0;
    BYTE m_Flag2 = 0;
    BYTE m_HeaderFlag = 0;
    char m_Texts[4][kTextSize] = {};
    std::unique_ptr<CDecodingSettings> m_Settings;
    float m_Scale = 1.0f;
    int32_t m_Limit = 500;
    BYTE m_ValueBlock[512] = {}; // the four 8-byte values lie at its start
    CArrayEx<CString> m_StringLists[kStringLists];
    BYTE m_Block96[96] = {};
    CString m_Note = "N/A";
    uint32_t m_Number = 0;
    BYTE m_Mark = 255;
    BYTE m_Version = kVersion;
    BYTE m_MaxVersion = kVersion;
    BYTE m_CompatFlag = 1;
    CString m_Note2;
    BYTE m_ProcessFlags = 0;
    int32_t m_UtcOffset = 1000; // minutes; 1000 = none recorded
    BYTE m_ImportBlock[kImportBlockSize] = {};
    int64_t m_LastValue = -1;
};

// A decoder working copy of a message as the trace store keeps it.
struct CZuMessageCopy
{
    BYTE m_Header[stock_msg::kHeaderSize];
    BYTE m_Summary[178];
    int32_t m_Value = -1;
    CArrayEx<int32_t> m_Values;
    int64_t m_Value64 = -1;
    // The detail record of the capture import, transferred by its own serializer (none: absent).
    std::function<bool(CFile&, bool)> m_SerializeDetail;
    CZuMessageCopy();
};

// Version 6 written; versions 0 to 6 read. Texts of the summary: a 32-bit length and the
// characters, -1 standing for "@".
bool SerializeMessageCopy(CZuMessageCopy& copy, CFile& file, bool storing);
