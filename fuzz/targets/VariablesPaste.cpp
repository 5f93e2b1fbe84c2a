// A "CZuEngineCUDVars" clipboard payload pasted into the Variables dialog: whatever the bytes, the
// paste must add only whole variables with fresh names, and a payload that reads back must store
// to bytes that read back the same.
#include "datatypes/model/DTDKinds.h"
#include "ui/step_editors/model/VarsClipboard.h"
#include "ui/step_editors/model/VarsListModel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CZuEngineRecords::CUDVars own;
    CZuEngineRecords::CUDVar v;
    v.m_ident = CZuIdentified("var");
    v.m_pDTD = CZuDTDInteger::Default();
    own.Add(v);
    CZuMSChanges changes;
    CZuVarsListModel model(own, nullptr, &own, changes, false);
    const std::vector<int32_t> rows = model.Paste(data, size);
    if (rows.size() + 1 != static_cast<size_t>(model.Own().GetCount())) std::abort();

    CZuEngineRecords::CUDVars read;
    if (ZuLoadVarsPayload(data, size, read)) {
        const std::vector<BYTE> again = ZuStoreVarsPayload(read);
        CZuEngineRecords::CUDVars second;
        if (!ZuLoadVarsPayload(again.data(), again.size(), second)) std::abort();
        if (ZuStoreVarsPayload(second) != again) std::abort();
    }
    return 0;
}
