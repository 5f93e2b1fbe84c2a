#include "engine/step/StepSeams.h"

#include "datatypes/model/DV.h"

namespace {

[[noreturn]] void Missing(const char* name)
{
    CString text;
    text.Format("%s is not available", name);
    throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, text);
}

ZuStepSeams MakeDefaults()
{
    ZuStepSeams s;
    s.ApplyVarAss = [](CZuKernel&, CZuSDL*, CZuEngine::CUDVarAss&, int32_t, ZuStepSeams::CInstance*, CZuDV*,
                       CString& failure, CZuFormatted*) -> int32_t {
        failure = "ApplyVarAss is not available";
        return 0;
    };
    s.ComputeInstanceKey = [](CZuKernel&, CZuSDL*, const CZuSDLMsgDecodeParmsAndFilters&, CZuPDUNode*,
                              ZuStepSeams::CInstance*, uint32_t&) -> int32_t { return 0; };
    s.ExecuteOperations = [](CZuKernel&, CZuSDL*, const CZuEngine::CUDVarOp&, ZuStepSeams::CInstance*, int64_t,
                             CZuFormatted*, int32_t*) -> int32_t { Missing("ExecuteOperations"); };
    s.OperationText = [](const CZuEngine::CUDVarOp& op) { return op.m_strX; };
    auto block = [](const char* name) {
        return [name](CZuKernel&, CZuSDL*, ZuStepSeams::CInstance*&, uint16_t, int64_t&, int64_t&, DWORD&,
                      CString&) -> int32_t { Missing(name); };
    };
    s.StartTimerBlock = block("Start Timer");
    s.StopTimerBlock = block("Stop Timer");
    s.TimeoutBlock = block("Timeout");
    s.TriggerBlock = block("Trigger");
    s.OperationsBlock = block("Operations");
    s.CompiledDefs = [](CZuSDL*) -> CZuSDLCompiledDefs* { return nullptr; };
    s.DecisionOps = [](CZuSDL*, int32_t) -> const CZuEngine::CUDVarOps* { return nullptr; };
    s.MessageFlags = [](CZuSDL*, int32_t) -> DWORD { return 0; };
    s.UncachedContainers = [](CZuSDL*, int32_t, CArrayEx<CArrayEx<int>>&, CArrayEx<CArrayEx<CString>>&) {};
    return s;
}

ZuStepSeams& Seams()
{
    static ZuStepSeams seams = MakeDefaults();
    return seams;
}

} // namespace

ZuStepSeams& ZuGetStepSeams()
{
    return Seams();
}

void ZuResetStepSeams()
{
    Seams() = MakeDefaults();
}
