// The decoded-message record of one captured frame and the plain records the capture import
// hands to its decode and dump: packet-view rows and their list, dump options, the per-PDU text
// dump and error lines, and the optional receivers of the dump's filtered copies.
//
// Ownership: the record owns its value tree (every value below the root) and its own
// transformer. A values receiver that takes a value over says so explicitly (the dump moves
// the value from the record to the receiver's owner), so no value has two owners.
#pragma once

#include "foundation/text/HexDump.h"
#include "stack/decode/Decode.h"

#include <memory>
#include <unordered_set>
#include <vector>

// The column texts of a packet-list row (only the rows that need columns carry them).
class CViewDataTexts
{
public:
    static constexpr int textCount = 23;
    // Positions of the texts this program fills.
    enum EColumn
    {
        colDataLength = 6,
        colWireLength = 7,
        colSource = 13,
        colDestination = 14,
        colStatus = 15, // "ERR", "WRN" or three blanks
        colErrorStatus = 16,
        colWarningStatus = 17,
        colSummary = 18,
        colHexText = 20,
        colCharText = 21,
        colBitText = 22
    };
    DWORD dwFrameNumber = 0xFFFFFFFF;
    CString texts[textCount];
    WORD wValue = 0;
    // The message time (seconds, nanoseconds) and a second time value (the trace store keeps the
    // delta time there).
    DWORD dwTimeSeconds = 0xFFFFFFFF;
    DWORD dwTimeNanoseconds = 0xFFFFFFFF;
    ULONGLONG qwSecondTime = ~0ULL;

    // Copies the source record into the target (made when missing); a null source deletes the
    // target.
    static void AssignPtr(std::unique_ptr<CViewDataTexts>& target, const CViewDataTexts* source);
};

// One row of the packet view.
struct view_data
{
    enum EKind : WORD
    {
        kindTextMessage = 1,
        kindTextMessage5 = 2,
        kindHeader = 8,
        kindFrameHeader = 9,
        kindTextDump = 10,
        kindPCO = 11,
        kindValue = 12,
        kindFrameHeader13 = 13,
        kindError = 14
    };
    enum EFlags : WORD
    {
        flagFmt20 = 1,
        flagContinuation = 2,
        flagError = 4,
        flagWarning = 8
    };
    enum ETreeFlags : BYTE
    {
        treeShown = 1,
        treeParent = 2,
        treeExpanded = 4
    };
    static constexpr WORD none16 = 0xFFFF;

    view_data() = default;
    view_data(WORD kind_, WORD level_, CString text_, WORD flags_ = 0)
        : kind(kind_), text(std::move(text_)), flags(flags_), level(level_)
    {
    }
    view_data(const view_data& o) { *this = o; }
    view_data(view_data&&) noexcept = default;
    view_data& operator=(const view_data& o);
    view_data& operator=(view_data&&) noexcept = default;
    ~view_data() = default;

    // A frame header row: kind 8, with column texts holding the message's time.
    void MakeFrameHeader(DWORD seconds, DWORD nanoseconds, ULONGLONG secondTime);
    // The source and destination columns: the addresses as text with their ports.
    void SetAddresses(const class CSockAddr& source, const class CSockAddr& destination);
    // The column texts, made when missing.
    CViewDataTexts& Columns();

    WORD kind = none16;
    DWORD dwMessageNumber = 0xFFFFFFFF;
    WORD wIndex = 0; // within the message's rows
    CString text;
    BYTE treeFlags = treeShown;
    WORD flags = 0;
    WORD level = none16;
    WORD wNodeNumber = none16;
    // Positions the text dump records for a line.
    int32_t nFirstBit = -1;
    int32_t nLastBit = -1;
    // The row's second text (the bit pattern of a field row).
    CString strBitPattern;
    std::unique_ptr<CViewDataTexts> pTexts;
};

// The rows of the packet view, in order; the list owns its rows and their column texts. The hex
// dump fills its lines through the row-list face (one default row per line, then filled).
class CViewList : public std::vector<view_data>, public CZuViewRowList
{
public:
    CViewList() = default;
    // The block size of the list's node allocation (the decoder uses 10).
    explicit CViewList(int blockSize) { reserve(blockSize > 0 ? static_cast<size_t>(blockSize) : 0); }

    // Appends a row of the given kind, level, text and flags.
    view_data& NewNode(WORD kind, WORD level, CString text, WORD flags = 0)
    {
        emplace_back(kind, level, std::move(text), flags);
        return back();
    }
    // Appends a copy of the row at the tail.
    view_data& AddRow(const view_data& row)
    {
        push_back(row);
        return back();
    }
    // Appends a default row at the tail for filling.
    view_data& AddEmptyRow()
    {
        emplace_back();
        return back();
    }
    // A hex-dump line: a default row with the kind, the attribute as its flags and the text.
    void AppendRow(DWORD kind, DWORD attribute, const CString& text) override;
    // The number of rows, or of shown rows.
    size_t CountRows(bool shownOnly) const;
    // The head row, or the first shown row; null when there is none.
    const view_data* FirstRow(bool shownOnly) const;
    view_data* FirstRow(bool shownOnly) { return const_cast<view_data*>(std::as_const(*this).FirstRow(shownOnly)); }
    // Marks the shown, parent and expanded rows, node numbers and indexes within each message
    // (every caller passes no expansion set).
    void SetTreeFlags(bool trace = false, const void* expansion = nullptr);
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
    std::shared_ptr<CZuPCO::CTransformer> ownTransformer; // the entry PCO's, shared
    int32_t nNoPCO = 0;

private:
    // The values taken out, in pointer order (few per record: a sorted list costs no node per
    // value and nothing while empty).
    std::vector<CZuDV*> m_released;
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
    // The walk that makes rows, texts and trees even where only counts, codes and error lines are
    // asked (the reference the counting walk is checked against).
    bool bFullWalk = false;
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
