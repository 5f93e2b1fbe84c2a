// The request and the result of a transformer's reassembly (CZuPCO::CTransformer::Reassemble):
// what the decoding hands in for one lower PDU, and the SDUs that come out for the upper PCO.
#pragma once

#include "stack/reassembly/ReassCache.h"
#include "stack/reassembly/VisitCounts.h"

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

// One SDU for the upper PCO.
struct CZuReassembledSDU
{
    std::vector<CZuBitString> parts;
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
    CArrayEx<CZuReassInfo::CRetrans> retrans;
    // An SDU spans more than one piece, data were skipped, or data were left over for later.
    int32_t nReassembledOrPartial = 0;
};
