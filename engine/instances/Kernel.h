// CZuKernel: the engine that runs compiled flowcharts as process instances. It owns the
// instance table (creation, numbering, deletion), the scheduler with its plain and bulk modes
// (key-set hash tables, the timer-state list, the timer queue and the key-less list), the
// instance step through the compiled cells, the state-machine start, the statement executor, the
// Send block with its caches, the run-time send and receive, and the analysis of received PDUs
// with its per-branch re-analysis.
#pragma once

#include "engine/core/Engine.h"
#include "engine/step/StepSeams.h"

#include <memory>
#include <vector>

// One process instance. The fields of the engine's process record keep their roles: m_nState is
// the current cell, m_nStartState the current state, m_nIndex the resume index, m_nNext and
// m_nNext2 the pending jump (cell, marker), m_pairs the timers {timer index, due time},
// m_values64 the trigger slots' next firing times and m_onProcess1 their remaining repeat
// counts, m_nKeySlot the indexed cell, m_keys the key values, m_nDue the due time in the timer
// queue.
class CZuInstance : public CZuEngine::CSDLProcessState
{
public:
    static constexpr DWORD flagTriggersArmed = 0x1;
    static constexpr DWORD flagMayCreateDefault = 0x2;
    static constexpr DWORD flagDecisionYes = 0x8;

    struct CFrame
    {
        uint16_t nReturnCell = 0xFFFF;
        int32_t nResume = -1;
    };

    bool IsNullInstance() const { return m_nNumber % 1000000 == 0; }
    uint16_t GetCell() const { return m_nState; }
    void SetCell(uint16_t cell) { m_nState = cell; }
    bool HasPendingJump() const { return m_nNext != -1 && m_nNext != 0xFFFF; }
    void ClearPendingJump()
    {
        m_nNext = 0xFFFF;
        m_nNext2 = -1;
    }

    uint16_t m_nStateCell = 0xFFFF;
    std::vector<CFrame> m_callStack;
    std::vector<CString> m_nameStack;
    std::unique_ptr<CZuEngine::CUDVarVals> m_pVars;

    // Links of the bulk-mode tables and of the instance list.
    CZuInstance* m_pPrev = nullptr;
    CZuInstance* m_pNext = nullptr;
    CZuInstance* m_pTimerPrev = nullptr;
    CZuInstance* m_pTimerNext = nullptr;
    bool m_bInTimerList = false;
    CZuInstance* m_pKeylessPrev = nullptr;
    CZuInstance* m_pKeylessNext = nullptr;
    bool m_bInKeylessList = false;
    CZuTimerQueue::CNode* m_pQueueNode = nullptr;
    bool m_bStopped = false;
};

// The send cache of one Send block for a run.
struct CZuSendCacheEntry
{
    std::unique_ptr<CZuObjectPDUTree> pTree;
    DWORD dwCopyOptions = 0;
    DWORD dwSenderOptions = 0;
    CArrayEx<CZuPDUNode*> reencode;
    // Found when the tree was built: the single PDU that qualifies for the re-encode list.
    CZuPDUNode* pQualifying = nullptr;
    // Assignment targets and containers (per assignment of the message).
    std::vector<CZuDV*> targets;
    std::vector<CZuDV*> containers;
};

class CZuKernel : public CZuEngine
{
public:
    CZuKernel();
    ~CZuKernel() override;

    // ---- Seams of the run entry and run loop ----
    int32_t StartStateMachines(CZuSDL* model, const CString& docPath, const CArrayEx<CString>& includeDirs,
                               int32_t baseInstance, CZuFormatted& errors) override;
    DWORD ScheduleInstances(int64_t& deadline) override;
    DWORD AnalysePDU(CZuDV* pdu, CZuPCO* pco, int64_t deadline, DWORD attrA, DWORD attrB, int32_t verbosity) override;
    CZuDV* ReceivePDU(const CArrayEx<CZuPCO::CTransceiver*>& receiveList, const CArrayEx<CZuPCO*>& bottomPCOs,
                      CZuFormatted& errors, CZuPCO** pco, DWORD* attrA, DWORD* attrB, BOOL* activity,
                      BOOL* owned) override;

    // ---- Instance table and scheduler ----
    // One scheduling pass (with a PDU: pdu and pco given).
    DWORD ScheduleInstances(CZuSDL* model, int64_t& deadline, CZuDV* pdu, CZuPCO* pco, DWORD attrA, DWORD attrB);
    CZuInstance* CreateInstance(CZuSDL* model, const CZuInstance* templ);
    void DeleteInstance(CZuSDL* model, CZuInstance* instance);
    void IndexInstance(CZuSDL* model, CZuInstance* instance);
    // The instance list in creation order.
    CZuInstance* GetFirstInstance() const { return m_pFirst; }
    int64_t GetInstanceCount() const { return m_nInstances; }
    CZuInstance* GetNullInstance() const { return m_pNull; }
    int32_t NextNumber();
    void SetNumbering(int32_t base)
    {
        m_nBase = base;
        m_nNext = base;
    }
    // Bulk mode: hash size (0 = off), entry count, the bucket of a key set.
    uint32_t GetHashSize() const { return m_nHashSize; }
    uint32_t GetEntryCount() const { return m_nEntries; }
    const std::vector<CZuInstance*>& GetBucket(int32_t keySet, uint32_t bucket) const
    {
        return m_keySets[keySet][bucket];
    }
    CZuInstance* GetFirstTimerInstance() const { return m_pTimerFirst; }
    CZuInstance* GetFirstKeylessInstance() const { return m_pKeylessFirst; }
    CZuTimerQueue& GetInstanceQueue() { return m_queue; }
    // Bulk mode: every instance of the timer queue back to the end of the timer-state list, in
    // queue order, and the queue emptied (a global timer was started). Nothing without bulk mode.
    void RequeueTimers(CZuSDL* model);

    // ---- Instance step ----
    DWORD StepInstance(CZuSDL* model, int64_t& now, int64_t& deadline, CZuDV* pdu, CZuPCO* pco, DWORD attrA,
                       DWORD attrB, CZuInstance* instance);
    bool IsSoftStopRunning() const { return false; }
    // A step event (verbosity 1, 2, 5 and above 8 only).
    void LogText(DWORD kind, const CZuScriptPos* pos, const CString& text);
    // The position of a compiled cell for an instance.
    CZuScriptPos CellPosition(CZuSDL* model, uint16_t cell, const CZuInstance* instance) const;

    // ---- Statement executor ----
    int32_t ExecuteStatement(CZuSDL* model, const CUDVarOp& op, CZuInstance* instance, int64_t clock, int32_t verbosity,
                             int32_t* outJumped);

    // ---- State-machine start ----
    // Frees the run's instances, tables, variable lists, counters and send caches.
    void ResetRun() override;
    int32_t EvalBoundedInt(CZuSDL* model, CZuInstance* instance, uint16_t cell, const CFormula& formula,
                           const char* quantity, int32_t minimum, int32_t maximum, int32_t scale);
    // The conversion of EvalBoundedInt: clamps to 32 bits, values within 1e-9 below an integer
    // give that integer.
    static int32_t BoundedIntOf(double x);
    // The running model (set while the run loop runs) and its compiled part.
    CZuSDL* GetRunningModel() const { return m_pModel; }
    CZuSDLCompiledDefs* Defs(CZuSDL* model) const;
    // The per-instance and the global variable definitions of the run.
    CUDVars& GetInstanceVarDefs() { return m_instanceVarDefs; }
    CUDVars& GetGlobalVarDefs() { return m_globalVarDefs; }
    const CArrayEx<CString>& GetSourceFiles() const { return m_sourceFiles; }
    // Makes the run's tables for a model without running it (tests and the benchmarks use it):
    // numbering, send caches, variables and the null instance.
    CZuInstance* PrepareRun(CZuSDL* model, int32_t baseInstance);

    // ---- Send ----
    DWORD StepSend(CZuSDL* model, CZuInstance* instance, uint16_t cell, int64_t now, int64_t& deadline, bool& taken);
    int32_t SendPDU(CZuPDUNode* root, CZuPCO::CTransceiver* transceiver, const CZuScriptPos* pos, CString displayName,
                    CZuFormatted* callerDetail, DWORD txFlags, int32_t encoderOptions,
                    const CArrayEx<CZuPDUNode*>* encodeOnly);
    int32_t SendPDUTree(const CZuObjectPDUTree& tree);
    int32_t ApplyAssignments(CZuSDL* model, CUDVarAsses& list, int32_t mode, CZuInstance* instance, CZuPDUNode* tree,
                             const CZuDV* selector, const CArrayEx<CZuPCO*>* pcoFilter, CString& failure,
                             CZuFormatted* details, bool useSkipContext, bool onlySelected);
    std::vector<CZuSendCacheEntry>& GetSendCaches() { return m_sendCaches; }

    // ---- Receive ----
    CZuObjectPDUTree* DecodeForSet(CZuDV* pdu, CZuPCO* pco, DWORD attrA, const CZuSDLMsgDecodeParmsAndFilters& set,
                                   int32_t verbosity, bool& ownsTree, CZuTree<CZuPCO*>*& records,
                                   int32_t& decodingError, bool& skipKey, CZuFormatted*& text,
                                   CZuTree<CZuFormatted>*& details);
    static void FormatPDUTree(CZuFormatted& parent, CZuPDUNode* node, const CZuTree<CZuPCO*>* record);
    DWORD StepReceive(CZuSDL* model, CZuInstance*& instance, uint16_t cell, CZuDV* pdu, CZuPCO* pco, DWORD attrA,
                      bool& taken, bool& started, bool& endStep);
    // Waits up to timeoutMs (0: one poll, negative: no limit) for a PDU of one of the types and
    // matches it; 1 when it was received. outValues (owned by the caller) gets copies of the
    // matched PDU and of the first PDU of each of pcos (null where there is none).
    int32_t ReceiveWait(const CZuGnrlzdPDUTypes& types, int32_t timeoutMs, CArrayEx<CZuDV*>* outValues,
                        const CArrayEx<CZuPCO*>& pcos, int32_t* outOutcome);
    // Per-Receive-block counters of the run.
    std::vector<int32_t>& GetReceiveCounters() { return m_receiveCounters; }

private:
    void Append(CZuInstance* instance);
    void Unlink(CZuInstance* instance);
    void TimerListAdd(CZuInstance* instance);
    void TimerListRemove(CZuInstance* instance);
    void KeylessAdd(CZuInstance* instance);
    void KeylessRemove(CZuInstance* instance);
    void QueueRemove(CZuInstance* instance);
    void BucketRemove(int32_t keySet, uint32_t key, CZuInstance* instance);
    uint32_t KeyOf(CZuSDL* model, int32_t keySet, CZuInstance* instance);
    void StartBulkMode(CZuSDL* model);
    void GrowBulkMode(CZuSDL* model, uint32_t size);
    void FileAll(CZuSDL* model);
    DWORD StepFrom(CZuSDL* model, int64_t& now, int64_t& deadline, CZuDV* pdu, CZuPCO* pco, DWORD attrA,
                   CZuInstance*& instance, bool& wait);
    DWORD TryBlock(CZuSDL* model, CZuInstance*& instance, uint16_t succ, int64_t& now, int64_t& deadline, CZuDV* pdu,
                   CZuPCO* pco, DWORD attrA, bool fromNextstate, bool& taken, bool& wait, bool& started,
                   bool& endNoPoll, CString& startedText);
    bool DistinctBranchesAppeared() const { return m_bNoBranchesAtStart && !m_instancePathsRef().IsEmpty(); }
    CArrayEx<CArrayEx<int>>& m_instancePathsRef() const { return const_cast<CZuKernel*>(this)->GetInstancePaths(); }
    void ReleaseCachedDecoding();

    CZuSDL* m_pModel = nullptr;
    CZuInstance* m_pFirst = nullptr;
    CZuInstance* m_pLast = nullptr;
    int64_t m_nInstances = 0;
    CZuInstance* m_pNull = nullptr;
    int32_t m_nBase = 0;
    int32_t m_nNext = 0;
    uint32_t m_nHashSize = 0;
    uint32_t m_nEntries = 0;
    std::vector<std::vector<std::vector<CZuInstance*>>> m_keySets;
    CZuInstance* m_pTimerFirst = nullptr;
    CZuInstance* m_pTimerLast = nullptr;
    CZuInstance* m_pKeylessFirst = nullptr;
    CZuInstance* m_pKeylessLast = nullptr;
    CZuTimerQueue m_queue;
    std::vector<CZuSendCacheEntry> m_sendCaches;
    std::vector<int32_t> m_receiveCounters;
    CUDVars m_instanceVarDefs;
    CUDVars m_globalVarDefs;
    CArrayEx<CString> m_sourceFiles;
    bool m_bNoBranchesAtStart = true;
    // Whether the step of the current instance added a line under its "Instance [...]" line.
    bool m_bReceiveLine = false;
    // The index of that line in the analysis text (-1: none).
    int32_t m_nInstanceLine = -1;
    CZuPCO* m_pDeliveringPCO = nullptr;
    // The instance deleted last (compared, never used): tells a caller that a step ended it.
    const CZuInstance* m_pLastDeleted = nullptr;
    // The first reception failure of the PDU under analysis is recorded (with its tree).
    bool m_bFailureRecorded = false;
    std::unique_ptr<CZuObjectPDUTree> m_pFailureTree;
};
