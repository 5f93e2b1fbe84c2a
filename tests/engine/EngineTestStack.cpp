#include "EngineTestStack.h"

#include "datatypes/definition/ConstraintBuilding.h"
#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DVKinds.h"
#include "stack/provider/ValueCopies.h"
#include "transport/fieldtypes/IPControlTypes.h"
#include "transport/net/SocketAddressValues.h"
#include "transport/net/ValueAccess.h"

namespace enginetest {

namespace {

class CTestProvider : public CZuProvider
{
public:
    void PerformConstruction(DWORD, const CSockAddr&, const CSockAddr&) override {}
};

CZuEventCodeRange Codes(int64_t first, int64_t last)
{
    return CZuEventCodeRange(ZU_RANGE_CLOSED, first, last);
}

CTestStack* Build()
{
    auto* s = new CTestStack;
    auto* provider = new CTestProvider;
    s->provider = provider;
    CZuDataTypeRegistry& reg = provider->GetRegistry();
    s->ip = new CIPControlTransceiver;
    CArrayEx<CZuPCO::CTransceiver*> ipList;
    ipList.Add(s->ip);
    s->control = reg.AddPCO("IP", CZuIdentified("TCP/IP Control"), CZuPCO::flagBottom, Codes(900, 900),
                            CArrayEx<CZuTypeDiscr*>(), CArrayEx<CZuPCO::CTransformer*>(), ipList,
                            CArrayEx<CZuPCO::CEventSet*>(), CArrayEx<CZuPCO::CPrimitiveMap>(), nullptr,
                            CArrayEx<CZuSegRules>(), CArrayEx<CZuSegStreamIdExtender>());
    for (int32_t i = 0; i < ZU_IPCTRL_PRIMITIVE_COUNT; ++i)
        reg.RegisterType(CZuIdentified(kZuIPCtrlPrimitiveNames[i]), CZuIPControlTypes::Get().GetPrimitive(i), 0x30,
                         s->control);

    auto* u8 = new CZuDTDInteger(FALSE, 8, TRUE, 0);
    auto* value = new CZuDTDInteger(FALSE, 8, TRUE, 0);
    ZuAddRangeUnsorted(*ZuGetLastEntry(*value), CZuRangeInt(0, 100));
    auto* octets = new CZuDTDOctetStr;
    s->hello = new CZuDTDStruct;
    s->hello->AddMbr(CZuIdentified("Kind"), u8, FALSE, nullptr);
    s->hello->AddMbr(CZuIdentified("Value"), value, TRUE, nullptr);
    s->hello->AddMbr(CZuIdentified("Text"), octets, TRUE, nullptr);
    s->bye = new CZuDTDStruct;
    s->bye->AddMbr(CZuIdentified("Kind"), u8, FALSE, nullptr);
    s->bye->AddMbr(CZuIdentified("Code"), u8, FALSE, nullptr);
    s->demo = reg.AddPCO("IP", CZuIdentified("Demo"), 0, Codes(901, 901), CArrayEx<CZuTypeDiscr*>(),
                         CArrayEx<CZuPCO::CTransformer*>(), CArrayEx<CZuPCO::CTransceiver*>(),
                         CArrayEx<CZuPCO::CEventSet*>(), CArrayEx<CZuPCO::CPrimitiveMap>(), nullptr,
                         CArrayEx<CZuSegRules>(), CArrayEx<CZuSegStreamIdExtender>());
    reg.RegisterType(CZuIdentified("Hello"), s->hello, 0x30, s->demo);
    reg.RegisterType(CZuIdentified("Bye"), s->bye, 0x30, s->demo);
    // A Demo type that no test tree carries.
    s->ping = new CZuDTDStruct;
    s->ping->AddMbr(CZuIdentified("Kind"), u8, FALSE, nullptr);
    reg.RegisterType(CZuIdentified("Ping"), s->ping, 0x30, s->demo);
    // Demo PDUs travel through the control layer's transceiver.
    CZuPCO::AddUnique(s->demo->GetPCOsWithTransceivers(), s->control);

    CArrayEx<CZuPCO::CTransceiver*> fakes;
    fakes.Add(new CSettableTransceiver("Fake A"));
    fakes.Add(new CSettableTransceiver("Fake B"));
    s->otherMsg = new CZuDTDStruct;
    s->otherMsg->AddMbr(CZuIdentified("Kind"), u8, FALSE, nullptr);
    s->other = reg.AddPCO("IP", CZuIdentified("Other"), 0, Codes(902, 902), CArrayEx<CZuTypeDiscr*>(),
                          CArrayEx<CZuPCO::CTransformer*>(), fakes, CArrayEx<CZuPCO::CEventSet*>(),
                          CArrayEx<CZuPCO::CPrimitiveMap>(), nullptr, CArrayEx<CZuSegRules>(),
                          CArrayEx<CZuSegStreamIdExtender>());
    reg.RegisterType(CZuIdentified("Msg"), s->otherMsg, 0x30, s->other);
    CZuPCO::AddUnique(s->other->GetPCOsWithTransceivers(), s->other);
    for (CZuDTD* t : {static_cast<CZuDTD*>(s->hello), static_cast<CZuDTD*>(s->bye), static_cast<CZuDTD*>(s->ping),
                      static_cast<CZuDTD*>(s->otherMsg)})
        ZuFinishDTDTree(t);
    CZuEngine::SetReceiveDecoder(DecodeDemo);
    return s;
}

} // namespace

CTestStack& Stack()
{
    static CTestStack* stack = Build();
    return *stack;
}

std::string DataOf(const CZuDV* datum)
{
    const CString t = ZuTextOf(ZuMbr(datum, "Data"));
    return std::string(t.GetString(), static_cast<size_t>(t.GetLength()));
}

void DecodeDemo(const CZuEngine::CDecodeRequest& req, CZuEngine::CDecodeOutput& out)
{
    CTestStack& s = Stack();
    out.pduTree->SetValue(ZuCloneDV(req.datum, 0).release());
    out.pcoTree->SetValue(req.arrivalPCO);
    out.errorWords->SetValue(0);
    const std::string data = DataOf(req.datum);
    const int kind = data.empty() ? -1 : static_cast<unsigned char>(data[0]);
    if (kind == 3) return;
    if (kind != 1 && kind != 2) {
        out.errorWords->SetValue(1);
        CString text;
        text.Format("unknown message kind %d", kind);
        out.errors->GetValue().Add(CZuFormatted(text));
        return;
    }
    CZuDTDStruct* type = kind == 1 ? s.hello : s.bye;
    std::unique_ptr<CZuDV> msg(type->CreateDV(0, nullptr, -1));
    ZuSetMbrInt(msg.get(), "Kind", kind);
    DWORD error = 0;
    auto* errNode = new CZuTree<CZuFormatted>;
    if (data.size() >= 2)
        ZuSetMbrInt(msg.get(), kind == 1 ? "Value" : "Code", static_cast<unsigned char>(data[1]));
    else {
        error = 1;
        errNode->GetValue().Add(CZuFormatted("*"));
        errNode->GetValue().Add(CZuFormatted("message ends after its kind\r\nat octet 1"));
        errNode->GetValue().Add(CZuFormatted("insufficient data: at least 16 bits required, but only 8 bits present"));
    }
    if (kind == 1 && data.size() > 2)
        ZuSetMbrOctets(msg.get(), "Text", reinterpret_cast<const BYTE*>(data.data() + 2),
                       static_cast<uint32_t>(data.size() - 2));
    auto* node = new CZuPDUNode(msg.release());
    out.pduTree->InsertChild(node);
    out.pcoTree->InsertChild(new CZuTree<CZuPCO*>(s.demo));
    out.errorWords->InsertChild(new CZuTree<DWORD>(error));
    out.errors->InsertChild(errNode);
}

void SetSetting(CZuEngine& engine, std::initializer_list<const char*> path, int64_t number)
{
    CZuDV* v = engine.GetNativeDTReg()->GetSettings();
    for (const char* p : path)
        v = ZuSettingsMember(v, p);
    if (auto* b = dynamic_cast<CZuDVBoolean*>(v))
        b->SetVal(number);
    else if (auto* n = dynamic_cast<CZuDVInteger*>(v))
        n->SetVal(number);
}

namespace {

class CNeverInterrupt : public CZuInterrupter
{
public:
    BOOL CheckInterrupt() override { return FALSE; }
};

} // namespace

BOOL OpenLoopbackUDP(CIPControlTransceiver* ip, CZuPCO::CTransceiver::CStateMap& states)
{
    CNeverInterrupt never;
    const BOOL on = ip->On(states, nullptr, 1, &never);
    if (on != 1) return on;
    std::unique_ptr<CZuDV> open(CZuIPControlTypes::Get().GetPrimitive(ipcOpenRequest)->CreateDV(0, nullptr, -1));
    ZuSetMbrInt(open.get(), "Protocol", 17);
    CZuDV* local = ZuMakeMbr(open.get(), "Local Address");
    ZuSetMbrInt(local, "Family", 2);
    const BYTE loopback[4] = {127, 0, 0, 1};
    ZuSetMbrOctets(local, "IP Address", loopback, 4);
    ip->TX(states, &never, open.get(), nullptr, 0);
    return on;
}

int ConfirmedUDPPort(const CZuDV* confirm)
{
    CSockAddr bound;
    ZuSockAddrFromDV(bound, ZuMbr(confirm, "Local Address"), 17, false, false);
    return bound.GetPort();
}

int OpenKernelUDP(CZuKernel& kernel, CZuRunTransceivers& set)
{
    kernel.SetProvider(Stack().provider);
    kernel.SetTransceiverSet(&set);
    kernel.SetRunStates(&set.states);
    if (OpenLoopbackUDP(Stack().ip, set.states) != 1) return 0;
    std::unique_ptr<CZuDV> confirm = ZuTestNextReceived(*Stack().ip, set.states, 3000);
    return confirm ? ConfirmedUDPPort(confirm.get()) : 0;
}

} // namespace enginetest
