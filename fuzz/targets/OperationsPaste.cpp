// A "CZuEngineCUDVarOps" clipboard payload pasted into the operations list: whatever the bytes,
// the paste appends only operations that pass their check against the target's variables, and
// a payload that reads back stores to bytes that read back the same.
#include "datatypes/model/DTDKinds.h"
#include "operations/records/OperationsInstall.h"
#include "ui/step_editors/model/TriggerRules.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = (ZuInstallOperations(), true);
    (void)installed;
    CZuEngineRecords::CUDVars vars;
    CZuEngineRecords::CUDVar v;
    v.m_ident = CZuIdentified("a");
    v.m_pDTD = CZuDTDInteger::Default();
    vars.Add(v);

    CZuEngineRecords::CUDVarOps read;
    if (!ZuLoadOpsPayload(data, size, read)) {
        if (read.GetSize() != 0) std::abort();
        return 0;
    }
    const std::vector<BYTE> again = ZuStoreOpsPayload(read);
    CZuEngineRecords::CUDVarOps second;
    if (!ZuLoadOpsPayload(again.data(), again.size(), second)) std::abort();
    if (ZuStoreOpsPayload(second) != again) std::abort();

    CZuEngineRecords::CUDVarOps target;
    const std::vector<int32_t> rows = ZuPasteOps(target, read, vars);
    if (rows.size() != static_cast<size_t>(target.GetSize())) std::abort();
    for (int32_t i = 0; i < target.GetSize(); ++i)
        if (!target[i].Check(vars, nullptr, 0)) std::abort();
    return 0;
}
