#include "app/core/KernelEngine.h"

#include "app/core/ProtocolSetUp.h"
#include "flowchart/compile/CompileDriver.h"
#include "flowchart/compile/Includes.h"
#include "protocols/ip/IPFamily.h"

CZuKernelRunEngine::CZuKernelRunEngine()
{
    m_kernel.SetProvider(&ZuProtocolSetUp());
}

void CZuKernelRunEngine::ResetEventCounter()
{
    SetEventCounter(0);
}

namespace {
ZuIncludeContext MakeContext(const CArrayEx<CString>& dirs, CZuEngine::CEventCallback event,
                             CZuEngine::CPollCallback poll, void* data)
{
    ZuIncludeContext ctx;
    ctx.includeDirs.Copy(dirs);
    ctx.log = event;
    ctx.logData = data;
    ctx.poll = poll;
    ctx.pollData = data;
    return ctx;
}
} // namespace

int32_t CZuKernelRunEngine::ResolveIncludes(CZuSDL& model, const CString& path, const CArrayEx<CString>& dirs,
                                            CZuEngine::CEventCallback event, CZuEngine::CPollCallback poll, void* data)
{
    return ZuPreprocessIncludes(model, path, MakeContext(dirs, event, poll, data));
}

int32_t CZuKernelRunEngine::Compile(CZuSDL& model, const CString& path, const CArrayEx<CString>& includeDirs,
                                    CZuEngine::CEventCallback event, CZuEngine::CPollCallback poll, void* data,
                                    int32_t& changed)
{
    changed = 0;
    return CompileFlowchart(model, MakeContext(includeDirs, event, poll, data), path, true, &changed);
}

void* CZuKernelRunEngine::GetCurrentInstance(int32_t& createdOrEnded)
{
    // The kernel marks no creation or end at the block: the Watch pane refreshes the instance.
    createdOrEnded = 0;
    return m_kernel.GetCurrentInstance();
}
