// The run driver's engine: the run-time kernel of the flowchart engine over the process's
// protocol set, and the flowchart compiler.
#pragma once

#include "app/core/RunServices.h"
#include "engine/instances/Kernel.h"

class CZuKernelRunEngine : public IZuRunEngine
{
public:
    // The provider set of the process (built on first use).
    CZuKernelRunEngine();

    int32_t GetLanguageKind() override { return m_kernel.GetLanguageKind(); }
    void ResetEventCounter() override;
    int32_t Compile(CZuSDL& model, const CString& path, const CArrayEx<CString>& includeDirs,
                    CZuEngine::CEventCallback event, CZuEngine::CPollCallback poll, void* data,
                    int32_t& changed) override;
    int32_t ResolveIncludes(CZuSDL& model, const CString& path, const CArrayEx<CString>& dirs,
                            CZuEngine::CEventCallback event, CZuEngine::CPollCallback poll, void* data) override;
    int32_t Execute(const CZuEngine::CExecuteArgs& args) override { return m_kernel.Execute(args); }
    bool IsRunFailed() override { return m_kernel.IsRunFailed(); }
    void* GetCurrentInstance(int32_t& createdOrEnded) override;
    CZuEngine* GetScriptEngine() override { return &m_kernel; }
    CZuKernel& GetKernel() { return m_kernel; }

private:
    CZuKernel m_kernel;
};
