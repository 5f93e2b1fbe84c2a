// The records of an imported capture's trace store: a message (stock_msg) with its fixed
// 169-byte header, raw bytes, code list, snapshots and per-sub-PDU maps, and a call
// (stock_call). The message's flat binary form is what the trace store keeps.
#pragma once

#include "decoding_settings/trace/MsgCodes.h"
#include "foundation/containers/ArrayEx.h"
#include "foundation/containers/Map2012.h"
#include "foundation/net/SockAddr.h"
#include "platform/Archive.h"
#include "platform/String.h"
#include "stack/provider/Hooks.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

class CViewList;
struct stock_call;

// The maps below are keyed by the decoder's sub-PDU place (CZuSubPDUIdx, the stack model's);
// (-1, -1) is the message as a whole. Hashed by the index.
inline UINT ZuMapHash(const CZuSubPDUIdx& key)
{
    return ZuHashInt32(key.nIdx);
}

struct ITUAPSelector_Data
{
    int32_t m_Selector = 5;
    BYTE m_Byte = 255;
    bool operator==(const ITUAPSelector_Data&) const = default;
    // The maps' own archive transfer takes the value as it lies in memory without padding: the
    // selector's 4 bytes, then the byte.
    void Serialize(CArchive& ar)
    {
        if (ar.IsStoring())
            ar << m_Selector << m_Byte;
        else
            ar >> m_Selector >> m_Byte;
    }
};

using CZuSubPduValues = CMapEx<CZuSubPDUIdx, const CZuSubPDUIdx&, uint32_t, uint32_t>;
using CZuApSelectors = CMapEx<CZuSubPDUIdx, const CZuSubPDUIdx&, ITUAPSelector_Data, const ITUAPSelector_Data&>;

// The versioned archive forms of the maps (version 1), entries in the map's order.
void SerializeSubPduValues(CZuSubPduValues& map, CArchive& ar);
void SerializeApSelectors(CZuApSelectors& map, CArchive& ar);
std::vector<BYTE> SubPduValuesToBytes(CZuSubPduValues& map);
std::vector<BYTE> ApSelectorsToBytes(CZuApSelectors& map);
// Empties the map and reads it back from the bytes (nothing for none); archive errors raise.
void SubPduValuesFromBytes(CZuSubPduValues& map, const BYTE* bytes, size_t length);
void ApSelectorsFromBytes(CZuApSelectors& map, const BYTE* bytes, size_t length);

class stock_msg
{
public:
    static constexpr int kHeaderSize = 169;
    static constexpr int kCodeCount = CZuMsgCodes::kSlots;
    static constexpr BYTE kFlatVersion = 23;
    static constexpr size_t kMaxFlatSize = 1064052;
    // Snapshots that ToFlat left out whole because the record would pass its size limit.
    enum : uint32_t
    {
        omittedReass = 1,
        omittedBlock2 = 2,
        omittedBlock3 = 4,
        omittedBlock4 = 8,
    };

    stock_msg();
    ~stock_msg();
    stock_msg(const stock_msg&) = delete;
    stock_msg& operator=(const stock_msg&) = delete;

    // Shared ownership: every array or queue that holds the message counts one; the holder that
    // takes the count to 0 deletes it (the message must have been made with new).
    void AddRef() { ++m_RefCount; }
    // Drops one count; deletes the message when none is left. The count left (0: deleted).
    static int32_t Release(stock_msg* msg);
    int32_t GetRefCount() const { return m_RefCount; }

    // A call marker of the call (made with new, no count taken): the call's header, then the
    // call data and the call info as the data; code 0 for a start marker, 1 for an end marker.
    static stock_msg* MakeCallMarker(const stock_call& call, bool end);

    // Header fields (little-endian at their offsets).
    BYTE GetKind() const { return m_Header[0]; }
    int32_t GetMessageNumber() const { return Get32(2); }
    void SetMessageNumber(int32_t v) { Set32(2, v); }
    BYTE GetVersion() const { return m_Header[31]; }
    uint16_t GetRawLength() const { return static_cast<uint16_t>(m_Header[32] | m_Header[33] << 8); }
    int32_t GetCallId() const { return Get32(48); }
    void SetCallId(int32_t v) { Set32(48, v); }
    int32_t Get32(int offset) const;
    void Set32(int offset, int32_t v);

    // The code list: up to 128 codes, ended by the first -1.
    bool AddCode(int32_t code);
    bool AppendCodes(const int32_t* codes, int count);
    bool FindCode(int32_t code) const
    {
        for (int32_t c : m_Codes) {
            if (c == -1) return false;
            if (c == code) return true;
        }
        return false;
    }
    // The index of the first code c with low <= c <= high (compared unsigned); -1 and found false
    // when there is none.
    int FindCodeInRange(uint32_t low, uint32_t high, bool& found) const
    {
        found = false;
        for (int i = 0; i < kCodeCount && m_Codes[i] != -1; ++i) {
            const uint32_t c = static_cast<uint32_t>(m_Codes[i]);
            if (low <= c && c <= high) {
                found = true;
                return i;
            }
        }
        return -1;
    }
    // The first code c for which (c & mask) is one of the values (an array ended by -1); -1 when
    // none.
    int32_t FindCodeByMask(const int32_t* values, int32_t mask) const;
    // The first code equal to one of the values (taken up to the first -1); -1 when none.
    int32_t FindAnyCode(int32_t v1, int32_t v2 = -1, int32_t v3 = -1, int32_t v4 = -1, int32_t v5 = -1) const;
    void ClearCodes();
    int CodeCount() const;

    void AddCall(stock_call* call);
    void SetCall(stock_call* call);
    stock_call* GetFirstCall() const { return m_Calls.GetSize() ? m_Calls[0] : nullptr; }
    const std::vector<BYTE>& GetRaw() const { return m_Raw; }
    // The raw bytes (at most 65,535: the header holds a 16-bit length); false when too long.
    bool SetRaw(const BYTE* bytes, int length, bool keepHeader);
    // m_CallIndexOfSubPdu from the calls' identifiers (only for numbered messages).
    void RebuildCallIndex();

    // The flat form (version 23). Snapshots that would pass the record's size limit are left
    // out whole and marked (GetOmitted after reading), never cut.
    std::vector<BYTE> ToFlat() const;
    // Appends the same record to out; its length.
    size_t AppendFlat(std::vector<BYTE>& out) const;
    // Reads a flat record of any version up to 23 from the bytes with their length: the number
    // of bytes read, or -1 for a record that is cut, of a newer version or out of range. The
    // fields a version lacks keep their defaults; a reassembly result of a version before 10 is
    // converted to the current form. Maps whose bytes are damaged raise archive errors.
    int64_t FromFlat(const BYTE* data, size_t length);
    uint32_t GetOmitted() const { return m_Omitted; }

    // The summary text, with its length kept beside it.
    void SetSummary(const CString& text);
    // The packet-list rows, made when missing; GetRows gives none when there are none.
    CViewList& Rows();
    CViewList* GetRows() const { return m_Rows.get(); }
    void ClearRows();

    // What few messages carry, in a record of its own that the first write makes: the third and
    // fourth snapshots (a pcapng record's comment and other options), the sub-PDU maps and the
    // classic record's extension.
    struct CExtras
    {
        std::vector<BYTE> m_Block3;
        bool m_HasBlock3 = false;
        std::vector<BYTE> m_Block4;
        bool m_HasBlock4 = false;
        CZuSubPduValues m_CallOfSubPdu;
        CZuSubPduValues m_CallIndexOfSubPdu;
        CZuApSelectors m_ApSelectors;
        // The eight octets that follow an extended classic record header (interface index,
        // protocol, packet type and pad, as they lie in the capture); not part of the flat form.
        BYTE m_Extension[8] = {};
        bool m_HasExtension = false;
    };
    // The record, made when missing (for writing).
    CExtras& Extras();
    // The record as it is: an empty one (shared, never written) when none was made.
    const CExtras& GetExtras() const;
    bool HasExtras() const { return m_Extras != nullptr; }

    BYTE m_Header[kHeaderSize];
    std::vector<BYTE> m_Raw;
    CZuMsgCodes m_Codes;
    std::vector<BYTE> m_Reass; // the reassembly result in the stack model's archive form
    // The reassembly count of all ones: no snapshot was kept for the message (a record stored
    // with the length -1, one of a version before snapshots, or one whose snapshot was left out
    // for its size). A re-decode of such a message goes through the decoder's reassembly cache
    // and keeps the result as the message's snapshot. Stored as the length -1.
    bool m_bReassUnset = false;
    std::vector<BYTE> m_Block2;
    BYTE m_AddrByte1 = 0;
    BYTE m_AddrByte2 = 255;
    int32_t m_Pair[2] = {-1, -1};
    CSockAddr m_Addr1;
    CSockAddr m_Addr2;
    BYTE m_ExtraFlag = 0;
    int32_t m_HeaderLength = -1;
    int32_t m_MsgValue1 = -1;
    uint32_t m_MsgValue2 = 0;
    uint32_t m_Count = 0;
    int16_t m_Short1 = -1;
    int16_t m_Short2 = -1;
    CArrayEx<stock_call*> m_Calls; // owned (one count each) only when m_HoldsCalls is set
    // Set by the call intake before it links the message to calls: every call in m_Calls is then
    // held by one count, dropped when the message goes.
    bool m_HoldsCalls = false;

    // What the decoder and the intake keep beside the stored record (not part of the flat form).
    CString m_Summary;
    BYTE m_SummaryFlag = 0;
    int32_t m_SummaryLength = 0;
    int32_t m_LinkType = 0;
    int32_t m_DecoderCode = -1;
    uint64_t m_AnchorKey = ~0ULL;
    BYTE m_Direction = 0;
    uint32_t m_WireLength = 0;
    int32_t m_ErrorCount = 0;
    int32_t m_WarningCount = 0;
    uint32_t m_CreationTicks;           // the tick count when the message was made
    stock_msg* m_NextInQueue = nullptr; // the next message of a call's pending queue (not owned)

private:
    uint32_t m_Omitted = 0;
    std::unique_ptr<CExtras> m_Extras;
    std::unique_ptr<CViewList> m_Rows;
    int32_t m_RefCount = 0;
};

// Fills the target as a marker of the source call: the call's header, the call data followed by
// the call info (at most 256 bytes; longer texts are cut) as the raw bytes, the code added to the
// code list and the sequence byte 255.
void BuildSummaryMessage(stock_msg& target, const stock_call& source, int32_t code);

// One call of a trace.
struct stock_call
{
    static constexpr int kCallDataSize = 178;
    static constexpr int kViewSlots = 11;

    struct CInfoItem
    {
        BYTE m_Byte = 0;
        int32_t m_Value = 0;
        CString m_Text;
    };
    struct CViewSlot
    {
        bool m_Visible = false;
        bool m_FirstShownMarked = false;
        bool m_StartEmitted = false;
        bool m_Shown = false;
        uint32_t m_Counter = 0;
        stock_msg* m_QueueHead = nullptr; // not owned
        stock_msg* m_QueueTail = nullptr;
    };
    struct CKeyRecord
    {
        CString m_Key;
        CString m_Text2;
        CString m_Text3;
        int32_t m_Numbers[4] = {0, 0, 0, 0};
        int32_t m_State = 0; // 2 = answered by the peer
        int16_t m_Value16 = -1;
        BYTE m_Byte = 255;
        CArrayEx<CSockAddr> m_Addresses;
    };

    stock_call();
    stock_call(const stock_call&) = delete;
    stock_call& operator=(const stock_call&) = delete;

    // Shared ownership as for messages: the holder that takes the count to 0 deletes the call.
    void AddRef() { ++m_RefCount; }
    static int32_t Release(stock_call* call);
    int32_t GetRefCount() const { return m_RefCount; }

    // The call's identifier (its header's call id).
    int32_t GetId() const;
    // The call info: per item the byte, the 32-bit value and the text with a zero byte, then the
    // two 64-bit values; false at a short read.
    bool SerializeInfo(CArchive& ar);
    // The call info in its byte stream; the texts are cut so that it takes at most capacity
    // bytes (at least 28).
    std::vector<BYTE> InfoBytes(size_t capacity) const;
    // Takes the header, the call data (the first 178 bytes) and the call info (the bytes after
    // them) from a call marker; false when the data is too short or the info cannot be read.
    bool LoadFromMarker(const stock_msg& marker);

    BYTE m_Header[stock_msg::kHeaderSize];
    BYTE m_CallData[kCallDataSize] = {};
    BYTE m_State = 0; // 0 open, 1 ended, 2 closed
    uint32_t m_EndSeconds = 0;
    uint32_t m_EndNanoseconds = 0;
    CInfoItem m_Info[2];
    int64_t m_InfoValues[2] = {0, 0};
    BYTE m_NoCodeMatch = 0;
    int32_t m_PendingAnswers = 0;
    bool m_Superseded = false;
    CViewSlot m_Views[kViewSlots];
    CZuSubPDUIdx m_SubPduKey;
    bool m_Listed = false;
    CKeyRecord m_KeyRecord;

private:
    int32_t m_RefCount = 0;
};
