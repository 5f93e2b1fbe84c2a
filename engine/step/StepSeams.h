// The calls of the instance step into the parts of the kernel that stand beside it: the run-time
// assignments and instance keys, the operation executor and the timer, trigger and operation
// blocks, and the compiled flowchart's lists that only the flowchart library knows. Each seam is
// named after the function it stands for; the subsystem that builds the function installs it.
// Until then a seam fails: it raises "<name> is not available" (62023).
#pragma once

#include "engine/core/Engine.h"

#include <functional>

class CZuKernel;

struct ZuStepSeams
{
    using CInstance = CZuEngine::CSDLProcessState;

    // One assignment or comparison of a Send (mode 0: variable into the PDU's field), Receive
    // (mode 1: field into the variable) or instance-key list (mode 2: compare); pdu is the PDU
    // value the assignment addresses. 1 on success; the failure's text goes to failure.
    std::function<int32_t(CZuKernel& engine, CZuSDL* model, CZuEngine::CUDVarAss& ass, int32_t mode,
                          CInstance* instance, CZuDV* pdu, CString& failure, CZuFormatted* details)>
        ApplyVarAss;
    // The instance key for a decode parameter set, from a PDU tree (tree given) or from the
    // instance's variables (tree null). 1 with key set, 0 when no key can be made.
    std::function<int32_t(CZuKernel& engine, CZuSDL* model, const CZuSDLMsgDecodeParmsAndFilters& set, CZuPDUNode* tree,
                          CInstance* instance, uint32_t& key)>
        ComputeInstanceKey;
    // The operation executor: runs one operation for an instance; text (when given) receives the
    // operation's result; outJumped is set when the operation transferred control.
    std::function<int32_t(CZuKernel& engine, CZuSDL* model, const CZuEngine::CUDVarOp& op, CInstance* instance,
                          int64_t clock, CZuFormatted* text, int32_t* outJumped)>
        ExecuteOperations;
    // The one-line text of an operation (its "<Args>" place holder kept).
    std::function<CString(const CZuEngine::CUDVarOp& op)> OperationText;

    // A timer, trigger or operations block (cell kinds 4, 5, 18, 21, 38) tried for an instance at
    // a successor cell. Answers 1 when the block was taken (the instance moved onto the cell or
    // further), 0 when not; may lower the deadline, raise now, add result bits (4: waiting) and
    // fill startedText (". Instance [%d] started") when the block created an instance, in which
    // case *instance becomes that instance.
    using CBlockFn = std::function<int32_t(CZuKernel& engine, CZuSDL* model, CInstance*& instance, uint16_t cell,
                                           int64_t& now, int64_t& deadline, DWORD& result, CString& startedText)>;
    CBlockFn StartTimerBlock;
    CBlockFn StopTimerBlock;
    CBlockFn TimeoutBlock;
    CBlockFn TriggerBlock;
    CBlockFn OperationsBlock;

    // The compiled part of a flowchart model.
    std::function<CZuSDLCompiledDefs*(CZuSDL* model)> CompiledDefs;
    // The operation list of a compiled Decision (the condition first), null for a bad index.
    std::function<const CZuEngine::CUDVarOps*(CZuSDL* model, int32_t decision)> DecisionOps;
    // The flags word of a compiled message (bit 0x2: check the transceiver before sending).
    std::function<DWORD(CZuSDL* model, int32_t message)> MessageFlags;
    // The forcedly uncached containers of a compiled message: each an index path to a PDU and a
    // field path inside it.
    std::function<void(CZuSDL* model, int32_t message, CArrayEx<CArrayEx<int>>& indexPaths,
                       CArrayEx<CArrayEx<CString>>& fieldPaths)>
        UncachedContainers;
};

// The installed seams (defaults fail, or answer empty lists for the model's optional lists).
ZuStepSeams& ZuGetStepSeams();
// Puts every seam back to its default.
void ZuResetStepSeams();
