// The Receive editor's refresh after an edit on a six-layer stack with 200 assignments and the
// ambiguity check on: the write-back (the ambiguity check of the PCO set), the re-validation of
// every comparison and assignment, and the rows of the four lists.
#include "datatypes/model/DTDKinds.h"
#include "stack/provider/ProviderState.h"
#include "stack/stack.h"
#include "tests/stack/support/PcoBuilder.h"
#include "ui/step_editors/model/MsgTypeRows.h"
#include "ui/step_editors/model/ReceiveEditModel.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Six layers: Link at the bottom, two equivalent network layers above it (an ambiguous choice
// that the additional PCO "Net4" settles), then Transport, Session, Presentation and App on top.
struct CSixLayers
{
    CSixLayers()
    {
        m_old = ZuGetCurrentRegistry();
        ZuSetCurrentRegistry(&reg);
        for (CZuDTDStruct* s : {&link, &net4, &net6, &transport, &session, &presentation, &app}) {
            for (int f = 0; f < 8; ++f) {
                std::string& name = names.emplace_back(1, 'f');
                name += std::to_string(f);
                s->AddMbr(CZuIdentified(name.c_str()), &u8, FALSE, nullptr);
            }
            s->AddMbr(CZuIdentified("data"), &octets, FALSE, nullptr);
        }
        CZuPCO* l = stacktest::AddTestPCO(reg, "Link");
        reg.RegisterType(CZuIdentified("Frame"), &link, 0x30, l);
        n4 = Above("Net4", {l});
        reg.RegisterType(CZuIdentified("Packet"), &net4, 0x30, n4);
        CZuPCO* n6 = Above("Net6", {l});
        reg.RegisterType(CZuIdentified("Packet"), &net6, 0x30, n6);
        CZuPCO* t = Above("Transport", {n4, n6});
        reg.RegisterType(CZuIdentified("Segment"), &transport, 0x30, t);
        CZuPCO* s = Above("Session", {t});
        reg.RegisterType(CZuIdentified("Record"), &session, 0x30, s);
        CZuPCO* p = Above("Presentation", {s});
        reg.RegisterType(CZuIdentified("Unit"), &presentation, 0x30, p);
        top = Above("App", {p});
        reg.RegisterType(CZuIdentified("Message"), &app, 0x30, top);
        reg.Finish(0);
        CZuEngineRecords::CUDVar v;
        v.m_ident = CZuIdentified("v");
        v.m_pDTD = &u8;
        vars.Add(v);
    }
    ~CSixLayers() { ZuSetCurrentRegistry(m_old); }
    CZuPCO* Above(const char* id, std::initializer_list<CZuPCO*> lowers)
    {
        stacktest::CPcoArgs a;
        for (CZuPCO* lower : lowers) {
            owned.push_back(stacktest::NewTestTransformer(lower, CZuValPath("data")));
            a.down.Add(owned.back().get());
        }
        return stacktest::AddTestPCO(reg, id, a);
    }

    CZuDataTypeRegistry* m_old;
    CZuDataTypeRegistry reg{1, 0};
    std::vector<std::string> names;
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDOctetStr octets;
    CZuDTDStruct link, net4, net6, transport, session, presentation, app;
    std::vector<std::unique_ptr<CZuPCO::CTransformer>> owned;
    CZuPCO* n4 = nullptr;
    CZuPCO* top = nullptr;
    CZuEngineRecords::CUDVars vars;
};

void BM_ReceiveEditorRefresh(benchmark::State& state)
{
    CSixLayers stack;
    CZuMSActionReceive work(CZuGnrlzdPDUTypes(CZuGnrlzdPDUType(stack.top, &stack.app)));
    work.m_AdditionalPCOs.Add(stack.n4);
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        CZuEngineRecords::CUDVarAss a;
        a.m_strVarName = "v";
        a.m_pduType = CZuGnrlzdPDUType(stack.top, &stack.app);
        a.m_path = CZuValPath(stack.names[static_cast<size_t>(i % 8)].c_str());
        (i % 4 ? work.m_Assignments : work.m_InstanceKey).Add(a);
    }
    CZuMSChanges changes;
    CZuReceiveEditModel model(work, changes, &stack.vars, true);
    CZuMsgTypeListLayout types, pcos;
    pcos.showTypeColumn = 0;
    int asked = 0;
    for (auto _ : state) {
        // A handler's end: write back (the ambiguity check), re-validate, refill the lists.
        const bool passed = model.CheckAmbiguity([&](const CString&) { return ++asked, false; }, nullptr);
        model.Revalidate();
        const auto typeRows = ZuMsgTypeListRows(types, work.m_ExpectedTypes, nullptr, nullptr, true, nullptr);
        CZuGnrlzdPDUTypes additional;
        for (int64_t i = 0; i < work.m_AdditionalPCOs.GetSize(); ++i)
            additional.Add(CZuGnrlzdPDUType(static_cast<const CZuPCO*>(work.m_AdditionalPCOs[i])));
        const auto pcoRows = ZuMsgTypeListRows(pcos, additional, nullptr, nullptr, true, nullptr);
        const auto assRows = ZuAssListRows(work.m_Assignments, &stack.vars, nullptr, true);
        const auto keyRows = ZuAssListRows(work.m_InstanceKey, &stack.vars, nullptr, true);
        benchmark::DoNotOptimize(passed);
        benchmark::DoNotOptimize(typeRows.size() + pcoRows.size() + assRows.size() + keyRows.size());
    }
    if (asked) state.SkipWithError("the set was ambiguous");
    state.counters["records"] = static_cast<double>(work.m_Assignments.GetSize() + work.m_InstanceKey.GetSize());
}
BENCHMARK(BM_ReceiveEditorRefresh)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
