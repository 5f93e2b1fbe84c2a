// CZuEngine: the script engine object. It holds what a flowchart run needs between the calls of
// the run-time kernel: callbacks, provider, flags, the run's clock, instances and their queues,
// the decoding cache of reception, variables, the script namespace and four interrupters.
//
// The run side (engine/run/) gives it its run entry, run loop, poll, log events and small
// services; the scheduler, the analysis of received data, the run-time receive and the start
// of the state machines are virtual members that the kernel's stepping part fills in.
#pragma once

#include "engine/core/TimerQueue.h"
#include "engine/records/CompiledRecords.h"
#include "engine/records/Formula.h"
#include "foundation/script/DispatchMultiplex.h"
#include "foundation/sync/Interrupter.h"
#include "platform/Variant.h"
#include "stack/model/Transceiver.h"
#include "stack/transceivers/TransceiverRun.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class CZuProvider;
class CZuFunRegistry;
class CZuSDL;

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
    class CVirtTimeInt;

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
    // 1 was paused, 2 stop) and console input (code 0: is input waiting, 1 or 0; code 1: one
    // character, -1 at its end).
    using CEventCallback = void (*)(void* data, const CEvent& event);
    using CPollCallback = int32_t (*)(void* data, int32_t code, const CZuScriptPos* pos);
    using CConsoleCallback = int64_t (*)(void* data, int32_t code);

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

    // The provider (the first one given stays) and the native registry made with it; the first
    // provider of the process binds the Settings type to its encoding contexts.
    void SetProvider(CZuProvider* provider);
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
    CPollCallback GetPollCallback() const { return m_pPollCallback; }
    CConsoleCallback GetConsoleCallback() const { return m_pConsoleCallback; }
    void* GetCallbackData() const { return m_pCallbackData; }
    const CArrayEx<CString>& GetIncludeDirs() const { return m_includeDirs; }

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

    // The timer queue of the scheduler.
    CZuTimerQueue& GetTimerQueue() { return m_timerQueue; }
    // The run's global timers: {timer index, due time in engine-clock microseconds}.
    std::vector<std::pair<int64_t, int64_t>>& GetGlobalTimers() { return m_globalTimers; }

    // Run transceiver state: the state map given for the run, else that of the run's transceiver
    // set (the one Execute made or borrowed); null outside a run.
    void SetRunStates(CZuPCO::CTransceiver::CStateMap* states) { m_pRunStates = states; }
    CZuPCO::CTransceiver::CStateMap* GetRunStates() const
    {
        return m_pRunStates ? m_pRunStates : (m_pRunTransceivers ? &m_pRunTransceivers->states : nullptr);
    }

    // The engine poll: asks the application whether to go on (pause, stop), and with code bit
    // 0x20 drains the run's transceivers. Answers the stop flag.
    int32_t Poll(DWORD code);
    // Carries out a pending postponed stop (raises the stop exception); else polls with the code.
    int32_t CheckPendingStop(DWORD code);
    // Stops the script: unless flag 1 the stop flag is set; flags 4 and 0x20 are kept for the
    // stop's caller; raises the stop exception.
    [[noreturn]] void StopExecution(DWORD flags);
    // A stop at once (the stop flag), or a postponed one (carried out at the next check).
    void RequestStop(bool postponed, DWORD options = 0);
    bool IsStopRequested() const { return m_bStopRequested != 0; }
    int32_t GetStopFlag() const { return m_bStopRequested; }
    bool IsStopExceptionRaised() const { return m_bStopExceptionRaised != 0; }
    bool GetAskParentToStop() const { return m_bAskParentToStop != 0; }
    bool GetTransceiverFailure() const { return m_bTransceiverFailure != 0; }
    bool IsRunFailed() const { return m_bRunError != 0; }
    void SetRunFailed() { m_bRunError = 1; }

    // Child engines: engines that run scripts on other threads on behalf of this run. Whoever
    // starts one registers it here before its thread runs and takes it out once its Execute has
    // returned (the child must outlive its registration). The end of this engine's run waits
    // for every registered child in 50 ms steps, polling the application meanwhile; a stop of
    // this run is passed on to each child once it runs. Callable from any thread.
    void AddChild(CZuEngine* child);
    void RemoveChild(CZuEngine* child);
    int32_t GetChildCount() const;
    // Whether this engine's run is under way (set once its transceivers are on, cleared when
    // Execute returns); other threads read it.
    bool IsRunning() const { return m_bRunning.load() != 0; }
    // Waits (50 ms sleeps) until each child runs, then sets its stop flag; a child taken out
    // meanwhile is left alone.
    void StopChildren();

    // Log events. LogEvent fills one record and hands it to the event callback; it answers the
    // process-wide event count after the event, or 0 without a callback. LogEventLocked does
    // the same under the output lock. LogErrors writes one error event.
    uint32_t LogEvent(DWORD kind, const CZuScriptPos* pos, const CZuFormatted& text, int64_t valueA, int64_t valueB,
                      const CString& message, const CString& text2, int64_t valueC, int64_t valueD, int64_t valueE,
                      const CZuTree<CZuFormatted>* details);
    uint32_t LogEventLocked(DWORD kind, const CZuScriptPos* pos, const CZuFormatted& text, int64_t valueA,
                            int64_t valueB, const CString& message, const CString& text2, int64_t valueC,
                            int64_t valueD, int64_t valueE, const CZuTree<CZuFormatted>* details);
    void LogErrors(const CZuFormatted& text, const CZuScriptPos* pos, int32_t code, int32_t extra);
    // The text event of a print.
    void LogPrint(const CZuFormatted& text, const CZuScriptPos* pos, int32_t reportFlag, CString watchText);
    // The process-wide event count.
    static uint32_t GetEventCount();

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
    // Frees the per-run state: instances, the timer queue, the reception caches and paths.
    virtual void ResetRun();

    // Last automation error text, last run error.
    CString& GetLastAutomationError() { return m_strLastAutomationError; }
    const CString& GetLastRunError() const { return m_strLastRunError; }
    int32_t GetLastRunErrorCode() const { return m_nLastRunErrorCode; }

    // User variables and their script values (engine/automation/, engine/resolve/): the global
    // variables, the run's variables (the document's set) and the value accessors over both.
    CUDVars& GetGlobalVars() { return m_globalVars; }
    CUDVars& GetRunVariables() { return m_runVars; }
    CUDVarVals& GetGlobalValues() { return *m_pGlobalVals; }
    CUDVarVals& GetRunValues() { return *m_pRunVals; }
    // Identifier resolution (engine/resolve/). The value that a script name stands for: the
    // engine clock ("getTime"), the Settings tree ("Settings"), a global variable (one value for
    // the run) or a per-instance variable of the model (model null: the run's variables), whose
    // value is taken from instanceValues (null: the run's values). handle caches the name's
    // handle (-1 until the first look-up). A Settings path "SendSide"/"ReceiveSide", "Encoding
    // Context", PCO, ... gives the current instance's own encoding context of that side and
    // loses its first two elements. Null, with "unknown variable '%s'" in error when asked, when
    // the name is none of these.
    CZuDV* ResolveIdentifier(const CZuSDLCompiledDefs* model, CUDVarVals* instanceValues, const char* identifier,
                             int32_t* handle, CArrayEx<CString>* fieldPath, CString* error);
    // The descriptor at a member path below a descriptor; with index, a trailing decimal element
    // on an indexable type is taken off the path into index. Null with the error text otherwise.
    static CZuDTD* ResolveTypeFieldPath(CZuDTD* dtd, CZuValPath& path, int32_t* index, const char* identifier,
                                        CString* error);
    // The value at a member path below a value: writable creates absent members and grows
    // arrays on the way, else nothing is created. When the path leads nowhere, index is given
    // and still -1, and the path ends in a decimal number n >= 0 whose owner (looked through
    // Any values) is indexable, the owner is the answer and index becomes n.
    static CZuDV* ResolveValueFieldPath(CZuDV* value, const CArrayEx<CString>& path, int32_t* index, bool writable);
    // The value of a variable of the instance with that number (first in the instance list), or
    // null when there is no such instance or variable.
    CZuDV* GetInstanceVariable(const CZuSDLCompiledDefs* model, int32_t instanceNumber, const char* identifier);
    // Where the variable values of an instance live (installed by the instance scheduler; until
    // then every instance reads the run's values).
    using CInstanceValuesFn = CUDVarVals* (*)(CZuEngine* engine, CSDLProcessState* instance);
    static void SetInstanceValuesHook(CInstanceValuesFn fn);
    // The run's instances, in list order.
    const std::vector<std::unique_ptr<CSDLProcessState>>& GetInstances() const { return m_instances; }
    // A formula value as a stored value that operations can assign from: a number in the real
    // scratch value (asReal) or the integer one, a text in the character-string one; null for
    // anything else. The answer is valid until the next call.
    CZuDV* MakeScratchValue(const CFormula::Value& value, bool asReal);

    // Run-time assignments and instance keys (engine/exec/). Applies one assignment of a Send
    // (type 0: field := variable) or Receive block (1: variable := field, 2: variable == field)
    // to the PDU value; 1 when it was made or the comparison held. Failures of the operation
    // itself answer 0, with "description: error" in errorText and one detail line in details
    // (each may be null); a missing variable or PDU raises the engine error 62023.
    int32_t ApplyVarAss(const CZuSDLCompiledDefs* model, CUDVarAss& ass, int32_t type, CUDVarVals* vars, CZuDV* packet,
                        CString* errorText, CZuFormatted* details);
    // The hash of an instance key: XOR of the value hashes of the enabled key parts, taken from
    // the instance's variables (vars given) or from the received PDU tree (vars null: the first
    // PDU of a PCO of the list that passes the part's type filter, outside the branches that the
    // top filter's skip paths reach). 1 when every enabled part found a value.
    int32_t ComputeInstanceKey(const CZuSDLCompiledDefs* model, CUDVarVals* vars, CZuPDUNode* packetTree,
                               const CArrayEx<CArrayEx<int>>* topFilter, const CArrayEx<CZuPCO*>& pcoList,
                               CUDVarAsses& keyList, const CUDVars* keyVars, uint32_t& hash);

    // ---- Run entry, run loop and the services of a run ----

    // A native routine run instead of a flowchart.
    using CNativeRoutine = void (*)(CZuEngine* engine);
    // The inputs of a run; the application's run driver gives the model, the document path, the
    // include directories, the arguments, the callbacks with its context, the verbosity, the
    // time-stamps and check-constraints switches and -1 as the shown instance number.
    struct CExecuteArgs
    {
        CZuSDL* model = nullptr;
        CString docPath;
        CArrayEx<CString> includeDirs;
        CArrayEx<CString> arguments;
        // Script arguments as variants (used instead of the texts when given).
        const std::vector<VARIANT>* variantArguments = nullptr;
        CPollCallback poll = nullptr;
        CEventCallback event = nullptr;
        CConsoleCallback console = nullptr;
        void* context = nullptr;
        // An object whose members scripts see as their variables (else the run's own).
        IDispatch* variables = nullptr;
        // The caller's transceiver set (a nested run), or null.
        CZuRunTransceivers* transceivers = nullptr;
        CNativeRoutine native = nullptr;
        int32_t verbosity = 2;
        BOOL timestamps = FALSE;
        BOOL checkConstraints = TRUE;
        // Used only with flag 0x800.
        DWORD startTick = 0;
        int64_t clock = 0;
        const CUDVars* initialVars = nullptr;
        const CArrayEx<CZuTextInclude>* textIncludes = nullptr;
        int32_t baseInstance = 0;
        int32_t shownInstance = -1;
        const SBaseTrafficFilter* trafficFilter = nullptr;
        // Per-run transceiver states: taken over by an own set at the start; with flag
        // 0x400000 the own set's states are handed back here at the end.
        CZuPCO::CTransceiver::CStateMap* states = nullptr;
        CString scriptLabel;
        // Kept for nested runs to hand on.
        int64_t further1 = 0;
        int64_t further2 = 0;
        void* further3 = nullptr;
    };
    // Runs a script: 1 when the run succeeded, 0 when it failed.
    int32_t Execute(const CExecuteArgs& args);
    // The run loop of a flowchart: passes of the scheduler up to a look-ahead deadline, reception
    // from the receive list (bottomPCOs[i] is what receiveList[i] feeds), polls and the wait on
    // the run's descriptors. Answers 1; failures show in the run-failed flag and log events.
    int32_t RunFlowchart(CZuSDL* model, const CArrayEx<CZuPCO::CTransceiver*>& receiveList,
                         const CArrayEx<CZuPCO*>& bottomPCOs, const CArrayEx<int>& waitList);
    // Runs a native routine; 1 when it returned, else the stop flag (failure text in outText).
    static int32_t CallNative(CZuEngine* engine, CNativeRoutine routine, CZuFormatted& outText);

    // What the stepping part of the kernel gives a run (the defaults do nothing). The start of the
    // state machines prepares the instances and runs RunFlowchart; answers 0 with the errors.
    virtual int32_t StartStateMachines(CZuSDL* model, const CString& docPath, const CArrayEx<CString>& includeDirs,
                                       int32_t baseInstance, CZuFormatted& errors);
    // One scheduling pass up to the deadline (which it may lower); answers the result bits
    // 1 moved, 2 declined, 4 waiting.
    virtual DWORD ScheduleInstances(int64_t& deadline);
    // Analysis of one received datum by the instances; the same result bits.
    virtual DWORD AnalysePDU(CZuDV* pdu, CZuPCO* pco, int64_t deadline, DWORD attrA, DWORD attrB, int32_t verbosity);
    // One received datum of the receive list (owned tells whether the caller frees it), or null
    // with activity telling whether data is still pending.
    virtual CZuDV* ReceivePDU(const CArrayEx<CZuPCO::CTransceiver*>& receiveList, const CArrayEx<CZuPCO*>& bottomPCOs,
                              CZuFormatted& errors, CZuPCO** pco, DWORD* attrA, DWORD* attrB, BOOL* activity,
                              BOOL* owned);

    // The position record of the current block (handed to the poll callback in flowchart runs).
    CZuScriptPos& GetPosition() { return m_pos; }
    void ResetPosition() { m_pos = CZuScriptPos(); }
    // The run's transceiver set (null outside a run).
    CZuRunTransceivers* GetTransceiverSet() const { return m_pRunTransceivers; }
    // Lends a transceiver set to the engine outside Execute (a driver that runs the kernel's
    // parts itself, tests); null takes it back.
    void SetTransceiverSet(CZuRunTransceivers* set) { m_pRunTransceivers = set; }
    // The mode word handed to the transceivers (bit 0 unless flag 0x40000 or 0x800000; bit 1 with
    // flags 0x100000 and 0x80000).
    DWORD GetTransceiverMode() const;
    // The engine clock in microseconds (real or virtual time).
    int64_t GetClock() const { return m_nVirtualTime; }
    void SetClock(int64_t micros) { m_nVirtualTime = micros; }
    // Milliseconds since the run's start on the tick counter (32-bit, wrapping).
    DWORD GetElapsedMs() const;
    // Milliseconds since the run's start, summed in 64 bits from tick differences (no wrap);
    // pauses answered by the poll callback are left out.
    int64_t GetRunElapsedMs();
    // The tick counter the engine reads (tests install their own).
    using CTickSource = DWORD (*)();
    static void SetTickSource(CTickSource source);
    static DWORD Tick();
    // Whether an instance is being stepped at this moment.
    bool IsSteppingInstance() const { return m_bSteppingInstance != 0; }
    void SetSteppingInstance(bool on) { m_bSteppingInstance = on ? 1 : 0; }
    // The run's variables and the script label.
    const CString& GetScriptLabel() const { return m_strScriptName; }
    CArrayEx<CZuTextInclude>& GetTextIncludes() { return m_textIncludes; }
    int32_t GetShownInstance() const { return m_nDefaultIndex; }
    int32_t GetNextChildBase() const { return m_nNextChildBase; }
    void SetNextChildBase(int32_t base) { m_nNextChildBase = base; }

    // Small services.
    CZuDV* GetSettings() const;
    void SetVerbosity(int32_t level);
    void SetRunResult(const VARIANT& result);
    const VARIANT& GetRunResult() const { return m_runResult; }
    bool HasRunResult() const { return m_bHasRunResult != 0; }
    // Fills the script name space: the native object, the provider's data-type registry, then
    // the given object (the run's variables).
    void BuildDispatchMultiplex(IDispatch* last);
    // Verbosity tests on the Settings verbosity.
    bool IsVerbosityAboveMinimal() const;
    bool IsVerbosityDetailed() const;

private:
    // Whether the run loop's idle passes may wait past one clock step: real time, no long
    // look-ahead, and a descriptor for every transceiver of the receive list.
    bool CanSleepWhileIdle(const CArrayEx<CZuPCO::CTransceiver*>& receiveList);
    // The reception event of a datum that every instance examined and declined.
    void ReportDeclinedPDU(const CZuDV* pdu, int32_t verbosity);
    // The "Logging" switches that every event reads, found once per Settings tree.
    void FindLoggingNodes();
    bool LoggingSwitch(int32_t index) const;
    // The end of a run: waits until no child is registered (see AddChild).
    void WaitForChildren();
    // Sets the stop flag of every registered child that runs; answers how many still do not.
    int32_t StopRunningChildren();

public:
private:
    std::unique_ptr<CInterrupter> m_pInterrupters[4];
    std::unique_ptr<CZuIDispatchImplMultiplex> m_pNamespace = std::make_unique<CZuIDispatchImplMultiplex>(28);
    // Registered child engines, under m_childLock.
    std::vector<CZuEngine*> m_children;
    mutable std::mutex m_childLock;
    std::atomic<int32_t> m_bRunning{0};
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
    // Written by a parent engine's thread as well (a stop passed on to a child).
    std::atomic<int32_t> m_bStopRequested{0};
    int32_t m_bRunError = 0;
    CArrayEx<CString> m_includeNames;
    CZuTimerQueue m_timerQueue;
    std::vector<std::pair<int64_t, int64_t>> m_globalTimers;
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
    std::unique_ptr<CZuDV> m_pScratch[3];
    // Run side.
    CZuScriptPos m_pos;
    CZuRunTransceivers* m_pRunTransceivers = nullptr;
    int32_t m_bOwnTransceivers = 0;
    DWORD m_dwStopOptions = 0;
    int32_t m_bStopExceptionRaised = 0;
    int32_t m_bAskParentToStop = 0;
    int32_t m_bFurtherStopOption = 0;
    int32_t m_bTransceiverFailure = 0;
    int32_t m_bSteppingInstance = 0;
    int32_t m_nNextChildBase = 0;
    int64_t m_nRunElapsed = 0;
    DWORD m_nElapsedTick = 0;
    CArrayEx<CZuTextInclude> m_textIncludes;
    VARIANT m_runResult{};
    int32_t m_bHasRunResult = 0;
    int64_t m_further[2] = {0, 0};
    void* m_pFurther3 = nullptr;
    // "Wrap lines", "Trim long lines", "Timestamps", "Delimit lines" of the Settings tree.
    CZuDV* m_pLoggingNodes[4] = {};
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

// The process-wide "Progr" output lock of the engine's emitters, waited for in 50 ms slices that
// ask the engine (poll code 2) whether to give up. Every top-level run switches the lock off, so
// that entering succeeds at once then. Got() is false when the wait was given up.
class CZuEngine::COutputLock
{
public:
    COutputLock(CZuEngine* engine, BOOL required);
    ~COutputLock();
    COutputLock(const COutputLock&) = delete;
    COutputLock& operator=(const COutputLock&) = delete;
    BOOL Got() const { return m_bGot; }

private:
    BOOL m_bGot = FALSE;
};

// The output line counter: answers the previous value and stores the new one.
int32_t SetEventCounter(int32_t value);
// Both process-wide counters (output lines and events) back to 0.
void ZuResetEventCounters();
// Builds an error event (kind 15) with the "Error" prefix and hands it to the callback.
void ZuReportError(CZuEngine::CEventCallback callback, void* data, const CZuFormatted& text, const CZuScriptPos* pos,
                   int32_t code, int32_t extra, CString sourceFile, int32_t third, int32_t fourth,
                   int32_t instanceNumber);
