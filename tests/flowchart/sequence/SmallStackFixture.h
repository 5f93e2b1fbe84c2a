// The small stack of the sequence tests: a bottom layer L, two equivalent layers U and T above
// it (an ambiguous choice), a top layer D above both, and an unrelated layer X, each with
// registered types whose fields are "x" and "data" (the SDU).
#pragma once

#include "../StackRegistryFixture.h"
#include "flowchart/model/Actions.h"
#include "stack/pdutypes/PDUDefaults.h"
#include "stack/stack.h"
#include "tests/stack/support/PcoBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace flowtest {

using CPCOs = CArrayEx<CZuPCO*>;
using CAss = CZuEngineRecords::CUDVarAss;

// The ids of a PCO list, for comparing lists with readable failures.
inline std::string Ids(const CPCOs& list)
{
    std::string out;
    for (int64_t i = 0; i < list.GetSize(); ++i)
        out += std::string(i ? "," : "") + (list[i] ? list[i]->GetId().GetString() : "null");
    return out;
}

class CSmallStackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedOptions = ZuGetMSOptions();
        m_oldRegistry = ZuGetCurrentRegistry();
        ZuSetCurrentRegistry(&reg);
        for (CZuDTDStruct* s : {&frame, &seg, &seg2, &query, &gone, &other}) {
            s->AddMbr(CZuIdentified("x"), &u8, FALSE, nullptr);
            s->AddMbr(CZuIdentified("data"), &octets, FALSE, nullptr);
        }
        L = stacktest::AddTestPCO(reg, "L");
        reg.RegisterType(CZuIdentified("Frame"), &frame, 0x30, L);
        U = Above("U", {L});
        reg.RegisterType(CZuIdentified("Seg"), &seg, 0x30, U);
        T = Above("T", {L});
        reg.RegisterType(CZuIdentified("Seg"), &seg2, 0x30, T);
        D = Above("D", {U, T});
        reg.RegisterType(CZuIdentified("Query"), &query, 0x30, D);
        reg.RegisterType(CZuIdentified("Gone"), &gone, 0x10, D);
        X = stacktest::AddTestPCO(reg, "X");
        reg.RegisterType(CZuIdentified("Other"), &other, 0x30, X);
        reg.Finish(0);
        vars.Add(flowtest::Var("v", &u8));
    }
    void TearDown() override
    {
        ZuSetCurrentRegistry(m_oldRegistry);
        ZuGetMSOptions() = m_savedOptions;
    }
    CZuPCO* Above(const char* id, std::initializer_list<CZuPCO*> lowers)
    {
        stacktest::CPcoArgs a;
        for (CZuPCO* lower : lowers) {
            owned.push_back(stacktest::NewTestTransformer(lower, CZuValPath("data")));
            a.down.Add(owned.back().get());
        }
        return stacktest::AddTestPCO(reg, id, a);
    }
    CZuGnrlzdPDUType Type(const CZuPCO* pco, const CZuDTD* dtd) const { return CZuGnrlzdPDUType(pco, dtd); }
    CZuGnrlzdPDUType Whole(const CZuPCO* pco) const { return CZuGnrlzdPDUType(pco); }
    static CPCOs List(std::initializer_list<CZuPCO*> items) { return stacktest::ListOf<CZuPCO*>(items); }
    static CAss Ass(const CZuGnrlzdPDUType& type, int32_t index = -1, const char* var = "v")
    {
        CAss a;
        a.m_strVarName = var;
        a.m_pduType = type;
        a.m_nSameTypeIdx = index;
        a.m_path.AddStep("x");
        return a;
    }
    CZuMSAdjustContext Context(bool withVars = true)
    {
        CZuMSAdjustContext ctx;
        ctx.options = &options;
        ctx.defaults = &defaults;
        ctx.vars = withVars ? &vars : nullptr;
        return ctx;
    }
    static CZuDV* Value(const CZuDTD* dtd) { return dtd->CreateDV(16, nullptr, -1).release(); }

    CZuDataTypeRegistry reg{1, 0};
    CZuDataTypeRegistry* m_oldRegistry = nullptr;
    CZuMSOptions m_savedOptions;
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDOctetStr octets;
    CZuDTDStruct frame, seg, seg2, query, gone, other;
    std::vector<std::unique_ptr<CZuPCO::CTransformer>> owned;
    CZuPCO *L = nullptr, *U = nullptr, *T = nullptr, *D = nullptr, *X = nullptr;
    CZuMSOptions options;
    CZuPDUDefaults defaults;
    CZuEngineRecords::CUDVars vars;
};

} // namespace flowtest
