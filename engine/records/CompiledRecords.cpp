#include "engine/records/CompiledRecords.h"

bool ZuIsDefaultOnProcess(const CZuSDLCompiledOnProcess& rec)
{
    return rec.m_strText2 == "271828" && rec.m_strText3 == "1";
}

CZuEngineRecords::CSDLProcessState::CSDLProcessState(const CZuSDLCompiledDefs& defs, int32_t number)
    : m_nStartState(defs.nInitialState), m_nNumber(number)
{
    m_onProcess1.assign(static_cast<size_t>(defs.onProcesses.GetSize()), -1);
    m_onProcess2.assign(static_cast<size_t>(defs.onProcesses.GetSize()), -1);
}

void ZuSerialize(CArchive& ar, CArrayEx<uint16_t>& arr)
{
    ZuSerializeCounted(ar, arr, [](CArchive& a, uint16_t& v) {
        if (a.IsStoring())
            a << static_cast<WORD>(v);
        else {
            WORD w = 0;
            a >> w;
            v = w;
        }
    });
}

void ZuSerialize(CArchive& ar, CArrayEx<CZuSDLDefSrc>& arr)
{
    ZuSerializeCounted(ar, arr, [](CArchive& a, CZuSDLDefSrc& v) {
        if (a.IsStoring())
            a << v.m_nValue;
        else
            a >> v.m_nValue;
    });
}

void ZuSerialize(CArchive& ar, CArrayEx<CZuTextInclude>& arr)
{
    ZuSerializeCounted(ar, arr, [](CArchive& a, CZuTextInclude& v) {
        if (a.IsStoring())
            a << v.strFile << v.strParser;
        else
            a >> v.strFile >> v.strParser;
    });
}
