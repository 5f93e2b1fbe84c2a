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
    if (version > current) throw CZuArchiveException(CZuArchiveException::newerVersion);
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

void ZuSerializeGnrlzdPDUType(CArchive& ar, CZuGnrlzdPDUType& type, bool allowEmpty)
{
    if (ar.IsStoring()) {
        ar << BYTE{1};
        const CZuPCO* pco = type.GetPCO();
        ar << (pco ? CString(pco->GetIdText()) : CString());
        const CZuPCO::CRegisteredType* reg = type.GetRegisteredType();
        ar << (reg ? CString(reg->GetIdText()) : CString());
        return;
    }
    ZuSerializeVersion(ar, 1);
    CString pcoId, typeId;
    ar >> pcoId;
    const CZuPCO* pco = nullptr;
    if (!(pcoId.IsEmpty() && allowEmpty)) {
        CZuDataTypeRegistry* reg = ZuGetCurrentRegistry();
        pco = reg ? reg->FindPCO(pcoId) : nullptr;
        if (!pco) throw CZuArchiveException(258, CString(), pcoId);
    }
    ar >> typeId;
    if (typeId.IsEmpty()) {
        type = pco ? CZuGnrlzdPDUType(pco) : CZuGnrlzdPDUType();
        return;
    }
    const CZuPCO::CRegisteredType* found = pco ? pco->FindRegisteredType(typeId) : nullptr;
    if (!found) throw CZuArchiveException(CZuArchiveException::obsoleteFormat, CString(), pcoId, typeId);
    type = CZuGnrlzdPDUType(found);
}
