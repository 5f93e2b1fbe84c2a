// The decoded-message record of one captured frame and the plain records the capture import
// hands to its decode and dump: packet-view rows and their list, dump options, the per-PDU text
// dump and error lines, and the optional receivers of the dump's filtered copies.
//
// Ownership: the record owns its value tree (every value below the root) and its own
// transformer. A values receiver that takes a value over says so explicitly (the dump moves
// the value from the record to the receiver's owner), so no value has two owners.
#pragma once

#include "stack/decode/Decode.h"

#include <memory>
#include <unordered_set>
#include <vector>

// One row of the packet view.
struct view_data
{
    enum EKind : WORD
    {
        kindTextDump = 10,
        kindPCO = 11,
        kindValue = 12,
        kindError = 14
    };
    enum EFlags : WORD
    {
        flagFmt20 = 1,
        flagContinuation = 2,
        flagError = 4,
        flagWarning = 8
    };
    view_data() = default;
    view_data(WORD kind_, WORD level_, CString text_, WORD flags_ = 0)
        : kind(kind_), level(level_), flags(flags_), text(std::move(text_))
    {
    }
    WORD kind = 0;
    WORD level = 0;
    WORD flags = 0;
    CString text;
    int32_t nFirstBit = -1;
    int32_t nLastBit = -1;
    CString strBitPattern;
};

// The rows of the packet view, in order.
class CViewList : public std::vector<view_data>
{
public:
    view_data& NewNode(WORD kind, WORD level, CString text, WORD flags = 0)
    {
        emplace_back(kind, level, std::move(text), flags);
        return back();
    }
};

// Options of the dump that the capture import builds from its decoding settings.
struct CZuDumpOptions
{
    static constexpr DWORD flagNamesFirst = 0x8;
    static constexpr DWORD flagItemList = 0x10;
    static constexpr DWORD flagPlainValueTexts = 0x200000;
    BYTE nSummaryFilterMode = 0;
    CArrayEx<CString> filterNames;
    CArrayEx<BYTE> filterModes;
    DWORD dwFlags = 0;
};

// Capture flags as the decode and the dump read them.
namespace zu_capture {
constexpr DWORD noPositions = 0x1;
constexpr DWORD ambiguityAfterApplicability = 0x2;
constexpr DWORD dropReassembled = 0x4;
constexpr DWORD dropErroneous = 0x8;
constexpr DWORD belowReassembled = 0x10;
constexpr DWORD discrepancyWording = 0x20;
constexpr DWORD markers = 0x40;
constexpr DWORD noSummary = 0x80;
constexpr DWORD shortNames = 0x100;
constexpr DWORD namesFirst = 0x200;
constexpr DWORD itemList = 0x400;
constexpr DWORD noContentCheck = 0x800;
constexpr DWORD compression = 0x1000;
constexpr DWORD noWrap = 0x2000;
constexpr DWORD sequenced = 0x8000;
constexpr DWORD relativePositions = 0x10000;
constexpr DWORD textDumps = 0x20000;
constexpr DWORD noChecksumIp = 0x1000000;
constexpr DWORD noChecksumSctp = 0x2000000;
constexpr DWORD noChecksumTcp = 0x4000000;
constexpr DWORD noChecksumUdp = 0x8000000;
constexpr DWORD noChecksumEthernet = 0x10000000;
} // namespace zu_capture

class CZuProvider::CTextDumpLine
{
public:
    CString line;
    CZuEncPosRec pos = ZU_NO_POS;
};

class CZuProvider::CTextDump : public CArrayEx<CZuProvider::CTextDumpLine>
{
};

class CZuProvider::CParseError
{
public:
    CParseError() = default;
    CParseError(const CString& line_, int32_t error) : nError(error), line(line_) {}
    int32_t nError = 0;
    CString line;
};

// The result of decoding one frame: parallel trees of one shape (the value tree's root has no
// value; its children are the PDUs decoded at the entry PCO), the PDU positions and cache flag of
// the per-message reassembly cache, the record's own transformer and the no-PCO flag.
class CZuProvider::CDecodedMessage
{
public:
    CDecodedMessage();
    CDecodedMessage(const CDecodedMessage&) = delete;
    CDecodedMessage& operator=(const CDecodedMessage&) = delete;
    // Deletes the values the record still owns, then the trees and its own transformer.
    ~CDecodedMessage();

    // The decode-tree nodes of the roots.
    CZuDecodeNodes Roots();
    // Takes a value out of the record's ownership (the node keeps pointing at it); the caller
    // owns it from then on.
    std::unique_ptr<CZuDV> Release(CZuPDUNode* node);
    // Deletes every value of the tree and empties all trees (a fresh record).
    void Clear();

    CZuPDUNode values;
    CZuTree<CZuPCO*> pcos;
    CZuTree<CZuPCO::CTransformer*> transformers;
    CZuTree<int32_t> errors;
    CZuTree<CZuFormatted> texts;
    CZuTree<CZuEncPosRec> positions;
    CZuTree<uint32_t> numbers;
    CZuTree<CZuBitString> bits;
    CZuTree<CZuReassInfo> reass;
    CZuTree<CZuProvider::CEvsAtPCO> events;
    CZuTree<CEventList> eventLists;
    CArrayEx<CZuPDUPosInMsg> pduPositions;
    int32_t nCacheFlag = 0;
    std::unique_ptr<CZuPCO::CTransformer> ownTransformer;
    int32_t nNoPCO = 0;

private:
    std::unordered_set<CZuDV*> m_released;
};

// The optional receivers of a dump: trees parallel to the record's (the dump adds child nodes
// under their roots), the ambiguity list of the decode, the PDU positions, the cache flag and
// the field listing. Every pointer may be null. A values receiver takes its values over: the
// values move from the record to pValueOwner, which must be given with pValues.
struct CZuDumpOutputs
{
    CZuPDUNode* pValues = nullptr;
    std::vector<std::unique_ptr<CZuDV>>* pValueOwner = nullptr;
    CZuTree<int32_t>* pErrors = nullptr;
    CZuTree<CZuReassInfo>* pReass = nullptr;
    CZuTree<CString>* pPCOTexts = nullptr;
    CZuTree<int32_t>* pFirstBits = nullptr;
    CZuTree<uint32_t>* pNumbers = nullptr;
    CZuTree<CZuEncPosRec>* pPositions = nullptr;
    CZuTree<CZuBitString>* pBits = nullptr;
    CZuTree<CZuProvider::CTextDump>* pTextDumps = nullptr;
    CZuTree<CArrayEx<CZuProvider::CParseError>>* pErrorLines = nullptr;
    CZuTree<CEventList>* pEventLists = nullptr;
    CZuTree<CZuPCO*>* pPCOs = nullptr;
    CZuTree<CZuPCO::CTransformer*>* pTransformers = nullptr;
    CZuExceptions* pAmbiguities = nullptr;
    CArrayEx<CZuPDUPosInMsg>* pPDUPositions = nullptr;
    int32_t* pCacheFlag = nullptr;
    CString* pFieldList = nullptr;
};

// The receivers the dump fills for its caller (each may be null).
struct CZuDumpReceivers
{
    int32_t* pDecodedLength = nullptr;
    CViewList* pRows = nullptr;
    int32_t* pErrorCount = nullptr;
    int32_t* pWarningCount = nullptr;
    int32_t* pEventCodes = nullptr;
    int32_t nEventCodeCapacity = 0;
    CString* pSummary = nullptr;
    CString* pPCONames = nullptr;
    CZuDumpOutputs* pOutputs = nullptr;
};

// What the capture import passes for the decode of one frame, beside the frame and its PCOs.
struct CZuCaptureDecodeIn
{
    const CArrayEx<CZuPCO*>* pAllowed = nullptr;
    const CZuProvider::CHooks* pHooks = nullptr;
    const CZuUpperPCOSelectors* pUpperSelectors = nullptr;
    const CZuResolversSelectors* pResolvers = nullptr;
    void* pSelectorContext = nullptr;
    CZuReassCache* pCache = nullptr;
    void* pHandle = nullptr;
    int32_t nStream = 0;
    int32_t nMsgNum = 0;
    CReassResult* pResult = nullptr;
    CZuDV* pRxContext = nullptr;
    CZuPCO::CEncocoSplit* pSplit = nullptr;
    const CArrayEx<CZuPCO*>* pTargets = nullptr;
    CZuDataTypeRegistry* pRegistry = nullptr;
};

// The decode flags made from the capture flags.
DWORD ZuCaptureDecodeFlags(DWORD captureFlags);
