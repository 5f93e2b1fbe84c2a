#include "ui/step_editors/model/VarsClipboard.h"

#include "operations/records/VariableRecords.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "stack/persist/ValueRecords.h"

#include <exception>

std::vector<BYTE> ZuStoreVarsPayload(const CZuEngineRecords::CUDVars& vars)
{
    CZuSerializeFlagsScope byValue(ZuGetSerializeFlags() & ~ZU_SER_BY_HANDLE);
    CZuEngineRecords::CUDVars copy(vars);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ZuSerializeUDVars(ar, copy);
        ar.Close();
    }
    return file.Detach();
}

bool ZuLoadVarsPayload(const BYTE* data, size_t size, CZuEngineRecords::CUDVars& vars)
{
    vars.RemoveAll();
    if (!data || size == 0 || size > ZU_VARS_PAYLOAD_MAX) return false;
    CZuSerializeFlagsScope byValue(ZuGetSerializeFlags() & ~ZU_SER_BY_HANDLE);
    try {
        CMemFile file(data, size);
        CArchive ar(&file, CArchive::load);
        ZuSerializeUDVars(ar, vars);
        if (ar.GetRemaining() != 0) {
            vars.RemoveAll();
            return false;
        }
        for (int32_t i = 0; i < vars.GetCount(); ++i)
            if (vars.GetAt(i).GetName().IsEmpty()) {
                vars.RemoveAll();
                return false;
            }
        return true;
    } catch (const CException&) {
    } catch (const std::exception&) {
    }
    vars.RemoveAll();
    return false;
}
