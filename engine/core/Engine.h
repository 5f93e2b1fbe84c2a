// CZuEngine: the script engine object. It holds what a flowchart run needs between the calls of
// the run-time kernel: callbacks, provider, flags, the run's clock, instances and their queues,
// the decoding cache of reception, variables, the script namespace and four interrupters.
//
// The run-time kernel (Execute, the run loop, the scheduler, the instance step) completes this
// object; until it is built, the small parts of it that the faces here need (the event writer,
// the interrupt poll, the current engine of the thread) are given in their least form.
#pragma once

#include "engine/core/WakeQueue.h"
#include "engine/records/CompiledRecords.h"
#include "foundation/script/DispatchMultiplex.h"
#include "foundation/sync/Interrupter.h"
#include "stack/model/Transceiver.h"

#include <memory>
#include <vector>

class CZuProvider;
class CZuFunRegistry;

class CZuEngine : public CZuEngineRecords
{
public:
    class CInterrupter;
    class CNativeDTReg;
    class CNativeDTRegSample;
    class COutputLock;
    // Token kinds of names: 0 free, 1 reserved word, 3 primary registered function, 4 other
    // registered function, 5 array member name, 6 PCO, 7 named item with item flag 0x01, 8 other
    // named item (kind 2 is not produced).
    enum CTokenKind : int32_t
    {
        tokFree = 0,
        tokReserved = 1,
        tokPrimaryFun = 3,
        tokFun = 4,
        tokArrayMember = 5,
        tokPCO = 6,
        tokFlaggedItem = 7,
        tokNamedItem = 8
    };

    // Flags word.
    static constexpr DWORD flagKindMask = 0xF;
    static constexpr DWORD flagVirtualTime = 0x40;
    static constexpr DWORD flagNoTrafficFilters = 0x80;
    static constexpr DWORD flagFormatDetailed = 0x400;
    static constexpr DWORD flagCallerClock = 0x800;
    static constexpr DWORD flagLongPass = 0x1000;
    static constexpr DWORD flagNoCellPolls = 0x4000;
    static constexpr DWORD flagApplication = 0x10000;
    static constexpr DWORD flagNoTransceiverState = 0x20000;
    static constexpr DWORD flagModeBit0Off1 = 0x40000;
    static constexpr DWORD flagOwnContext = 0x80000;
    static constexpr DWORD flagOwnContextMode = 0x100000;
    static constexpr DWORD flagBulkMode = 0x200000;
    static constexpr DWORD flagCopyStateMap = 0x400000;
    static constexpr DWORD flagModeBit0Off2 = 0x800000;
    static constexpr DWORD flagNoRunBrackets = 0x4000000;

    // Poll codes of the four interrupters.
    static constexpr DWORD pollGeneral = 226;
    static constexpr DWORD pollWait = 114;
    static constexpr DWORD pollCell = 3;
    static constexpr DWORD pollMarkedCell = 515;

    // Callbacks into the application: events (the record lives for the call), polls (0 go on,
    // 1 was paused, 2 stop) and console input.
    using CEventCallback = void (*)(void* data, const CEvent& event);
    using CPollCallback = int32_t (*)(void* data, int32_t code, const CZuScriptPos* pos);
    using CConsoleCallback = CString (*)(void* data, const char* prompt);

    // The engine's stop exception (a postponed stop raised inside a late-binding call).
    class CStopException : public CException
    {
    public:
        CException* Clone() const override { return new CStopException(*this); }
        [[noreturn]] void Throw() const override { throw *this; }
    };

    // Decoding of a received datum through the provider (the stack model installs the real one;
    // tests install fakes). It fills the PDU tree, the parallel PCO tree, the tree of
    // decoding-error words and the error list.
    struct CDecodeRequest
    {
        CZuProvider* provider = nullptr;
        CZuPCO* arrivalPCO = nullptr;
        const CZuDV* datum = nullptr;
        const CArrayEx<CZuPCO*>* waitPCOs = nullptr;
        const CArrayEx<CZuPCO*>* candidatePCOs = nullptr;
        void* runCache = nullptr;
        void* datumCache = nullptr;
        int32_t verbosity = 0;
        const CZuDV* receiveSettings = nullptr;
        CZuDV* decodingState = nullptr;
        DWORD flags = 0;
    };
    struct CDecodeOutput
    {
        CZuObjectPDUTree* pduTree = nullptr;
        CZuTree<CZuPCO*>* pcoTree = nullptr;
        CZuTree<DWORD>* errorWords = nullptr;
        CZuTree<CZuFormatted>* errors = nullptr;
    };
    using CDecodeFn = void (*)(const CDecodeRequest& request, CDecodeOutput& out);
    static void SetReceiveDecoder(CDecodeFn fn);
    static CDecodeFn GetReceiveDecoder();

    CZuEngine();
    CZuEngine(const CZuEngine&) = delete;
    CZuEngine& operator=(const CZuEngine&) = delete;
    virtual ~CZuEngine();

    DWORD GetFlags() const { return m_dwFlags; }
    void SetFlags(DWORD flags) { m_dwFlags = flags; }
    int32_t GetLanguageKind() const { return static_cast<int32_t>(m_dwFlags & flagKindMask); }

    // The provider (the first one attached stays) and the native registry made with it.
    void AttachProvider(CZuProvider* provider);
    CZuProvider* GetProvider() const { return m_pProvider; }
    CNativeDTReg* GetNativeDTReg() const { return m_pNativeReg.get(); }

    // The four interrupters.
    CInterrupter& GetGeneralInterrupter() { return *m_pInterrupters[0]; }
    CInterrupter& GetWaitInterrupter() { return *m_pInterrupters[1]; }
    CInterrupter& GetCellInterrupter() { return *m_pInterrupters[2]; }
    CInterrupter& GetMarkedCellInterrupter() { return *m_pInterrupters[3]; }

    // The script namespace (filled per run: native registry, data-type registry, function
    // registries, variable values; identifier shift 28).
    CZuIDispatchImplMultiplex& GetNamespace() { return *m_pNamespace; }
    // Fills the namespace from the native registry and the provider's registries.
    void FillNamespace(const std::vector<IDispatch*>& extra);

    // Callbacks.
    void SetCallbacks(CEventCallback event, CPollCallback poll, CConsoleCallback console, void* data);
    CEventCallback GetEventCallback() const { return m_pEventCallback; }

    // Run paths and names.
    void SetDocumentPath(const CString& path) { m_strDocPath = path; }
    const CString& GetDocumentPath() const { return m_strDocPath; }
    void SetScriptName(const CString& name) { m_strScriptName = name; }
    const CString& GetScriptName() const { return m_strScriptName; }
    CArrayEx<CString>& GetIncludeNames() { return m_includeNames; }

    // Run clock.
    void StartClock(DWORD startTick, int64_t virtualTime);
    DWORD GetStartTick() const { return m_nStartTick; }
    int64_t GetVirtualTime() const { return m_nVirtualTime; }
    void AdvanceVirtualTime(int64_t micros) { m_nVirtualTime += micros; }
    // Milliseconds of the engine clock (virtual microseconds / 1000 with flag 0x40, else the
    // tick count since the run's start).
    int64_t GetTime() const;
    // The script's sleep: with virtual time the clock advances at once and the real wait is at
    // most 10 ms; answers the milliseconds really waited.
    DWORD Sleep(DWORD ms);

    // Instance numbering: numbers stay inside their block of a million.
    void SetInstanceBase(int32_t base);
    int32_t GetInstanceBase() const { return m_nInstanceBase; }
    int32_t NextInstanceNumber();
    CSDLProcessState* GetCurrentInstance() const { return m_pCurrentInstance; }
    void SetCurrentInstance(CSDLProcessState* state) { m_pCurrentInstance = state; }

    // The wake-up queue.
    CZuWakeQueue& GetWakeQueue() { return m_wakeQueue; }

    // Run transceiver state (the run's state map; null outside a run).
    void SetRunStates(CZuPCO::CTransceiver::CStateMap* states) { m_pRunStates = states; }
    CZuPCO::CTransceiver::CStateMap* GetRunStates() const { return m_pRunStates; }

    // Interrupt poll (least form of the kernel's): a stop pending or requested by the poll
    // callback answers nonzero; flag 0x80 of the code limits callback polls to one per 50 ms.
    int32_t PollInterrupt(DWORD code);
    // Raises a pending postponed stop; else polls with the code.
    int32_t CheckInterrupt(DWORD code);
    void RequestStop(bool postponed);
    bool IsStopRequested() const { return m_bStopRequested != 0; }

    // The event writer (least form of the kernel's): fills the record and calls the callback;
    // nothing without a callback. Answers the running event count.
    int32_t EmitEvent(DWORD kind, const CZuScriptPos* pos, const CZuFormatted& text, int64_t value1, int64_t value2,
                      int64_t value3, int64_t value4, int64_t value5, const CZuTree<CZuFormatted>* errors);
    int32_t GetEventCount() const { return m_nEventCount; }

    // The engine that runs on the calling thread, or null.
    static CZuEngine* GetCurrent();
    // Makes an engine current for a scope (restores the previous one when it ends).
    class CCurrentScope
    {
    public:
        explicit CCurrentScope(CZuEngine* engine);
        ~CCurrentScope();
        CCurrentScope(const CCurrentScope&) = delete;
        CCurrentScope& operator=(const CCurrentScope&) = delete;

    private:
        CZuEngine* m_pPrevious;
    };

    // Settings readers (the engine's own Settings value).
    int32_t GetVerbosity() const;
    DWORD GetSenderOptionFlags() const;
    bool GetReceiveCheckConstraints() const;
    bool GetRejectPacketsWithErrors() const;
    bool GetLoggingFlag(const char* member) const;
    CZuDV* GetSendEncodingContext() const;
    CZuDV* GetReceiveEncodingContext() const;
    CZuDV* GetSendEncodingState() const;
    CZuDV* GetReceiveEncodingState() const;
    void SetRunEncodingStates(CZuDV* send, CZuDV* receive)
    {
        m_pRunSendState = send;
        m_pRunReceiveState = receive;
    }

    // Reception (engine/receive/).
    int32_t ChooseReceiveTransceivers(const CArrayEx<CZuPCO*>& pcos, CZuFormatted& log, int32_t verbosity,
                                      CArrayEx<CZuPCO::CTransceiver*>& transceivers, CArrayEx<CZuPCO*>& pcosOut);
    int32_t DecodeForReceive(const CZuDV* datum, CZuPCO* arrivalPCO, void* datumCache, DWORD flags, int32_t verbosity,
                             const CArrayEx<CZuPCO*>& waitPCOs, const CArrayEx<CZuPCO*>& secondPCOs,
                             CZuObjectPDUTree& pduTree, CZuTree<CZuPCO*>& pcoTree, int32_t& decodingError,
                             CZuFormatted& log, CZuTree<CZuFormatted>& errors);
    int32_t MatchReceivedTree(const CZuGnrlzdPDUTypes& filter, int32_t verbosity, BOOL takeRoot, BOOL checkConstraints,
                              CZuPDUNode* pduRoot, CZuTree<CZuPCO*>* pcoRoot, int32_t decodingError, CZuFormatted& log,
                              CZuDV** matched, CZuPCO::CRegisteredType** matchedType,
                              const CArrayEx<CArrayEx<int>>* topFilter, int32_t keptPath);
    void LogReceiveOutcome(int32_t verbosity, const CZuGnrlzdPDUTypes& filter, int32_t further, const CZuScriptPos* pos,
                           const CString& name, const CString& heading, const CString& suffix, int32_t waitingEvent,
                           int32_t kind, CZuObjectPDUTree* pduTree, const CZuPCO::CRegisteredType* regType,
                           const CZuFormatted& log, const CZuTree<CZuFormatted>& errors, BOOL dontCareLock);
    void FormatWaitingText(int32_t verbosity, const CZuGnrlzdPDUTypes& filter, int32_t timeoutMs, CString& text,
                           int32_t& eventNumber);
    CZuPCO::CTransceiver* ChooseSendTransceiver(const CZuDV* pdu);

    // The packet-analysis text collected at "full+".
    CZuFormatted& GetAnalysisText() { return m_analysisText; }

    // The last decoding of reception, reused by a further Receive block that waits at the same
    // single PCO with the same second list; the datum that a block rejected with result 3 or 4
    // (the run loop reports it with that result instead of 2).
    struct CDecodeCache
    {
        const CZuPCO* waitPCO = nullptr;
        const CArrayEx<CZuPCO*>* secondPCOs = nullptr;
        std::unique_ptr<CZuObjectPDUTree> pduTree;
        std::unique_ptr<CZuTree<CZuPCO*>> pcoTree;
        int32_t decodingError = 0;
        CZuFormatted log;
        CZuTree<CZuFormatted> errors;
    };
    struct CUnexpectedMemory
    {
        const CZuPCO::CRegisteredType* regType = nullptr;
        int32_t result = 0;
        CZuFormatted log;
        CZuTree<CZuFormatted> errors;
        CZuObjectPDUTree* pduTree = nullptr;
    };
    CDecodeCache& GetDecodeCache() { return m_decodeCache; }
    CUnexpectedMemory& GetUnexpectedMemory() { return m_unexpected; }
    // The PDU-tree paths of a re-analysis for several instances and the kept one (-1 outside).
    CArrayEx<CArrayEx<int>>& GetInstancePaths() { return m_instancePaths; }
    int32_t GetKeptPath() const { return m_nKeptPath; }
    void SetKeptPath(int32_t index) { m_nKeptPath = index; }
    // The datum under analysis (not owned).
    const CZuDV* GetDatumUnderAnalysis() const { return m_pDatum; }
    void SetDatumUnderAnalysis(const CZuDV* datum) { m_pDatum = datum; }
    // Frees the per-run state: instances, the wake-up queue, the reception caches and paths.
    void ResetRunState();

    // Last automation error text, last run error.
    CString& GetLastAutomationError() { return m_strLastAutomationError; }

    // User variables and their script values (engine/automation/, engine/resolve/): the global
    // variables, the run's variables (the document's set) and the value accessors over both.
    CUDVars& GetGlobalVars() { return m_globalVars; }
    CUDVars& GetRunVariables() { return m_runVars; }
    CUDVarVals& GetGlobalValues() { return *m_pGlobalVals; }
    CUDVarVals& GetRunValues() { return *m_pRunVals; }
    // The value of a script name (a global variable, a variable of the run, "getTime",
    // "Settings"); slot caches the name's handle (-1 until the first look-up).
    // Null, with "unknown variable '%s'" in error when asked, when the name is none of these.
    CZuDV* FindVariableValue(const char* name, int32_t* slot, CString* error);
    // The descriptor at a member path below a descriptor; with index, a trailing decimal element
    // on an indexable type is taken off the path into index. Null with the error text otherwise.
    static CZuDTD* GetMemberDTD(CZuDTD* dtd, CZuValPath& path, int32_t* index, const char* identifier, CString* error);

private:
    std::unique_ptr<CInterrupter> m_pInterrupters[4];
    std::unique_ptr<CZuIDispatchImplMultiplex> m_pNamespace = std::make_unique<CZuIDispatchImplMultiplex>(28);
    CArrayEx<CZuEngine volatile*> m_children;
    void* m_pCallbackData = nullptr;
    CZuProvider* m_pProvider = nullptr;
    DWORD m_dwFlags = 0;
    DWORD m_dwRunFlags = 0;
    DWORD m_nStartTick = 0;
    DWORD m_nLastPollTick = 0;
    int64_t m_nVirtualTime = 0;
    CString m_strDocPath;
    CString m_strScriptName;
    CArrayEx<CString> m_includeDirs;
    CZuPCO::CTransceiver::CStateMap* m_pRunStates = nullptr;
    std::vector<std::unique_ptr<CSDLProcessState>> m_instances;
    CSDLProcessState* m_pCurrentInstance = nullptr;
    int32_t m_nInstanceBase = 0;
    int32_t m_nNextInstance = 0;
    int32_t m_nDefaultIndex = -1;
    CZuFormatted m_analysisText;
    std::unique_ptr<CNativeDTReg> m_pNativeReg;
    CEventCallback m_pEventCallback = nullptr;
    CPollCallback m_pPollCallback = nullptr;
    CConsoleCallback m_pConsoleCallback = nullptr;
    CString m_strLastAutomationError;
    CString m_strLastRunError;
    int32_t m_nLastRunErrorCode = -1;
    int32_t m_bPostponedStop = 0;
    int32_t m_bStopRequested = 0;
    int32_t m_bRunError = 0;
    int32_t m_nEventCount = 0;
    CArrayEx<CString> m_includeNames;
    CZuWakeQueue m_wakeQueue;
    CZuDV* m_pRunSendState = nullptr;
    CZuDV* m_pRunReceiveState = nullptr;
    CDecodeCache m_decodeCache;
    CUnexpectedMemory m_unexpected;
    CArrayEx<CArrayEx<int>> m_instancePaths;
    int32_t m_nKeptPath = -1;
    const CZuDV* m_pDatum = nullptr;
    CUDVars m_globalVars;
    CUDVars m_runVars;
    std::unique_ptr<CUDVarVals> m_pGlobalVals;
    std::unique_ptr<CUDVarVals> m_pRunVals;
    std::unique_ptr<CZuDV> m_pClockVal;
};

class CZuEngine::CInterrupter : public CZuInterrupter
{
public:
    CInterrupter(CZuEngine* engine, DWORD code) : m_dwCode(code), m_pEngine(engine) {}
    BOOL CheckInterrupt() override;
    DWORD GetElapsed() override;
    DWORD GetCode() const { return m_dwCode; }

private:
    DWORD m_dwCode;
    CZuEngine* m_pEngine;
};

// The engine-wide "Progr" output lock. The program's optional locks are switched off during a
// run, so entering always succeeds here.
class CZuEngine::COutputLock
{
public:
    COutputLock(CZuEngine* engine, BOOL required) : m_bGot(TRUE) { (void)engine, (void)required; }
    BOOL Got() const { return m_bGot; }

private:
    BOOL m_bGot;
};

// The program-wide event sequence counter.
int32_t ZuNextEventSequence();
