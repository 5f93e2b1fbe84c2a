// Decoding a received message through the PCO stack: the discrimination of an SDU's message
// type, the choice of the transformers above a decoded PDU and the recursive decode that turns a
// received PDU into a set of decode trees of one shape (values, PCOs, error flags, error texts,
// and for captures transformers, positions, numbers, bits, reassembly records and events).
//
// The inputs of a decode are grouped into one request record (the same at every level) and the
// per-level arguments (PCO, value or raw bits, given transformer, start position, SDU number,
// tree nodes, flags).
#pragma once

#include "foundation/errors/ArchiveException.h"
#include "stack/model/EventSets.h"
#include "stack/pdutree/PDUTree.h"
#include "stack/provider/Hooks.h"
#include "stack/reassembly/Reassembly.h"

#include <memory>
#include <span>
#include <vector>

// Decode flags.
constexpr DWORD ZU_DECODE_ANY_TARGET = 0x1;     // candidates need not lead towards a target one by one
constexpr DWORD ZU_DECODE_MUTEX_CUT = 0x2;      // implicit candidates only without named ones
constexpr DWORD ZU_DECODE_BOTTOM = 0x4;         // bottom level only
constexpr DWORD ZU_DECODE_ALL_APPLICABLE = 0x8; // ambiguity among applicable candidates
constexpr DWORD ZU_DECODE_DETAILED = 0x10;      // detailed error text and kept bits
constexpr DWORD ZU_DECODE_RESOLVED = 0x20;      // a resolver selector chose the allowed PCOs
constexpr DWORD ZU_DECODE_COMPRESSION = 0x2000; // handed to value creation and decoding

// The empty position record (no position).
constexpr CZuEncPosRec ZU_NO_POS{3, -1, -1};
inline bool ZuIsNoPos(const CZuEncPosRec& p)
{
    return p.nStart == -1 && p.nEnd == -1;
}

// Per message, how often the decoding entered each PCO (first map) and the count that the
// encoding-context choice reads (second map).
struct CZuVisitCounters
{
    CZuVisitCounts entries;
    CZuVisitCounts encoco;
};

// The events a PDU raised at its PCO: the identifier of the PCO's first event set and the names
// of its events that the PDU raised, and for every event of a further set that set's identifier
// and the event's name.
class CZuProvider::CEvsAtPCO
{
public:
    CString strFirstSetId;
    CArrayEx<CString> firstSetEvents;
    CArrayEx<CString> otherSetIds;
    CArrayEx<CString> otherSetEvents;
};

// Chooses the allowed upper PCOs above a PCO for one PDU: a nonzero answer makes the filled list
// the allowed upper PCOs of this choice.
class CZuProvider::CResolversSelector2
{
public:
    virtual ~CResolversSelector2() = default;
    virtual int32_t Select(void* context, const CZuPCO* pco, CZuPDUNode* node, CZuTree<CEventList>* eventNode,
                           CArrayEx<CZuPCO*>& allowed) = 0;
};

// Chooses the PCO above a PCO for one PDU from a trial decode of the first applicable candidate.
class CZuProvider::CUpperPCOSelector2
{
public:
    virtual ~CUpperPCOSelector2() = default;
    virtual const CZuPCO* Select(void* context, const CZuPCO* pco, const CArrayEx<const CZuPCO*>& uppers,
                                 const std::vector<CZuReassembledSDU>& trialSDUs, const CZuDV* trialValue,
                                 const CEventList& trialEvents, CZuPDUNode* node, CZuTree<CEventList>* eventTree,
                                 const CArrayEx<CZuSubPDUIdx>& keyPath) = 0;
};

using CZuUpperPCOSelectors = std::unordered_map<const CZuPCO*, CZuProvider::CUpperPCOSelector2*>;
using CZuResolversSelectors = std::unordered_map<const CZuPCO*, CZuProvider::CResolversSelector2*>;

// What stays the same at every level of one decode.
struct CZuDecodeRequest
{
    CZuProvider* pProvider = nullptr;
    // The registry (the provider's when not given).
    CZuDataTypeRegistry* pRegistry = nullptr;
    const CArrayEx<CZuPCO*>* pTargets = nullptr;
    const CArrayEx<CZuPCO*>* pAllowed = nullptr;
    CZuReassCache* pCache = nullptr;
    CZu1MsgReassCache* p1MsgCache = nullptr;
    void* pHandle = nullptr;
    int32_t nStream = 0;
    int32_t nMsgNum = 0;
    CZuDV* pRxContext = nullptr;
    CZuDV* pTxContext = nullptr;
    const CZuProvider::CHooks* pHooks = nullptr;
    const CZuUpperPCOSelectors* pUpperSelectors = nullptr;
    const CZuResolversSelectors* pResolvers = nullptr;
    void* pSelectorContext = nullptr;
    // Receives the ambiguity errors (it owns them); null: an ambiguity is thrown.
    CZuExceptions* pAmbiguities = nullptr;
    // The list above is dropped unread: each ambiguity is marked there by an empty exception of
    // its class (no PCOs, no text), the decode stops at the same places.
    bool bAmbiguitiesUnread = false;
    CReassResult* pResult = nullptr;
    CZuPCO::CEncocoSplit* pSplit = nullptr;
    CZuVisitCounters* pVisits = nullptr;

    CZuDataTypeRegistry* GetRegistry() const;
};

// The nodes of the decode trees at one level. The first four trees are always given; the others
// only by a capture decode (the position tree tells).
struct CZuDecodeNodes
{
    CZuPDUNode* pValue = nullptr;
    CZuTree<CZuPCO*>* pPCO = nullptr;
    CZuTree<int32_t>* pError = nullptr;
    CZuTree<CZuFormatted>* pText = nullptr;
    CZuTree<CZuPCO::CTransformer*>* pTransformer = nullptr;
    CZuTree<CZuEncPosRec>* pPosition = nullptr;
    CZuTree<uint32_t>* pNumber = nullptr;
    CZuTree<CZuBitString>* pBits = nullptr;
    CZuTree<CZuReassInfo>* pReass = nullptr;
    CZuTree<CZuProvider::CEvsAtPCO>* pEvents = nullptr;
    CZuTree<CEventList>* pEventList = nullptr;

    bool IsCapture() const { return pPosition != nullptr; }
};

// The most layers (PDUs stacked one on the other, the root counting as one) that one decode
// climbs: the data above the last of them is left undecoded, with a decoding error row, so that a
// frame of thousands of stacked tags or labels is never followed layer by layer without end.
constexpr int32_t ZU_DECODE_MAX_LAYERS = 64;

// The text of the error row where a decode stops at ZU_DECODE_MAX_LAYERS.
inline constexpr const char* ZU_DECODE_TOO_DEEP_TEXT =
    "more than 64 nested layers: the rest is stray data, not decoded";

// The per-level arguments.
struct CZuDecodeLevel
{
    CZuPCO* pPCO = nullptr;
    CZuDV* pValue = nullptr;
    CZuPCO::CTransformer* pGiven = nullptr;
    const CZuBitString* pRawBits = nullptr;
    int32_t nStartPos = 0;
    int32_t nSDUNumber = -1;
    CZuDecodeNodes nodes;
    DWORD dwFlags = 0;
    // The layer of pValue, counted from 1 at the lowest PDU (0 at the root: the root value's
    // layer is 1, raw bits have none).
    int32_t nDepth = 0;
};

// The owned roots of the decode trees of one message (a convenience for callers and tests).
class CZuDecodeTrees
{
public:
    explicit CZuDecodeTrees(bool capture);
    CZuDecodeTrees(const CZuDecodeTrees&) = delete;
    CZuDecodeTrees& operator=(const CZuDecodeTrees&) = delete;
    ~CZuDecodeTrees();

    CZuDecodeNodes Roots();
    // Empties every tree for the next message (the decoded values are deleted); the trees keep
    // their roots, so a receiver decodes message after message into the same trees.
    void Clear();

    std::unique_ptr<CZuObjectPDUTree> values;
    CZuTree<CZuPCO*> pcos;
    CZuTree<int32_t> errors;
    CZuTree<CZuFormatted> texts;
    std::unique_ptr<CZuTree<CZuPCO::CTransformer*>> transformers;
    std::unique_ptr<CZuTree<CZuEncPosRec>> positions;
    std::unique_ptr<CZuTree<uint32_t>> numbers;
    std::unique_ptr<CZuTree<CZuBitString>> bits;
    std::unique_ptr<CZuTree<CZuReassInfo>> reass;
    std::unique_ptr<CZuTree<CZuProvider::CEvsAtPCO>> events;
    std::unique_ptr<CZuTree<CEventList>> eventLists;
};

// The input of the discrimination of one SDU.
struct CZuDiscrIn
{
    // The SDU's parts (part 0 first) and their positions in the message (one per part).
    std::span<const CZuBitString> parts;
    std::span<const CZuEncPosRec> positions;
    int32_t nSDUNumber = -1;
    const CZuDV* pLower = nullptr;
    CZuPDUNode* pNode = nullptr;
    DWORD dwFlags = 0;
    CZuDV* pRxContext = nullptr;
    CZuDV* pTxContext = nullptr;
    CZuPCO::CEncocoSplit* pSplit = nullptr;
    CZuVisitCounters* pVisits = nullptr;
};

// The output of the discrimination of one SDU; the optional lists are filled when given.
struct CZuDiscrOut
{
    std::vector<std::unique_ptr<CZuDV>> values;
    int32_t nError = 0;
    CZuFormatted* pText = nullptr;
    std::vector<CZuEncPosRec>* pPositions = nullptr;
    std::vector<int32_t>* pNumbers = nullptr;
    std::vector<CZuBitString>* pKeptBits = nullptr;
};

// 1 unless the lower-cased text names a checksum, decryption or decompression failure (errors
// after which the rest of an SDU may still be sound).
int32_t ZuIsHardDecodeError(const char* text);

// The text of SDU bits decoded as a value of the representation type.
CString FormatXRepr(const CZuDTD* reprType, const CZuBitString& sdu);

// The representation type of a descriptor's first encoding method (the alternative text form of
// its encoded values), or null. Protocol definitions enter it with ZuSetReprType.
const CZuDTD* ZuGetReprType(const CZuDTD* dtd);
void ZuSetReprType(const CZuDTD* dtd, const CZuDTD* reprType);

// The decode of one message: the entry of the receive path and of the capture decoding.
void ZuDecodeAtPCO(const CZuDecodeRequest& req, const CZuDecodeLevel& level);
