// The PCO and PDU type choosers on a small registry: hidden PCOs, the mask subset, the any
// entry, keeping the type across PCOs, the default type, enabled combos, used types, name
// proposal and check, and the node chooser's post-order walk with same-type suffixes.
#include "ui/step_editors/pdu_wizard/model/MsgTypeChooserCore.h"

#include "datatypes/model/DVKinds.h"
#include "platform/MessageBoxStyles.h"
#include "stack/pdutypes/PDUDefaults.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

std::vector<std::string> Texts(const std::vector<CString>& list)
{
    std::vector<std::string> out;
    for (const CString& s : list)
        out.emplace_back(s.GetString());
    return out;
}

class CNames : public IWZControl
{
public:
    CString SuggestName(const CZuTIDObject&, const char* base, CZuProvider*) override
    {
        ++proposed;
        return CString(base) + "1";
    }
    int32_t CheckName(const char* name, CZuProvider*, CString& message) override
    {
        if (CString(name) == "bad") {
            message = "The name is taken";
            return 0;
        }
        return 1;
    }
    std::unique_ptr<CZuDV> CreateValue(const CZuDTD*, const CZuDV*) override { return nullptr; }
    int proposed = 0;
};

class Choosers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZuResetPDUDefaults();
        previous = ZuGetCurrentRegistry();
        ZuSetCurrentRegistry(&reg);
        beta = Add("beta", 0);
        alpha = Add("Alpha", 0);
        hidden = Add("Hidden", 0x800000);
        gamma = Add("Gamma", 0);
        reg.RegisterType(CZuIdentified("A"), &a1, 0x30, alpha);
        reg.RegisterType(CZuIdentified("B"), &b, 0x10, alpha);
        reg.RegisterType(CZuIdentified("C"), &c, 0x20, beta);
        reg.RegisterType(CZuIdentified("A"), &a2, 0x30, beta);
        reg.RegisterType(CZuIdentified("H"), &h, 0x30, hidden);
        reg.RegisterType(CZuIdentified("G"), &g, 0x40, gamma);
    }
    void TearDown() override
    {
        ZuSetCurrentRegistry(previous);
        ZuResetPDUDefaults();
    }
    CZuPCO* Add(const char* id, DWORD flags)
    {
        return reg.AddPCO("", CZuIdentified(id), flags, CZuEventCodeRange(ZU_RANGE_CLOSED, -1, -1), {}, {}, {}, {}, {},
                          nullptr, {}, {});
    }
    std::unique_ptr<CZuMsgSeqMsgTypeCore> Type(bool any, DWORD mask, CZuGnrlzdPDUType current = {},
                                               const CZuGnrlzdPDUTypes* used = nullptr, CString* name = nullptr)
    {
        auto core = std::make_unique<CZuMsgSeqMsgTypeCore>(&reg, any, false, mask, nullptr, current, used, name,
                                                           name ? &names : nullptr);
        core->Open();
        return core;
    }

    CZuDataTypeRegistry reg;
    CZuDataTypeRegistry* previous = nullptr;
    CZuPCO *alpha = nullptr, *beta = nullptr, *hidden = nullptr, *gamma = nullptr;
    CZuDTDStruct a1, b, c, a2, h, g;
    CNames names;
};

TEST_F(Choosers, PCOListLeavesOutHiddenAndUnmatchedPCOs)
{
    struct Case
    {
        DWORD mask;
        std::vector<std::string> pcos;
    } cases[] = {
        {0, {"Alpha", "beta", "Gamma"}},
        {0x10, {"Alpha", "beta"}},
        {0x20, {"Alpha", "beta"}},
        {0x40, {"Gamma"}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Texts(Type(false, k.mask)->GetPCOList()), k.pcos) << k.mask;
}

TEST_F(Choosers, TypeListFollowsMaskAndAnyEntry)
{
    auto sendable = Type(false, 0x10, CZuGnrlzdPDUType(alpha));
    EXPECT_EQ(Texts(sendable->GetTypeList()), (std::vector<std::string>{"A", "B"}));
    auto receivable = Type(true, 0x20, CZuGnrlzdPDUType(alpha));
    EXPECT_EQ(Texts(receivable->GetTypeList()), (std::vector<std::string>{kZuAnyPDUText, "A"}));
    EXPECT_TRUE(receivable->IsTypeListEnabled());
    auto gammaOnly = Type(false, 0x40, CZuGnrlzdPDUType(gamma));
    EXPECT_FALSE(gammaOnly->IsPCOListEnabled());
    EXPECT_FALSE(gammaOnly->IsTypeListEnabled());
}

TEST_F(Choosers, SelectTypeAndChosenTypeRoundTrip)
{
    auto core = Type(true, 0, CZuGnrlzdPDUType(beta->FindRegisteredType("A")));
    EXPECT_EQ(std::string(core->m_strPCO.GetString()), "beta");
    EXPECT_EQ(std::string(core->m_strType.GetString()), "A");
    EXPECT_EQ(core->GetChosenType(), CZuGnrlzdPDUType(beta->FindRegisteredType("A")));
    core->SelectType(CZuGnrlzdPDUType(alpha));
    EXPECT_EQ(std::string(core->m_strType.GetString()), kZuAnyPDUText);
    EXPECT_EQ(core->GetChosenType(), CZuGnrlzdPDUType(alpha));
}

TEST_F(Choosers, AnotherPCOKeepsTheTypeByIdElseTakesTheDefault)
{
    auto core = Type(false, 0, CZuGnrlzdPDUType(alpha->FindRegisteredType("A")));
    core->OnPCOChosen("beta");
    EXPECT_EQ(core->GetChosenType(), CZuGnrlzdPDUType(beta->FindRegisteredType("A")));
    core->OnTypeChosen("C");
    core->OnPCOChosen("Alpha");
    // No "C" at Alpha: the first type that a script can send or receive.
    EXPECT_EQ(core->GetChosenType(), CZuGnrlzdPDUType(alpha->FindRegisteredType("A")));
    // The type last used at the PCO is the default.
    ZuGetPDUDefaults()->SetType(alpha, &b, FALSE);
    core->OnTypeChosen("G");
    core->OnPCOChosen("Alpha");
    EXPECT_EQ(std::string(core->m_strType.GetString()), "B");
}

TEST_F(Choosers, AMaskedOutTypeFallsBackToAnyOrTheFirstAllowed)
{
    auto any = Type(true, 0x20, CZuGnrlzdPDUType(alpha->FindRegisteredType("A")));
    any->OnTypeChosen("B");
    any->OnPCOChosen("Gamma");
    EXPECT_EQ(std::string(any->m_strType.GetString()), kZuAnyPDUText);
    EXPECT_EQ(any->GetChosenType(), CZuGnrlzdPDUType(gamma));
}

TEST_F(Choosers, UsedTypeIsRefusedAndNameIsProposedAndChecked)
{
    CZuGnrlzdPDUTypes used(CZuGnrlzdPDUType(alpha->FindRegisteredType("A")));
    CString name = "old";
    auto core = Type(false, 0, CZuGnrlzdPDUType(alpha->FindRegisteredType("A")), &used, &name);
    EXPECT_EQ(std::string(core->m_strName.GetString()), "old");
    CString message;
    UINT icon = 0;
    EXPECT_FALSE(core->OnOK(message, icon));
    EXPECT_EQ(std::string(message.GetString()), "This PDU type is already used");
    EXPECT_EQ(icon, static_cast<UINT>(MB_ICONERROR));

    core->OnTypeChosen("B");
    EXPECT_EQ(names.proposed, 1);
    EXPECT_EQ(std::string(core->m_strName.GetString()), "var1");
    core->m_strName = "bad";
    EXPECT_FALSE(core->OnOK(message, icon));
    EXPECT_EQ(std::string(message.GetString()), "The name is taken");
    EXPECT_EQ(icon, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(std::string(name.GetString()), "old");
    core->m_strName = "good";
    EXPECT_TRUE(core->OnOK(message, icon));
    EXPECT_EQ(std::string(name.GetString()), "good");
}

TEST_F(Choosers, EmbeddedChooserProposesNoNameAndEmptyPCOIsRefused)
{
    CString name = "x";
    auto core = Type(false, 0, {}, nullptr, &name);
    core->m_bEmbedded = true;
    core->OnPCOChosen("Alpha");
    EXPECT_EQ(names.proposed, 0);
    core->m_strPCO.Empty();
    CString message;
    UINT icon = 0;
    EXPECT_FALSE(core->OnOK(message, icon));
}

TEST_F(Choosers, AllowedSubsetLimitsBothLists)
{
    CZuPCOTypeSubset subset;
    subset.pcos = {beta->GetRegistryIndex(), hidden->GetRegistryIndex()};
    subset.types[beta->GetRegistryIndex()] = {1};
    CZuMsgSeqMsgTypeCore core(&reg, false, false, 0, &subset, CZuGnrlzdPDUType(beta), nullptr, nullptr, nullptr);
    core.Open();
    EXPECT_EQ(Texts(core.GetPCOList()), (std::vector<std::string>{"beta"}));
    EXPECT_EQ(Texts(core.GetTypeList()), (std::vector<std::string>{"A"}));
    core.OnPCOChosen("beta");
    EXPECT_EQ(std::string(core.m_strType.GetString()), "A");
}

TEST_F(Choosers, PCOOnlyChooserHasNoTypeRow)
{
    CZuMsgSeqMsgTypeCore core(&reg, false, true, 0, nullptr, CZuGnrlzdPDUType(alpha), nullptr, nullptr, nullptr);
    core.Open();
    EXPECT_EQ(std::string(core.GetTitle().GetString()), "Select PCO (layer)");
    EXPECT_TRUE(core.GetTypeList().empty());
    EXPECT_EQ(core.GetChosenType(), CZuGnrlzdPDUType(alpha));
}

TEST_F(Choosers, NodeChooserNamesSameTypePDUsByPosition)
{
    // Post-order: c1, a-inner, c2, root.
    std::unique_ptr<CZuDV> root(a1.CreateDV(0, nullptr, -1)), inner(a1.CreateDV(0, nullptr, -1));
    std::unique_ptr<CZuDV> c1(c.CreateDV(0, nullptr, -1)), c2(c.CreateDV(0, nullptr, -1));
    CZuPDUNode tree(root.get());
    auto* innerNode = new CZuPDUNode(inner.get());
    innerNode->InsertChild(new CZuPDUNode(c1.get()));
    tree.InsertChild(innerNode);
    auto* c2Node = new CZuPDUNode(c2.get());
    tree.InsertChild(c2Node);

    CZuMsgSeqMsgNodeCore core(&reg);
    core.SetTree(&tree);
    core.Open();
    EXPECT_EQ(Texts(core.GetPCOList()), (std::vector<std::string>{"Alpha", "beta"}));
    EXPECT_EQ(std::string(core.m_strPCO.GetString()), "Alpha");
    EXPECT_EQ(Texts(core.GetPDUList()), (std::vector<std::string>{"A (1)", "A (2)"}));
    EXPECT_EQ(std::string(core.m_strPDU.GetString()), "A (2)");
    EXPECT_EQ(core.GetChosenNode(), &tree);

    core.OnPCOChosen("beta");
    EXPECT_EQ(Texts(core.GetPDUList()), (std::vector<std::string>{"C (1)", "C (2)"}));
    EXPECT_TRUE(core.IsPCOListEnabled());
    core.OnPDUChosen("C (2)");
    EXPECT_EQ(core.GetChosenNode(), c2Node);

    core.SelectByType(CZuGnrlzdPDUType(alpha->FindRegisteredType("A")), 0);
    EXPECT_EQ(core.GetChosenNode(), innerNode);
    core.SelectByType(CZuGnrlzdPDUType(alpha->FindRegisteredType("B")), 0);
    EXPECT_EQ(core.GetChosenNode()->GetValue(), c1.get());
    core.OnPDUChosen("nothing");
    EXPECT_EQ(core.GetChosenNode(), &tree);
    // The nodes hold no values of their own: the test's pointers own them.
    std::function<void(CZuPDUNode*)> clear = [&](CZuPDUNode* n) {
        n->GetValue() = nullptr;
        for (int64_t i = 0; i < n->GetChildCount(); ++i)
            clear(n->GetChild(i));
    };
    clear(&tree);
}

TEST_F(Choosers, TypeOccurringOnceHasNoSuffix)
{
    std::unique_ptr<CZuDV> root(a1.CreateDV(0, nullptr, -1)), child(c.CreateDV(0, nullptr, -1));
    CZuPDUNode tree(root.get());
    tree.InsertChild(new CZuPDUNode(child.get()));
    CZuMsgSeqMsgNodeCore core(&reg);
    core.SetTree(&tree);
    core.Open();
    EXPECT_EQ(Texts(core.GetPDUList()), (std::vector<std::string>{"A"}));
    EXPECT_FALSE(core.IsPDUListEnabled());
    tree.GetChild(0)->GetValue() = nullptr;
    tree.GetValue() = nullptr;
}

} // namespace
