#include "engine/exec/Executor.h"

#include "foundation/errors/ExceptionEx.h"

namespace {
ZuOperationExecutorFn g_executor = nullptr;
}

void ZuSetOperationExecutor(ZuOperationExecutorFn fn)
{
    g_executor = fn;
}

int32_t ZuRunOperation(CZuEngine* engine, const CZuSDLCompiledDefs* defs, CZuEngine::CUDVarOp& op,
                       CZuEngine::CSDLProcessState* instance, int64_t& now, CZuFormatted* logText, int32_t* jumped)
{
    if (!g_executor) throw CZuExceptionDV(nullptr, ZuErr::genericEncoding, CString("operations are not available"));
    return g_executor(engine, defs, op, instance, now, logText, jumped);
}
