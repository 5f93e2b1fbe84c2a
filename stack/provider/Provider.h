// CZuProvider: the protocol provider. It owns the data-type registry of every PCO and registered
// type, builds it once through its construction sequence (which the protocol definitions supply
// by deriving from it), and is the entry for decoding received data. One provider is current per
// process. Also here: the ambiguity error of the decoder and Spoil, which turns a value into raw
// data made from its encoding.
#pragma once

#include "foundation/containers/BlockPool.h"
#include "foundation/net/SockAddr.h"
#include "stack/registry/DataTypeRegistry.h"

#include <memory>
#include <vector>

struct CZuDecodeRequest;
struct CZuDecodeLevel;
struct CZuVisitCounters;
class CEventList;
struct CZuDumpOptions;
struct CZuDumpReceivers;
struct CZuCaptureDecodeIn;
class CViewList;

class CZuProvider
{
public:
    // The map from PCO to the hooks applied to its PDUs while decoding.
    class CHooks;

    // Decoding through the PCO stack (stack/decode/Decode.h).
    class CEvsAtPCO;
    class CResolversSelector2;
    class CUpperPCOSelector2;

    // Captured frames (stack/capture/DecodedMessage.h).
    class CDecodedMessage;
    class CTextDumpLine;
    class CTextDump;
    class CParseError;

    // Raised or collected by the decoder when it cannot decide which PCO lies above a PDU:
    // code 62011, no value, with the PCO and the upper PCOs among which no choice was possible.
    class CAmbiguityException : public CZuExceptionDV
    {
    public:
        ZU_DECLARE_EXCEPTION(CAmbiguityException)
        CAmbiguityException() = default;
        CAmbiguityException(const CZuPCO* pco, const CArrayEx<CZuPCO*>& upperPCOs);
        // A capture decode marks each ambiguity of a frame in a list of its own that it drops
        // with the frame: the records are made in blocks of the thread's free lists
        // (foundation/containers/BlockPool.h), as values and tree nodes are.
        static void* operator new(size_t size) { return ZuAllocPooledBlock(size); }
        static void operator delete(void* p, size_t size) noexcept { ZuFreePooledBlock(p, size); }
        const CZuPCO* GetPCO() const { return m_pPCO; }
        const CArrayEx<CZuPCO*>& GetUpperPCOs() const { return m_upperPCOs; }

    private:
        const CZuPCO* m_pPCO = nullptr;
        CArrayEx<CZuPCO*> m_upperPCOs;
    };

    // Construction flags as far as the stack model and the definitions read them.
    static constexpr DWORD flagPrune1 = 0x1;
    static constexpr DWORD flagFirstFamiliesOnly = 0x2;
    static constexpr DWORD flagPrune4 = 0x4;
    static constexpr DWORD flagLowerCaseText = 0x10;
    static constexpr DWORD flagNoFinish = 0x400;
    // The flags of the application's one-time protocol set-up.
    static constexpr DWORD flagsApplication = 0x171C;

    // Not constructed; the registry exists (for the provider: sized for many types) and is empty.
    CZuProvider();
    CZuProvider(const CZuProvider&) = delete;
    CZuProvider& operator=(const CZuProvider&) = delete;
    // Destroys the registry. A destroyed provider is no longer current.
    virtual ~CZuProvider();

    // Builds the protocol families into the registry (every concrete provider supplies it).
    virtual void PerformConstruction(DWORD flags, const CSockAddr& addr1, const CSockAddr& addr2) = 0;
    // Nothing in the base provider: decoding and encoding run on one thread.
    virtual void SetMultiThreaded(BOOL on, BOOL flag);

    // One-time construction: the provider becomes current, the flags are kept, the families are
    // built and (unless flag 0x400) the registry is finished. A second call is ignored.
    void Construct(const CSockAddr& addr1, const CSockAddr& addr2, DWORD flags);
    int32_t IsConstructed() const { return m_nConstructed; }
    DWORD GetConstructionFlags() const { return m_dwFlags; }

    CZuDataTypeRegistry& GetRegistry() { return m_registry; }
    const CZuDataTypeRegistry& GetRegistry() const { return m_registry; }

    // The registry's send-side (side 1) or receive-side (side 0) encoding-context structure.
    CZuDTDStruct* GetEncocoType(int32_t side) const;
    // The encoding-context group whose identifier equals the name as a script identifier.
    CZuPCO::CEncocoGroupDescr* FindEncocoGroup(const char* name) const;

    // Decodes a received PDU (a value, or raw bits with the transformer that leads to its PCO)
    // level by level through the PCO stack into the decode trees of the level's nodes.
    static void DecodeAtPCO(const CZuDecodeRequest& req, const CZuDecodeLevel& level);
    // The structural candidates among P's upward transformers, steered by the target and the
    // allowed upper PCOs; an ambiguity goes to the destination when it is given and still empty.
    static CArrayEx<CZuPCO::CTransformer*>
    CollectCandidateTransformers(const CZuPCO* pco, const CArrayEx<CZuPCO*>* targets, const CArrayEx<CZuPCO*>* allowed,
                                 DWORD flags, std::unique_ptr<CAmbiguityException>* ambiguity);
    // The transformers through which the SDUs of a decoded PDU are taken up; empty with the
    // exception in the destination on an ambiguity. applicable (when given) receives those of
    // them that were found applicable to the value (the others were picked by a selector).
    static CArrayEx<CZuPCO::CTransformer*>
    ChooseTransformers(const CZuDecodeRequest& req, CZuPCO* pco, const CZuDV* value, CZuPDUNode* node,
                       CZuTree<CEventList>* eventNode, DWORD flags, int32_t startPos, int32_t sduNumber,
                       std::unique_ptr<CAmbiguityException>* ambiguity,
                       std::vector<const CZuPCO::CTransformer*>* applicable = nullptr);
    // The first ambiguity found climbing from a PCO (visited PCOs are skipped; each is added);
    // without a PCO from every PCO of the targets. Null when there is none.
    static std::unique_ptr<CAmbiguityException> FindAmbiguityAbove(const CZuPCO* pco, CArrayEx<const CZuPCO*>& visited,
                                                                   const CArrayEx<CZuPCO*>* targets);

    // Captured frames (stack/capture): the transformer through which a frame enters the stack
    // between a lower and an upper PCO (the own transformer, when given, serves when none
    // fits); the decode of one frame into a decoded-message record (none: only the dump is
    // fed); the text dump of a decoded message.
    static CZuPCO::CTransformer* FindTransformer(CZuPCO* lower, CZuPCO*& upper, CZuPCO::CTransformer* own);
    static void DecodeMessage(CZuProvider* provider, const CZuBitString& frame, int32_t bitOffset,
                              const CZuDumpOptions* options, DWORD captureFlags, CZuPCO* lower, CZuPCO* pco,
                              const CZuCaptureDecodeIn& in, CZuDumpReceivers& receivers, CDecodedMessage* record);
    static void DumpMessage(CZuProvider* provider, CDecodedMessage& record, const CZuBitString& frame,
                            int32_t bitOffset, const CZuDumpOptions& options, DWORD captureFlags,
                            CZuDumpReceivers& receivers);
    static CString GetPCORowText(const CEvsAtPCO* events, const CZuPCO* pco, const CZuDV* value, DWORD flags);
    static CString JoinSummary(const CString& own, const CArrayEx<CString>& children, CArrayEx<CString>* items,
                               DWORD flags);
    static CString ClassifyParseError(const CString& text, BOOL contentPass, BOOL tolerableViolation, const CZuPCO* pco,
                                      DWORD flags, BOOL appendText, int32_t& isError, int32_t& tolerable);

    // The current provider of the process (null before the first construction).
    static CZuProvider* GetCurrent();

    // Send call flags.
    static constexpr DWORD sendComplete = 0x1; // complete the bottom down to a PDU that can be sent
    static constexpr DWORD sendNoEncode = 0x2; // check the stack and the transformers only
    // The send encoder (stack/send): completes the node's tree downwards with the lower PDUs the
    // stack needs (appended to created; without that list nothing is inserted), chooses the
    // transformer between adjacent PDUs and encodes each upper PDU into the SDU parts of the PDU
    // below it, upper layers first. Works with the current registry; throws on failure
    // (62012, 62013, 62023, DISP_E_TYPEMISMATCH, DISP_E_MEMBERNOTFOUND, encoding errors).
    static void EncodeForSend(CZuPDUNode* node, DWORD callFlags, CArrayEx<CZuDV*>* created, DWORD encOpts,
                              CZuDV* sendCtx, CZuDV* altCtx, const CZuPCO::CEncocoSplit* perPCOCtx,
                              CZuTree<CZuFormatted>* textNode, const CArrayEx<CZuPDUNode*>* changedNodes);

private:
    int32_t m_nConstructed = 0;
    DWORD m_dwFlags = 0;
    CZuDataTypeRegistry m_registry;
};

// A new value holding the value's encoding as raw data (of the default place-holder type of the
// value's descriptor, value flag 0x2000); the caller owns it. When the value already has raw
// data, that raw data is encoded, not the value. Encoding and decoding problems are traced, never
// raised: the result holds whatever could be decoded.
std::unique_ptr<CZuDV> Spoil(const CZuDV* val);

// Installs the stack model's operations into the data-type system's hooks (Spoil as the raw-data
// overwrite). The provider's constructor calls it; tests may call it alone.
void ZuInstallStackHooks();
