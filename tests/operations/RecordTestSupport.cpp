#include "RecordTestSupport.h"

#include "datatypes/model/DTDKinds.h"
#include "stack/model/EventCodeRange.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"

namespace recordtest {

namespace {

CZuPCO* AddLayer(CZuDataTypeRegistry& reg, const char* name, int64_t code)
{
    return reg.AddPCO("IP", CZuIdentified(name), 0, CZuEventCodeRange(ZU_RANGE_CLOSED, code, code),
                      CArrayEx<CZuTypeDiscr*>(), CArrayEx<CZuPCO::CTransformer*>(), CArrayEx<CZuPCO::CTransceiver*>(),
                      CArrayEx<CZuPCO::CEventSet*>(), CArrayEx<CZuPCO::CPrimitiveMap>(), nullptr,
                      CArrayEx<CZuSegRules>(), CArrayEx<CZuSegStreamIdExtender>());
}

CTestRegistry* Build()
{
    auto* reg = new CZuDataTypeRegistry; // lives as long as the process
    auto* r = new CTestRegistry;
    r->demo = AddLayer(*reg, "Demo", 950);
    r->diameter = AddLayer(*reg, "DIAMETER Base", 951);
    r->msg = new CZuDTDStruct;
    r->msg->AddMbr(CZuIdentified("a"), new CZuDTDInteger(), FALSE, nullptr);
    r->msg->AddMbr(CZuIdentified("s"), new CZuDTDCharStr, FALSE, nullptr);
    r->msg->AddMbr(CZuIdentified("arr"), new CZuDTDArray(new CZuDTDInteger()), FALSE, nullptr);
    reg->RegisterType(CZuIdentified("Msg"), r->msg, 0x30, r->demo);
    r->avp = new CZuDTDStruct;
    r->avp->AddMbr(CZuIdentified("a"), new CZuDTDInteger(), FALSE, nullptr);
    reg->RegisterType(CZuIdentified("Msg"), r->avp, 0x30, r->diameter);
    CZuDataTypeRegistry::FinishType(r->msg);
    CZuDataTypeRegistry::FinishType(r->avp);
    ZuSetCurrentRegistry(reg);
    return r;
}

} // namespace

CTestRegistry& Registry()
{
    static CTestRegistry* r = Build();
    ZuSetCurrentRegistry(ZuGetCurrentRegistry()); // stays the current one
    return *r;
}

} // namespace recordtest
