#include "operations/records/AssignmentRecords.h"

#include "engine/records/CompiledRecords.h"
#include "foundation/text/StringHelpers.h"
#include "operations/records/RecordArchive.h"

namespace {

constexpr BYTE kAssVersion = 6;

bool IsWildcard(const CString& m)
{
    return m == ".*" || m == ".+";
}

// The placeholder of the field in formula texts was "field" before version 4.
void UpgradeFieldPlaceholder(CZuUDVarAss& ass)
{
    ZuReplace(ass.m_strFormula, "field", "Packet_field", TRUE, TRUE);
}

// DIAMETER extension fields moved "AVP Data" in front of "Data" in version 6.
void UpgradeDiameterPath(CZuUDVarAss& ass)
{
    const CZuPCO* pco = ass.m_pduType.GetPCO();
    if (!pco || CString(pco->GetIdText()).Find("DIAMETER") < 0) return;
    CZuValPath& p = ass.m_path;
    const int64_t n = p.GetSize();
    if (n < 4 || p[n - 4].Find("extensions") < 0 || p[n - 2] != "Data" || p[n - 1] != "AVP Data") return;
    CZuValPath swapped;
    for (int64_t i = 0; i < n - 2; ++i)
        swapped.Add(p[i]);
    swapped.Add(CString("AVP Data"));
    swapped.Add(CString("Data"));
    p = swapped;
}

} // namespace

void ZuAssSetDisabled(CZuUDVarAss& ass, int disabled)
{
    if (disabled)
        ass.m_dwFlags |= 1;
    else
        ass.m_dwFlags &= ~DWORD{1};
}

void ZuAssSetVarName(CZuUDVarAss& ass, const char* name)
{
    ass.m_strVarName = name;
}

void ZuAssSetFormula(CZuUDVarAss& ass, const char* formula)
{
    ass.m_strFormula = formula;
}

void ZuAssSetPath(CZuUDVarAss& ass, const CZuValPath& path)
{
    ass.m_path = path;
}

void ZuAssSetPDUType(CZuUDVarAss& ass, const CZuGnrlzdPDUType& type, int32_t occurrence)
{
    ass.m_pduType = type;
    ass.m_nSameTypeIdx = occurrence;
}

bool ZuAssHasWildcard(const CZuUDVarAss& ass)
{
    for (const CString& m : ass.m_path)
        if (IsWildcard(m)) return true;
    return false;
}

void ZuSwitchPathWildcards(CArrayEx<CString>& members, int toWildcards)
{
    auto isIndex = [](const CString& m) { return ZuIsDigits(m); };
    int64_t first = -1;
    for (int64_t i = 0; i < members.GetSize() && first < 0; ++i)
        if (IsWildcard(members[i]) || isIndex(members[i])) first = i;
    if (first < 0) return;
    const bool firstIsIndex = isIndex(members[first]);
    if (toWildcards && !firstIsIndex) return;
    if (!toWildcards && firstIsIndex) return;
    for (CString& m : members)
        if (IsWildcard(m) || isIndex(m)) m = toWildcards ? ".*" : "0";
}

void ZuAssSetAnyElement(CZuUDVarAss& ass, int anyElement)
{
    CArrayEx<CString> members(static_cast<const CArrayEx<CString>&>(ass.m_path));
    ZuSwitchPathWildcards(members, anyElement);
    CZuValPath path;
    for (const CString& m : members)
        path.Add(m);
    ass.m_path = path;
}

void ZuSerializeUDVarAss(CArchive& ar, CZuUDVarAss& ass)
{
    const BYTE version = ZuSerializeVersion(ar, kAssVersion);
    if (ar.IsStoring()) {
        ar << ass.m_strVarName;
        ZuSerializeGnrlzdPDUType(ar, ass.m_pduType, TRUE);
        ZuSerializePathMembers(ar, ass.m_path);
        ar << ass.m_strFormula;
        ar << static_cast<uint32_t>(ass.m_dwFlags);
        ar << ass.m_nSameTypeIdx;
        return;
    }
    ar >> ass.m_strVarName;
    ZuSerializeGnrlzdPDUType(ar, ass.m_pduType, TRUE);
    ZuSerializePathMembers(ar, ass.m_path);
    ass.m_strFormula.Empty();
    if (version >= 2) ar >> ass.m_strFormula;
    uint32_t flags = 0;
    if (version >= 3) ar >> flags;
    ass.m_dwFlags = flags;
    ass.m_nSameTypeIdx = -1;
    if (version >= 5) ar >> ass.m_nSameTypeIdx;
    if (version <= 3) UpgradeFieldPlaceholder(ass);
    if (version <= 5) UpgradeDiameterPath(ass);
}

void ZuSerializeUDVarAsses(CArchive& ar, CZuEngineRecords::CUDVarAsses& list)
{
    ZuSerializeCounted(ar, list, [](CArchive& a, CZuUDVarAss& ass) { ZuSerializeUDVarAss(a, ass); });
}
