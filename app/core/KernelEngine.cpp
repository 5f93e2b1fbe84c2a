#include "app/core/KernelEngine.h"

#include "app/core/ProtocolSetUp.h"
#include "flowchart/compile/CompileDriver.h"
#include "protocols/ip/IPFamily.h"

CZuKernelRunEngine::CZuKernelRunEngine()
{
    m_kernel.SetProvider(&ZuProtocolSetUp());
}

void CZuKernelRunEngine::ResetEventCounter()
{
    SetEventCounter(0);
}

int32_t CZuKernelRunEngine::Compile(CZuSDL& model, const CString& path, const CArrayEx<CString>& includeDirs,
                                    CZuEngine::CEventCallback event, CZuEngine::CPollCallback poll, void* data,
                                    int32_t& changed)
{
    ZuIncludeContext ctx;
    ctx.includeDirs.Copy(includeDirs);
    ctx.log = event;
    ctx.logData = data;
    ctx.poll = poll;
    ctx.pollData = data;
    changed = 0;
    return CompileFlowchart(model, ctx, path, true, &changed);
}

void* CZuKernelRunEngine::GetCurrentInstance(int32_t& createdOrEnded)
{
    // The kernel marks no creation or end at the block: the Watch pane refreshes the instance.
    createdOrEnded = 0;
    return m_kernel.GetCurrentInstance();
}
