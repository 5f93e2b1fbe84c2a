#include "flowchart/file/ActionRecords.h"

#include "flowchart/compiled/CompiledArchive.h"
#include "flowchart/model/ModelArchive.h"
#include "operations/records/AssignmentRecords.h"
#include "operations/records/OperationArchive.h"
#include "operations/records/VariableRecords.h"
#include "stack/persist/ValueRecords.h"

namespace {

void Version(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << ZU_SDL_ACTION_VERSION;
        return;
    }
    BYTE v;
    ar >> v;
    if (v > ZU_SDL_ACTION_VERSION) ZuThrowNewerVersion(ar);
}

void SerializeStrings(CArchive& ar, CArrayEx<CString>& strings)
{
    ZuSerializeCountedBounded(ar, strings, 1, [](CArchive& a, CString& s) {
        if (a.IsStoring())
            a << s;
        else
            a >> s;
    });
}

void SerializeBase(CArchive& ar, CZuMSAction& action)
{
    if (ar.IsStoring()) {
        ar << action.m_streak.m_nValue;
        SerializeStrings(ar, action.m_streak.m_strings);
        for (DWORD w : action.m_dwSettings)
            ar << w;
    } else {
        ar >> action.m_streak.m_nValue;
        SerializeStrings(ar, action.m_streak.m_strings);
        for (DWORD& w : action.m_dwSettings)
            ar >> w;
    }
    ZuSerializeCountedBounded(ar, action.m_ints, 4, [](CArchive& a, int& v) {
        if (a.IsStoring()) {
            a << static_cast<int32_t>(v);
        } else {
            int32_t x;
            a >> x;
            v = x;
        }
    });
    ZuSerializeUDVars(ar, action.m_vars);
}

void SerializeText(CArchive& ar, CString& s)
{
    if (ar.IsStoring())
        ar << s;
    else
        ar >> s;
}

} // namespace

void ZuSerializeMSActionProcess(CArchive& ar, CZuMSActionProcess& action)
{
    Version(ar);
    SerializeBase(ar, action);
    ZuSerializeUDVarOpsVersioned(ar, action.m_ops);
    SerializeText(ar, action.m_strDelay);
    SerializeText(ar, action.m_strPeriod);
    SerializeText(ar, action.m_strRepeat);
}

void ZuSerializeMSActionReceive(CArchive& ar, CZuMSActionReceive& action)
{
    Version(ar);
    SerializeBase(ar, action);
    ZuSerializeCountedBounded(ar, action.m_types, 1,
                              [](CArchive& a, CZuGnrlzdPDUType& t) { ZuSerializeGnrlzdPDUType(a, t); });
    if (ar.IsStoring())
        ar << action.m_nValue;
    else
        ar >> action.m_nValue;
    SerializeText(ar, action.m_strText);
    ZuSerializeCountedBounded(ar, action.m_pcos, 1, [](CArchive& a, CZuPCO*& pco) {
        if (a.IsStoring())
            ZuWritePCOAsType(a, pco);
        else
            pco = ZuReadPCOAsType(a);
    });
    SerializeStrings(ar, action.m_strings);
    ZuSerializeUDVarAsses(ar, action.m_asses1);
    ZuSerializeUDVarAsses(ar, action.m_asses2);
    ZuSerializePDUTree(action.m_tree, ar, FALSE, 0);
}

void ZuSerializeMSActionSend(CArchive& ar, CZuMSActionSend& action)
{
    Version(ar);
    SerializeBase(ar, action);
    if (!ar.IsStoring()) action.m_valueTexts.clear();
    ZuSerializePDUTree(action.m_tree, ar, FALSE, 0);
    ZuSerializeUDVarAsses(ar, action.m_asses);
}
