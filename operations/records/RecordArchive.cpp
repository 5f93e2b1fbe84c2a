#include "operations/records/RecordArchive.h"

#include "engine/records/CompiledRecords.h"
#include "foundation/errors/ArchiveException.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"

BYTE ZuSerializeVersion(CArchive& ar, BYTE current)
{
    if (ar.IsStoring()) {
        ar << current;
        return current;
    }
    BYTE version = 0;
    ar >> version;
    if (version > current) throw CZuArchiveException(CZuArchiveException::newerVersion, ar.m_strFileName);
    return version;
}

void ZuSerializePathMembers(CArchive& ar, CZuValPath& path)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<ULONGLONG>(path.GetSize()));
        for (const CString& s : path)
            ar << s;
        return;
    }
    CArrayEx<CString> names;
    ZuSerializeCounted(ar, names, [](CArchive& a, CString& s) { a >> s; });
    CZuValPath fresh;
    for (const CString& s : names)
        fresh.Add(s);
    path = fresh;
}
