#include "ui/step_editors/StepEditorServices.h"

namespace {
ZuStepEditorServices g_services;
} // namespace

ZuStepEditorServices ZuSetStepEditorServices(const ZuStepEditorServices& services)
{
    const ZuStepEditorServices old = g_services;
    g_services = services;
    return old;
}

const ZuStepEditorServices& ZuGetStepEditorServices()
{
    return g_services;
}

const CZuEngineRecords::CUDVars& ZuFormulaCheckVariables()
{
    static const CZuEngineRecords::CUDVars none;
    if (g_services.flowchartAllVars)
        if (const CZuEngineRecords::CUDVars* all = g_services.flowchartAllVars()) return *all;
    if (g_services.flowchartVars)
        if (const CZuEngineRecords::CUDVars* own = g_services.flowchartVars()) return *own;
    return none;
}
