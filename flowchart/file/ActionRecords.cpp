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
    // Five settings words: the state, the two aux values and two reserved words (written 0).
    if (ar.IsStoring()) {
        ar << action.m_Value;
        SerializeStrings(ar, action.m_Texts);
        ar << action.m_State << action.m_Aux1 << action.m_Aux2 << int32_t{0} << int32_t{0};
    } else {
        ar >> action.m_Value;
        SerializeStrings(ar, action.m_Texts);
        int32_t reserved;
        ar >> action.m_State >> action.m_Aux1 >> action.m_Aux2 >> reserved >> reserved;
        action.m_Number = -1;
    }
    ZuSerializeCountedBounded(ar, action.m_IntList, 4, [](CArchive& a, int& v) {
        if (a.IsStoring()) {
            a << static_cast<int32_t>(v);
        } else {
            int32_t x;
            a >> x;
            v = x;
        }
    });
    ZuSerializeUDVars(ar, action.m_Vars);
}

void SerializeText(CArchive& ar, CString& s)
{
    if (ar.IsStoring())
        ar << s;
    else
        ar >> s;
}

} // namespace

void ZuSerializeMSActionProcessBody(CArchive& ar, CZuMSActionProcess& action)
{
    SerializeBase(ar, action);
    ZuSerializeUDVarOpsVersioned(ar, action.m_Ops);
    SerializeText(ar, action.m_Delay);
    SerializeText(ar, action.m_Period);
    SerializeText(ar, action.m_Count);
}

void ZuSerializeMSActionReceiveBody(CArchive& ar, CZuMSActionReceive& action)
{
    SerializeBase(ar, action);
    ZuSerializeCountedBounded(ar, action.m_ExpectedTypes, 1,
                              [](CArchive& a, CZuGnrlzdPDUType& t) { ZuSerializeGnrlzdPDUType(a, t); });
    if (ar.IsStoring())
        ar << action.m_Timeout;
    else
        ar >> action.m_Timeout;
    SerializeText(ar, action.m_AuxText);
    ZuSerializeCountedBounded(ar, action.m_AdditionalPCOs, 1, [](CArchive& a, CZuPCO*& pco) {
        if (a.IsStoring())
            ZuWritePCOAsType(a, pco);
        else
            pco = ZuReadPCOAsType(a);
    });
    SerializeStrings(ar, action.m_AuxTexts);
    ZuSerializeUDVarAsses(ar, action.m_InstanceKey);
    ZuSerializeUDVarAsses(ar, action.m_Assignments);
    ZuSerializePDUTree(action.m_ReceivedTree, ar, FALSE, 0);
}

void ZuSerializeMSActionSendBody(CArchive& ar, CZuMSActionSend& action)
{
    SerializeBase(ar, action);
    if (!ar.IsStoring()) action.m_ValueMap.clear();
    ZuSerializePDUTree(action.m_PDUTree, ar, FALSE, 0);
    ZuSerializeUDVarAsses(ar, action.m_Assignments);
}

void ZuSerializeMSActionProcess(CArchive& ar, CZuMSActionProcess& action)
{
    Version(ar);
    ZuSerializeMSActionProcessBody(ar, action);
}

void ZuSerializeMSActionReceive(CArchive& ar, CZuMSActionReceive& action)
{
    Version(ar);
    ZuSerializeMSActionReceiveBody(ar, action);
}

void ZuSerializeMSActionSend(CArchive& ar, CZuMSActionSend& action)
{
    Version(ar);
    ZuSerializeMSActionSendBody(ar, action);
}
