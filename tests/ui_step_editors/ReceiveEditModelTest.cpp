// The Receive editor's bookkeeping on the small stack of the sequence tests: L at the bottom, U
// and T above it (an ambiguous choice), D above both, X apart.
#include "ui/step_editors/model/ReceiveEditModel.h"
#include "stack/provider/Provider.h"
#include "tests/flowchart/sequence/SmallStackFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using flowtest::CAss;
using flowtest::CPCOs;
using flowtest::Ids;

class ReceiveEditModelTest : public flowtest::CSmallStackTest
{
protected:
    CZuMSActionReceive work;
    CZuMSChanges changes;
    CZuReceiveEditModel Model() { return CZuReceiveEditModel(work, changes, &vars, true, &options); }
    void Expect(std::initializer_list<CZuGnrlzdPDUType> types)
    {
        work.m_ExpectedTypes.RemoveAll();
        for (const CZuGnrlzdPDUType& t : types)
            work.m_ExpectedTypes.Add(t);
    }
};

TEST_F(ReceiveEditModelTest, ANewTypeFollowsTheLastRow)
{
    struct Case
    {
        const char* name;
        std::vector<CZuGnrlzdPDUType> rows;
        CZuGnrlzdPDUType proposed;
    };
    // D registers Query (receivable) then Gone (sendable only).
    const std::vector<Case> cases = {
        {"after a whole PCO its first receivable type", {Whole(L)}, Type(L, &frame)},
        {"the next receivable type, searched cyclically", {Type(D, &query)}, Type(D, &query)},
        {"past the PCO's last type: the next PCO as any PDU", {Type(D, &gone)}, Whole(X)},
        {"the registry's PCOs taken cyclically", {Type(X, &other)}, Whole(L)},
        {"an empty list starts at the first PCO", {}, Whole(L)},
    };
    for (const Case& c : cases) {
        work.m_ExpectedTypes.RemoveAll();
        for (const CZuGnrlzdPDUType& t : c.rows)
            work.m_ExpectedTypes.Add(t);
        EXPECT_TRUE(Model().ProposeNewType() == c.proposed)
            << c.name << ": " << Model().ProposeNewType().GetName().GetString();
    }
}

TEST_F(ReceiveEditModelTest, TheOnlyExpectedTypeCannotBeDeleted)
{
    Expect({Type(D, &query)});
    CZuReceiveEditModel m = Model();
    EXPECT_FALSE(m.CanDeleteType(0));
    EXPECT_FALSE(m.DeleteType(0));
    EXPECT_TRUE(changes.m_Items.empty());
    m.SetExpectedType(1, Whole(U));
    ASSERT_EQ(work.m_ExpectedTypes.GetSize(), 2);
    EXPECT_FALSE(m.CanDeleteType(-1)); // nothing selected
    ASSERT_TRUE(m.DeleteType(0));
    ASSERT_EQ(work.m_ExpectedTypes.GetSize(), 1);
    EXPECT_TRUE(work.m_ExpectedTypes[0] == Whole(U));
    ASSERT_EQ(changes.m_Items.size(), 2u);
    auto* added = dynamic_cast<CZuMSChangeMsgType*>(changes.m_Items[0].get());
    auto* removed = dynamic_cast<CZuMSChangeMsgType*>(changes.m_Items[1].get());
    ASSERT_TRUE(added && removed);
    EXPECT_TRUE(added->m_OldType.IsEmpty());
    EXPECT_TRUE(added->m_NewType == Whole(U));
    EXPECT_TRUE(removed->m_OldType == Type(D, &query));
    EXPECT_TRUE(removed->m_NewType.IsEmpty());
    // Other rows are what the chooser may not pick again.
    EXPECT_EQ(m.OtherTypes(0).GetSize(), 0);
}

TEST_F(ReceiveEditModelTest, ChangingTheTypesDropsPCOsNoLongerBelowThem)
{
    Expect({Type(D, &query)});
    work.m_AdditionalPCOs = List({U, L});
    Model().SetExpectedType(0, Type(U, &seg));
    EXPECT_EQ(Ids(work.m_AdditionalPCOs), "L");
}

TEST_F(ReceiveEditModelTest, SelectedPCOsAreDeletedByIdentity)
{
    Expect({Type(D, &query)});
    work.m_AdditionalPCOs = List({U, T, L});
    CZuReceiveEditModel m = Model();
    // Selection order and repeats do not matter: rows 0 and 2 are U and L.
    EXPECT_EQ(m.DeletePCOs({2, 0, 2, 7}), 2);
    EXPECT_EQ(Ids(work.m_AdditionalPCOs), "T");
    ASSERT_EQ(changes.m_Items.size(), 2u);
    auto* first = dynamic_cast<CZuMSChangeXPCO*>(changes.m_Items[0].get());
    auto* second = dynamic_cast<CZuMSChangeXPCO*>(changes.m_Items[1].get());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->m_OldPCO, U); // from the top
    EXPECT_EQ(second->m_OldPCO, L);
    EXPECT_EQ(first->m_NewPCO, nullptr);
}

TEST_F(ReceiveEditModelTest, CandidatePCOsAndTheInitialChoice)
{
    Expect({Type(D, &query)});
    work.m_AdditionalPCOs = List({U});
    CZuReceiveEditModel m = Model();
    EXPECT_EQ(Ids(m.CandidatePCOs(-1)), "L,T");
    EXPECT_EQ(Ids(m.CandidatePCOs(0)), "L,U,T"); // the row's own PCO stays available
    EXPECT_EQ(m.InitialPCO(0), U);
    EXPECT_EQ(m.InitialPCO(1), L);
    m.SetAdditionalPCO(1, T);
    EXPECT_EQ(Ids(work.m_AdditionalPCOs), "U,T");
    auto* change = dynamic_cast<CZuMSChangeXPCO*>(changes.m_Items.back().get());
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->m_OldPCO, nullptr);
    EXPECT_EQ(change->m_NewPCO, T);
}

TEST_F(ReceiveEditModelTest, ANewPCOStartsFromTheFirstCandidateTheChooserOffers)
{
    // The chooser leaves hidden PCOs out of its list: a hidden first candidate would open it on
    // an empty choice, and only hidden candidates leave nothing to add.
    struct CUnhide
    {
        std::vector<CZuPCO*> pcos;
        ~CUnhide()
        {
            for (CZuPCO* p : pcos)
                p->ClearFlags(CZuPCO::flagHidden);
        }
    } unhide;
    Expect({Type(D, &query)});
    CZuReceiveEditModel m = Model();
    L->AddFlags(CZuPCO::flagHidden);
    unhide.pcos.push_back(L);
    EXPECT_EQ(Ids(m.CandidatePCOs(-1)), "L,U,T");
    EXPECT_EQ(Ids(m.ChoosablePCOs(-1)), "U,T");
    EXPECT_EQ(m.InitialPCO(0), U);
    EXPECT_TRUE(m.CanAddPCO());
    for (CZuPCO* p : {U, T}) {
        p->AddFlags(CZuPCO::flagHidden);
        unhide.pcos.push_back(p);
    }
    EXPECT_EQ(m.InitialPCO(0), nullptr);
    EXPECT_FALSE(m.CanAddPCO());
}

TEST_F(ReceiveEditModelTest, CopiedPCOsTravelByNameAndPasteOnlyCandidates)
{
    Expect({Type(D, &query)});
    work.m_AdditionalPCOs = List({U, L});
    const std::vector<BYTE> payload = Model().CopyPCOs({0, 1});
    ASSERT_FALSE(payload.empty());
    const std::string bytes(payload.begin(), payload.end());
    EXPECT_NE(bytes.find('U'), std::string::npos);
    // No pointer of this process is in the payload.
    for (CZuPCO* p : {U, L}) {
        const uintptr_t address = reinterpret_cast<uintptr_t>(p);
        EXPECT_EQ(bytes.find(std::string(reinterpret_cast<const char*>(&address), sizeof address)), std::string::npos);
    }

    CZuMSActionReceive other(CZuGnrlzdPDUTypes(Type(D, &query)));
    other.m_AdditionalPCOs = List({L});
    CZuMSChanges otherChanges;
    CZuReceiveEditModel target(other, otherChanges, &vars, true, &options);
    const std::vector<int32_t> added = target.PastePCOs(payload.data(), payload.size());
    EXPECT_EQ(added, std::vector<int32_t>({1})); // L was there already
    EXPECT_EQ(Ids(other.m_AdditionalPCOs), "L,U");
    ASSERT_EQ(otherChanges.m_Items.size(), 1u);
    EXPECT_TRUE(target.PastePCOs(payload.data(), payload.size()).empty());

    // A Receive of U cannot take them: nothing lies below U but L.
    CZuMSActionReceive low(CZuGnrlzdPDUTypes(Type(U, &seg)));
    CZuMSChanges lowChanges;
    CZuReceiveEditModel lowModel(low, lowChanges, &vars, true, &options);
    EXPECT_EQ(lowModel.PastePCOs(payload.data(), payload.size()), std::vector<int32_t>({0}));
    EXPECT_EQ(Ids(low.m_AdditionalPCOs), "L");
}

TEST_F(ReceiveEditModelTest, DamagedOrForeignPCOPayloadsPasteNothing)
{
    Expect({Type(D, &query)});
    work.m_AdditionalPCOs = List({U});
    std::vector<BYTE> payload = Model().CopyPCOs({0});
    std::vector<BYTE> foreign = payload;
    for (BYTE& b : foreign)
        if (b == 'U') b = 'Q'; // a PCO this registry does not have
    const std::vector<std::vector<BYTE>> cases = {
        foreign,
        std::vector<BYTE>(payload.begin(), payload.begin() + static_cast<long>(payload.size() / 2)),
        std::vector<BYTE>(40, 0xFF),
        {},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        CZuMSActionReceive r(CZuGnrlzdPDUTypes(Type(D, &query)));
        CZuMSChanges c;
        CZuReceiveEditModel m(r, c, &vars, true, &options);
        EXPECT_TRUE(m.PastePCOs(cases[i].data(), cases[i].size()).empty()) << "case " << i;
        EXPECT_TRUE(r.m_AdditionalPCOs.IsEmpty()) << "case " << i;
        EXPECT_TRUE(c.m_Items.empty()) << "case " << i;
    }
}

TEST_F(ReceiveEditModelTest, TheFirstRecordStartsFromTheFirstTypeLaterOnesFromTheLast)
{
    Expect({Type(D, &query)});
    CZuReceiveEditModel m = Model();
    const CAss first = m.InitialRecord(ZuReceiveList::assignments, 0);
    EXPECT_TRUE(first.m_pduType == Type(D, &query));
    EXPECT_EQ(first.m_nSameTypeIdx, -1);
    EXPECT_EQ(first.m_path.ToStr(), "x"); // the first integer field
    CAss disabled = Ass(Type(D, &query), -1, "v");
    disabled.m_dwFlags |= 1;
    work.m_Assignments.Add(disabled);
    const CAss next = m.InitialRecord(ZuReceiveList::assignments, 1);
    EXPECT_FALSE(next.IsDisabled());
    EXPECT_EQ(next.m_strVarName, "v");
    // A whole PCO: the first type of it that the Receive delivers.
    Expect({Whole(U)});
    EXPECT_TRUE(Model().InitialRecord(ZuReceiveList::instanceKey, 0).m_pduType == Whole(U));
    EXPECT_EQ(Model().InitialRecord(ZuReceiveList::instanceKey, 0).m_path.ToStr(), "x");
}

TEST_F(ReceiveEditModelTest, CommittingARecord)
{
    Expect({Type(D, &query)});
    CZuReceiveEditModel m = Model();
    const CAss a = Ass(Type(D, &query));
    EXPECT_EQ(m.CommitRecord(ZuReceiveList::instanceKey, 0, a), ZuRecordCommit::stored);
    EXPECT_EQ(m.CommitRecord(ZuReceiveList::instanceKey, 1, a), ZuRecordCommit::duplicate);
    EXPECT_EQ(m.CommitRecord(ZuReceiveList::instanceKey, 0, a), ZuRecordCommit::unchanged);
    EXPECT_EQ(work.m_InstanceKey.GetSize(), 1);
    EXPECT_EQ(work.m_Assignments.GetSize(), 0);
    ASSERT_EQ(changes.m_Items.size(), 1u);
    auto* change = dynamic_cast<CZuMSChangeVarAss*>(changes.m_Items[0].get());
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->m_ForSend, 0);
    EXPECT_EQ(change->m_SingleType, 1);
    EXPECT_EQ(change->m_KeyList, 1);
    EXPECT_TRUE(change->m_New == a);
    EXPECT_TRUE(change->m_Old.m_strVarName.IsEmpty());
}

TEST_F(ReceiveEditModelTest, SingleTypeFlag)
{
    struct Case
    {
        std::vector<CZuGnrlzdPDUType> types;
        CPCOs additional;
        int32_t flag;
    };
    const std::vector<Case> cases = {
        {{Type(D, &query)}, {}, 1},
        {{Whole(U)}, {}, 1}, // one registered type
        {{Whole(D)}, {}, 0},
        {{Type(D, &query)}, List({L}), 0},
        {{Type(D, &query), Type(U, &seg)}, {}, 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        work.m_ExpectedTypes.RemoveAll();
        for (const CZuGnrlzdPDUType& t : cases[i].types)
            work.m_ExpectedTypes.Add(t);
        work.m_AdditionalPCOs = cases[i].additional;
        EXPECT_EQ(Model().SingleTypeFlag(), cases[i].flag) << "case " << i;
    }
}

TEST_F(ReceiveEditModelTest, DisableAndEnable)
{
    struct Case
    {
        std::vector<bool> disabled;
        std::vector<int32_t> selected;
        const char* text;
        std::vector<bool> after;
    };
    const std::vector<Case> cases = {
        {{false, false, false}, {0, 2}, "Disable", {true, false, true}},
        {{false, true, false}, {0, 1}, "Enable", {false, false, false}}, // a mix enables all
        {{true, true}, {1}, "Enable", {true, false}},
        {{false}, {}, "Disable", {false}},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        work.m_Assignments.RemoveAll();
        for (bool d : cases[k].disabled) {
            CAss a = Ass(Type(D, &query), -1, "v");
            a.m_dwFlags = d ? 1 : 0;
            work.m_Assignments.Add(a);
        }
        const CString text = CZuReceiveEditModel::DisableText(work.m_Assignments, cases[k].selected);
        EXPECT_EQ(text, cases[k].text) << "case " << k;
        Model().SetDisabled(ZuReceiveList::assignments, cases[k].selected, text);
        for (size_t i = 0; i < cases[k].after.size(); ++i)
            EXPECT_EQ(work.m_Assignments[static_cast<int64_t>(i)].IsDisabled(), cases[k].after[i])
                << "case " << k << " row " << i;
    }
    EXPECT_TRUE(changes.m_Items.empty());
}

TEST_F(ReceiveEditModelTest, SelectedRecordsAreDeletedAsSelected)
{
    Expect({Type(D, &query)});
    for (const char* v : {"a", "b", "c", "d"}) {
        CAss a = Ass(Type(D, &query), -1, v);
        work.m_Assignments.Add(a);
    }
    EXPECT_EQ(Model().DeleteRecords(ZuReceiveList::assignments, {3, 1}), 2);
    ASSERT_EQ(work.m_Assignments.GetSize(), 2);
    EXPECT_EQ(work.m_Assignments[0].m_strVarName, "a");
    EXPECT_EQ(work.m_Assignments[1].m_strVarName, "c");
    ASSERT_EQ(changes.m_Items.size(), 2u);
    EXPECT_EQ(dynamic_cast<CZuMSChangeVarAss*>(changes.m_Items[0].get())->m_Old.m_strVarName, "b");
    EXPECT_EQ(dynamic_cast<CZuMSChangeVarAss*>(changes.m_Items[1].get())->m_Old.m_strVarName, "d");
}

TEST_F(ReceiveEditModelTest, PastingRecordsWithUnknownVariablesIsIncomplete)
{
    Expect({Type(D, &query)});
    CZuEngineRecords::CUDVarAsses copied;
    copied.Add(Ass(Type(D, &query), -1, "v"));
    copied.Add(Ass(Type(D, &query), -1, "nobody"));
    CAss second = Ass(Type(D, &query), -1, "v");
    second.m_dwFlags = 1; // differs from the first by being disabled
    copied.Add(second);
    const std::vector<BYTE> payload = CZuReceiveEditModel::CopyRecords(copied, {0, 1, 2});
    work.m_Assignments.Add(Ass(Type(D, &query), -1, "v"));
    const ZuRecordPaste result = Model().PasteRecords(ZuReceiveList::assignments, payload.data(), payload.size());
    EXPECT_TRUE(result.incomplete);
    EXPECT_EQ(result.added, std::vector<int32_t>({1, 2}));
    ASSERT_EQ(work.m_Assignments.GetSize(), 3);
    EXPECT_TRUE(work.m_Assignments[2].IsDisabled());
    EXPECT_EQ(changes.m_Items.size(), 2u);
    // Everything fitting: complete. Junk: nothing, incomplete.
    const std::vector<BYTE> one = CZuReceiveEditModel::CopyRecords(copied, {0});
    EXPECT_FALSE(Model().PasteRecords(ZuReceiveList::instanceKey, one.data(), one.size()).incomplete);
    const std::vector<BYTE> junk(30, 0x7F);
    const ZuRecordPaste bad = Model().PasteRecords(ZuReceiveList::instanceKey, junk.data(), junk.size());
    EXPECT_TRUE(bad.incomplete);
    EXPECT_TRUE(bad.added.empty());
    EXPECT_EQ(work.m_InstanceKey.GetSize(), 1);
}

TEST_F(ReceiveEditModelTest, AmbiguityCheck)
{
    struct Case
    {
        const char* name;
        std::vector<CZuGnrlzdPDUType> types;
        CPCOs additional;
        bool answer;           // what the user answers the question
        bool passes;           // what the check answers
        int32_t questions;     // how often the question was asked
        int32_t messages;      // how often the user was told that no proposal helps
        const char* additions; // the additional PCOs afterwards
    };
    const std::vector<Case> cases = {
        {"unambiguous", {Type(U, &seg)}, {}, true, true, 0, 0, ""},
        {"settled by the proposal", {Type(D, &query)}, {}, true, true, 1, 0, "U"},
        {"the user declines", {Type(D, &query)}, {}, false, false, 1, 0, ""},
        {"settled already", {Type(D, &query)}, List({T}), true, true, 0, 0, "T"},
        {"both alternatives named", {Type(D, &query)}, List({U, T}), true, true, 0, 0, "U,T"},
    };
    for (const Case& c : cases) {
        work.m_ExpectedTypes.RemoveAll();
        for (const CZuGnrlzdPDUType& t : c.types)
            work.m_ExpectedTypes.Add(t);
        work.m_AdditionalPCOs = c.additional;
        int32_t questions = 0, messages = 0;
        CString question;
        const bool passed = Model().CheckAmbiguity(
            [&](const CString& q) {
                ++questions;
                question = q;
                return questions < 10 && c.answer;
            },
            [&](const CString&) { ++messages; });
        EXPECT_EQ(passed, c.passes) << c.name;
        EXPECT_EQ(questions, c.questions) << c.name;
        EXPECT_EQ(messages, c.messages) << c.name;
        EXPECT_EQ(Ids(work.m_AdditionalPCOs), c.additions) << c.name;
        if (questions) {
            EXPECT_NE(question.Find("cannot determine what PCO to use above L.\nPossible alternatives are \"U\" or "
                                    "\"T\".\n"),
                      -1)
                << c.name << ": " << question.GetString();
            EXPECT_NE(question.Find("Add \"U\" to the additional PCO list?"), -1) << c.name;
        }
    }
}

// A stack model whose answer does not change when the proposal is added, or that finds an
// ambiguity it cannot propose a PCO for: the user is told once and the dialog stays open.
TEST_F(ReceiveEditModelTest, AProposalThatDoesNotSettleTheAmbiguityIsNotAskedAgain)
{
    struct Case
    {
        const char* name;
        CZuPCO* proposal;
        int32_t questions;
        const char* additions;
    };
    const std::vector<Case> cases = {
        {"the same proposal after it was added", U, 1, "U"},
        {"no proposal", nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        Expect({Type(D, &query)});
        work.m_AdditionalPCOs.RemoveAll();
        CZuReceiveEditModel m = Model();
        m.SetAmbiguityFinder([&](const CZuMSActionReceive&, std::unique_ptr<CZuExceptionDV>* report) {
            *report = std::make_unique<CZuProvider::CAmbiguityException>(L, List({U, T}));
            return c.proposal;
        });
        int32_t questions = 0;
        CString told;
        EXPECT_FALSE(m.CheckAmbiguity(
            [&](const CString&) {
                ++questions;
                return questions < 10;
            },
            [&](const CString& text) { told += text; }))
            << c.name;
        EXPECT_EQ(questions, c.questions) << c.name;
        EXPECT_NE(told.Find("No PCO can be proposed that resolves the ambiguity"), -1) << c.name;
        EXPECT_NE(told.Find("above L.\nPossible alternatives are \"U\" or \"T\"."), -1) << c.name;
        EXPECT_EQ(Ids(work.m_AdditionalPCOs), c.additions) << c.name;
    }
}

TEST_F(ReceiveEditModelTest, AssignmentRowsMarkDisabledRecordsOnTheirSide)
{
    CZuEngineRecords::CUDVarAsses records;
    records.Add(Ass(Type(D, &query), -1, "v"));
    CAss off = Ass(Type(D, &query), -1, "w");
    off.m_dwFlags = 1;
    records.Add(off);
    const std::vector<ZuAssRow> receive = ZuAssListRows(records, &vars, nullptr, true);
    ASSERT_EQ(receive.size(), 2u);
    EXPECT_EQ(receive[0].variable, "v");
    EXPECT_FALSE(receive[0].disabled);
    EXPECT_EQ(receive[1].variable, "// w");
    EXPECT_TRUE(receive[1].disabled);
    EXPECT_EQ(receive[1].field.Left(3), receive[0].field.Left(3));
    const std::vector<ZuAssRow> send = ZuAssListRows(records, &vars, nullptr, false);
    EXPECT_EQ(send[1].variable, "w");
    EXPECT_EQ(send[1].field, "// " + receive[1].field);
}

} // namespace
