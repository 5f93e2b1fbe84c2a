#include "flowchart/compiled/FlowchartKernelSeams.h"

#include "engine/receive/StackDecoder.h"
#include "flowchart/model/SDL.h"
#include "operations/exec/KernelSeams.h"
#include "operations/records/OperationsInstall.h"

void ZuInstallFlowchartKernelSeams()
{
    ZuInstallOperations();
    ZuInstallKernelSeams();
    // Received data is decoded through the provider's stack unless a decoder of its own stands.
    if (!CZuEngine::GetReceiveDecoder()) CZuEngine::SetReceiveDecoder(&ZuDecodeReceivedThroughStack);
    ZuStepSeams& seams = ZuGetStepSeams();
    seams.CompiledDefs = [](CZuSDL* model) -> CZuSDLCompiledDefs* { return model ? &model->m_Compiled : nullptr; };
    seams.DecisionOps = [](CZuSDL* model, int32_t decision) -> const CZuEngine::CUDVarOps* {
        if (!model || decision < 0 || decision >= model->m_Compiled.decisions.GetSize()) return nullptr;
        return &model->m_Compiled.decisions[decision].ops;
    };
    seams.MessageFlags = [](CZuSDL* model, int32_t message) -> DWORD {
        if (!model || message < 0 || message >= model->m_Compiled.messageFlags.GetSize()) return 0;
        return model->m_Compiled.messageFlags[message];
    };
    seams.UncachedContainers = [](CZuSDL* model, int32_t message, CArrayEx<CArrayEx<int>>& indexPaths,
                                  CArrayEx<CArrayEx<CString>>& fieldPaths) {
        indexPaths.RemoveAll();
        fieldPaths.RemoveAll();
        if (!model || message < 0 || message >= model->m_Compiled.messageContainers.GetSize()) return;
        for (const CZuSDLForcedlyUncachedContainer& c : model->m_Compiled.messageContainers[message]) {
            indexPaths.Add(c.ints);
            fieldPaths.Add(c.path);
        }
    };
    // An Operations cell runs the compiled operation list its item index names.
    seams.OperationsBlock = [](CZuKernel& k, CZuSDL* model, ZuStepSeams::CInstance*& instance, uint16_t cell,
                               int64_t& now, int64_t& deadline, DWORD& result, CString& startedText) {
        return ZuRunKernelBlock(k, model, instance, cell, now, deadline, result, startedText,
                                [&](CZuSDLCompiledDefs& defs, ZuBlockStep& step) {
                                    const uint16_t item = defs.cells[cell].nValue;
                                    if (item >= model->m_Compiled.operations.GetSize())
                                        throw CZuExceptionDV(nullptr, ZuErr::genericEncoding,
                                                             CString("Operations block without its operations"));
                                    ZuOperationsBlock(k, defs, *instance, cell, model->m_Compiled.operations[item],
                                                      instance->m_nIndex, step);
                                });
    };
}
