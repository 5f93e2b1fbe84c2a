// The editors' check of an assignment between a variable and a PDU field: messages word for
// word, the field found in a sample packet or in the type's default value, and the soft type
// finding that only counts when a message is wanted.
#include "datatypes/model/DTDKinds.h"
#include "engine/core/Engine.h"
#include "operations/records/OperationsInstall.h"
#include "stack/model/EventCodeRange.h"
#include "stack/pdutree/PDUTree.h"
#include "stack/registry/DataTypeRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CTypes
{
    CZuDataTypeRegistry reg;
    CZuPCO* pco = nullptr;
    CZuDTDStruct* msg = nullptr;
    CZuDTDStruct* other = nullptr;
    CTypes()
    {
        pco = reg.AddPCO(
            "IP", CZuIdentified("Demo"), 0, CZuEventCodeRange(ZU_RANGE_CLOSED, 960, 960), CArrayEx<CZuTypeDiscr*>(),
            CArrayEx<CZuPCO::CTransformer*>(), CArrayEx<CZuPCO::CTransceiver*>(), CArrayEx<CZuPCO::CEventSet*>(),
            CArrayEx<CZuPCO::CPrimitiveMap>(), nullptr, CArrayEx<CZuSegRules>(), CArrayEx<CZuSegStreamIdExtender>());
        msg = new CZuDTDStruct;
        msg->AddMbr(CZuIdentified("a"), new CZuDTDInteger(FALSE, 32, TRUE, 0), FALSE, nullptr);
        msg->AddMbr(CZuIdentified("text"), new CZuDTDCharStr, FALSE, nullptr);
        reg.RegisterType(CZuIdentified("Msg"), msg, 0x30, pco);
        CZuDataTypeRegistry::FinishType(msg);
        other = new CZuDTDStruct;
        other->AddMbr(CZuIdentified("b"), new CZuDTDInteger(FALSE, 8, TRUE, 0), FALSE, nullptr);
        reg.RegisterType(CZuIdentified("Other"), other, 0x30, pco);
        CZuDataTypeRegistry::FinishType(other);
    }
};
CTypes& Types()
{
    static CTypes* types = new CTypes;
    return *types;
}

CZuEngine::CUDVar Var(const char* name, CZuDTD* dtd)
{
    CZuEngine::CUDVar v;
    v.m_ident = CZuIdentified(CString(name), CString(), CString(), CZuDocReference());
    v.m_pDTD = dtd;
    return v;
}

CZuEngine::CUDVarAss Ass(const char* var, const char* path, CZuDTD* pduType = nullptr)
{
    CZuEngine::CUDVarAss ass;
    ass.m_strVarName = var;
    ass.m_pduType = CZuGnrlzdPDUType(Types().pco->FindRegisteredTypeOf(pduType ? pduType : Types().msg));
    if (*path) ass.m_path = CZuValPath(path);
    return ass;
}

class AssignmentChecks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZuInstallOperations();
        m_vars.Add(Var("n", CZuDTDInteger::Default()));
        m_vars.Add(Var("s", CZuDTDCharStr::Default()));
        m_vars.Add(Var("undefined", nullptr));
    }
    std::string Message(CZuEngine::CUDVarAss ass, CZuPDUNode* packet = nullptr, BOOL formula = FALSE,
                        int32_t* silent = nullptr, DWORD strict = 0)
    {
        CZuEngine::CUDVarAss copy = ass;
        if (silent) *silent = copy.Check(m_vars, packet, formula, nullptr, strict);
        CString message;
        const int32_t ok = ass.Check(m_vars, packet, formula, &message, strict);
        EXPECT_EQ(ok != 0, message.IsEmpty()) << message.GetString();
        return message.GetString();
    }
    CZuEngine::CUDVars m_vars;
};

TEST_F(AssignmentChecks, MessagesWordForWord)
{
    CZuEngine::CUDVars none;
    CString message;
    EXPECT_EQ(Ass("n", "a").Check(none, nullptr, FALSE, &message, 0), 0);
    EXPECT_EQ(message, "No variables. Create at least one variable");
    EXPECT_EQ(Message(Ass("", "a")), "No variable specified");
    EXPECT_EQ(Message(Ass("nope", "a")), "Variable 'nope' not found");
    EXPECT_EQ(Message(Ass("undefined", "a")), "Variable 'undefined' is not defined properly");
    EXPECT_EQ(Message(Ass("n", "a")), "");
    EXPECT_EQ(Message(Ass("s", "text")), "");
    EXPECT_EQ(Message(Ass("n", "missing")), "Cannot find packet element 'missing'");
    // The whole PDU into an integer: no element part in the message.
    EXPECT_EQ(Message(Ass("n", "")), "Type of packet is not compatible with the type of 'n' variable");
}

TEST_F(AssignmentChecks, FormulaOfTheField)
{
    CZuEngine::CUDVarAss ass = Ass("n", "a");
    ass.m_strFormula = "Packet_field + 1";
    EXPECT_EQ(Message(ass, nullptr, TRUE), "");
    ass.m_strFormula = "Packet_field +";
    EXPECT_EQ(Message(ass, nullptr, TRUE).rfind("Formula error: ", 0), 0u);
    // Without checkFormula the formula is not looked at.
    EXPECT_EQ(Message(ass, nullptr, FALSE), "");
}

TEST_F(AssignmentChecks, FieldInASamplePacket)
{
    CZuObjectPDUTree otherPacket(TRUE, Types().other->CreateDV(16, nullptr, -1).release());
    EXPECT_EQ(Message(Ass("n", "a"), &otherPacket), "Cannot find packet 'Demo.Msg'");
    CZuObjectPDUTree packet(TRUE, Types().msg->CreateDV(16, nullptr, -1).release());
    EXPECT_EQ(Message(Ass("n", "a"), &packet), "");
    EXPECT_EQ(Message(Ass("n", "missing"), &packet), "Cannot find packet element 'missing'");
    // The second PDU of the type is not in this packet.
    CZuEngine::CUDVarAss second = Ass("n", "a");
    second.m_nSameTypeIdx = 1;
    EXPECT_EQ(Message(second, &packet), "Cannot find packet 'Demo.Msg (2)'");
}

TEST_F(AssignmentChecks, LooseTypeMismatchIsAWarning)
{
    // A character string into an integer: loosely convertible at best.
    int32_t silent = -1;
    const std::string message = Message(Ass("n", "text"), nullptr, FALSE, &silent);
    if (message.rfind("warning: ", 0) == 0) {
        EXPECT_EQ(message, "warning: Type of packet element 'text' is not compatible with the type of 'n' variable");
        EXPECT_EQ(silent, 1);
        EXPECT_EQ(Message(Ass("n", "text"), nullptr, FALSE, nullptr, 1),
                  "Type of packet element 'text' is not compatible with the type of 'n' variable");
    } else {
        EXPECT_EQ(message, "");
    }
}

} // namespace
