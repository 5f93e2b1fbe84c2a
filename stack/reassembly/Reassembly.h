// The request and the result of a transformer's reassembly (CZuPCO::CTransformer::Reassemble):
// what the decoding hands in for one lower PDU, and the SDUs that come out for the upper PCO.
#pragma once

#include "stack/reassembly/ReassCache.h"
#include "stack/reassembly/VisitCounts.h"

#include <memory>
#include <span>
#include <vector>

// Whether the reassembly is asking a length callback where a message would end over data it made
// up (a gap stood in for by fillers): a callback that notes what it cuts notes nothing then.
bool ZuIsLengthProbe();
// Scope object: the callbacks asked within it are asked over made-up data (they have no notes of
// a piece meanwhile, ZuSegCallbackNotes).
class CZuLengthProbeScope
{
public:
    CZuLengthProbeScope();
    ~CZuLengthProbeScope();
    CZuLengthProbeScope(const CZuLengthProbeScope&) = delete;
    CZuLengthProbeScope& operator=(const CZuLengthProbeScope&) = delete;

private:
    CZuSegCallbackNotesScope m_noNotes{nullptr};
};

// Decode flags read by the reassembly.
constexpr DWORD ZU_DECODE_RECORD_SEGPOS = 0x40; // record segment positions
constexpr DWORD ZU_DECODE_ANOMALOUS = 0x80;     // the lower PDU comes from an anomalous piece

struct CZuReassembleIn
{
    const CZuDV* pLower = nullptr;
    // The PDU-tree node of the lower value; its parents give the message's lower PDUs.
    CZuPDUNode* pNode = nullptr;
    DWORD dwDecodeFlags = 0;
    CZuDataTypeRegistry* pRegistry = nullptr;
    // Added to every SDU position (bits).
    int32_t nStartOffset = 0;
    // SDU number (-1 none).
    int32_t nSDUNumber = -1;
    // Cross-message cache (null: replay or no reassembly across messages).
    CZuReassCache* pCache = nullptr;
    // The caller's handle (not read here).
    void* pHandle = nullptr;
    int32_t nStreamKey = 0;
    int32_t nMsgNum = 0;
    CZu1MsgReassCache* p1MsgCache = nullptr;
    CReassResult* pResult = nullptr;
    const CZuVisitCounts* pVisits = nullptr;
    CZuPCO::CTransformer::CUsedHosts* pUsed = nullptr;
    bool bWantSDUNumbers = false;
    // The transformer was found applicable to pLower in this decoding step (its checks held).
    bool bApplicable = false;
};

// An encoding position: flags, first and last bit (-1 when unset).
struct CZuEncPosRec
{
    DWORD dwFlags = 0;
    int32_t nStart = -1;
    int32_t nEnd = -1;
};

// The bits of an SDU's parts, part 0 first, in one run. The one part of the usual SDU is kept in
// place, so that an SDU costs no list of its own; more parts go to a list of their own. A part may
// be a view into the lower value: parts are only ever replaced by new strings, never written
// through (copies of a view are strings of their own).
class CZuSDUParts
{
public:
    CZuSDUParts() = default;
    CZuSDUParts(const CZuSDUParts& other) = default;
    CZuSDUParts(CZuSDUParts&& other) = default;
    CZuSDUParts& operator=(const CZuSDUParts& other)
    {
        if (this != &other) {
            Renew(m_one, other.m_one);
            m_more.clear();
            m_more.insert(m_more.end(), other.m_more.begin(), other.m_more.end());
            m_nCount = other.m_nCount;
        }
        return *this;
    }
    CZuSDUParts& operator=(CZuSDUParts&& other)
    {
        if (this != &other) {
            Renew(m_one, other.m_one);
            m_more = std::move(other.m_more);
            m_nCount = other.m_nCount;
        }
        return *this;
    }
    ~CZuSDUParts() = default;

    size_t size() const { return m_nCount; }
    bool empty() const { return m_nCount == 0; }
    CZuBitString* begin() { return m_nCount > 1 ? m_more.data() : &m_one; }
    const CZuBitString* begin() const { return m_nCount > 1 ? m_more.data() : &m_one; }
    CZuBitString* end() { return begin() + m_nCount; }
    const CZuBitString* end() const { return begin() + m_nCount; }
    CZuBitString& operator[](size_t i) { return begin()[i]; }
    const CZuBitString& operator[](size_t i) const { return begin()[i]; }
    CZuBitString& back() { return begin()[m_nCount - 1]; }
    operator std::span<const CZuBitString>() const { return std::span<const CZuBitString>(begin(), m_nCount); }

    // Empty parts up to a count; a smaller count drops the parts past it.
    void resize(size_t count)
    {
        // The usual first part: the part kept in place, already empty (no list is held for fewer
        // than two parts). It is taken inline; every other change goes through Reshape.
        if (count == 1 && m_nCount == 0) [[likely]] {
            m_nCount = 1;
            return;
        }
        Reshape(count);
    }
    // A new empty part at the end.
    CZuBitString& emplace_back()
    {
        resize(m_nCount + 1);
        return back();
    }
    void push_back(const CZuBitString& bits) { Renew(emplace_back(), bits); }

private:
    void Reshape(size_t count)
    {
        if (count > 1) {
            if (m_nCount == 1) m_more.assign(1, m_one);
            if (m_nCount <= 1) Renew(m_one, CZuBitString());
            m_more.resize(count);
        } else {
            if (m_nCount > 1 && count == 1) Renew(m_one, m_more[0]);
            if (count == 0) Renew(m_one, CZuBitString());
            m_more.clear();
        }
        m_nCount = count;
    }
    // A string made anew as a copy (assignment would write into the string a view looks into).
    static void Renew(CZuBitString& s, const CZuBitString& from)
    {
        if (&s == &from) return;
        if (s.GetParent()) {
            std::destroy_at(&s);
            std::construct_at(&s);
        }
        s = from;
    }

    CZuBitString m_one;
    std::vector<CZuBitString> m_more;
    size_t m_nCount = 0;
};

// One SDU for the upper PCO.
struct CZuReassembledSDU
{
    CZuSDUParts parts;
    CZuEncPosRec pos;
    int32_t nNumber = -1;
    CZuSegPositions segPositions;
    // The host the SDU lies in; null for SDUs that went through a segmentation rule.
    const CZuDV* pHost = nullptr;
    // The SDU comes from an anomalous piece (decoded with decode flag 0x80).
    int32_t nAnomaly = 0;
};

struct CZuReassembleOut
{
    std::vector<CZuReassembledSDU> sdus;
    CZuReassInfo::CRetransList retrans;
    // An SDU spans more than one piece, data were skipped, or data were left over for later.
    int32_t nReassembledOrPartial = 0;
};
