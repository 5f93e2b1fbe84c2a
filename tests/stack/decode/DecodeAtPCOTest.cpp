// The decode of a received PDU through a small synthetic stack: a lower layer L whose PDUs carry
// two boxes (hosts a and b), upper layers X and Y above them, Z above X and two equivalent
// layers A1 and A2 above Y (an ambiguous stack).
#include "stack/provider/ValueCopies.h"
#include "stack/stack.h"
#include "tests/stack/support/DecodeSupport.h"
#include "tests/stack/support/PcoBuilder.h"
#include "tests/stack/support/TreeDump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace stacktest;

namespace {

// An Up PDU: tag, length, body.
std::string UpPdu(int tag, const std::string& body)
{
    return std::string(1, static_cast<char>(tag)) + static_cast<char>(body.size()) + body;
}

class DecodeAtPCO : public ::testing::Test
{
protected:
    void SetUp() override
    {
        box.AddMbr(CZuIdentified("len"), &u8, FALSE, nullptr);
        box.AddSizedMbr(CZuIdentified("data"), &octets, "len", box.Adopt(new CZuDTDMembered::CSizeDepLinear(1, 1, 0)));
        low.AddMbr(CZuIdentified("kind"), &u8, FALSE, nullptr);
        low.AddMbr(CZuIdentified("pad1"), &u48, FALSE, nullptr);
        low.AddMbr(CZuIdentified("pad2"), &u48, FALSE, nullptr);
        low.AddMbr(CZuIdentified("a"), &box, FALSE, nullptr);
        low.AddMbr(CZuIdentified("b"), &box, FALSE, nullptr);
        low.AddMbr(CZuIdentified("rest"), &octets, FALSE, nullptr);
        up.AddMbr(CZuIdentified("tag"), &u8, FALSE, nullptr);
        up.AddMbr(CZuIdentified("len"), &u8, FALSE, nullptr);
        up.AddSizedMbr(CZuIdentified("body"), &octets, "len", up.Adopt(new CZuDTDMembered::CSizeDepLinear(1, 1, 0)));

        CPcoArgs la;
        la.flags = CZuPCO::flagSeveralSDUs;
        L = AddTestPCO(reg, "L", la);
        reg.RegisterType(CZuIdentified("Frame"), &low, 0x30, L);
        tLY = Make(L, "data", &kind1NonEmpty, 0, {"b"});
        tLX = Make(L, "data", &kind1, CZuPCO::CTransformer::flagSharedHost, {"a"});
        Y = Add("Y", {tLY});
        X = Add("X", {tLX});
        tXZ = Make(X, "body", &tag9, CZuPCO::CTransformer::flagSharedHost, {});
        tYA1 = Make(Y, "body", &tag7, 0, {});
        tYA2 = Make(Y, "body", &tag7, 0, {});
        Z = Add("Z", {tXZ});
        A1 = Add("A1", {tYA1});
        A2 = Add("A2", {tYA2});
        reg.Finish(0);
        targets = ListOf<CZuPCO*>({A1, A2, Z});
        req.pRegistry = &reg;
        req.pTargets = &targets;
        req.pAllowed = &allowed;
    }

    CZuPCO::CTransformer* Make(CZuPCO* owner, const char* sdu, CZuDC* check, DWORD flags,
                               std::initializer_list<const char*> hosts)
    {
        CArrayEx<CZuValPath> hp;
        for (const char* h : hosts)
            hp.Add(CZuValPath(h));
        owned.push_back(NewTestTransformer(owner, CZuValPath(sdu), check, flags, hp));
        return owned.back().get();
    }
    CZuPCO* Add(const char* id, std::initializer_list<CZuPCO::CTransformer*> down)
    {
        CPcoArgs a;
        for (CZuPCO::CTransformer* t : down)
            a.down.Add(t);
        CZuPCO* p = AddTestPCO(reg, id, a);
        reg.RegisterType(CZuIdentified("PDU"), &up, 0x30, p);
        return p;
    }

    // A lower PDU decoded from its bytes: kind, 12 pad octets, box a, box b, rest.
    std::unique_ptr<CZuDV> Lower(const std::string& a, const std::string& b, const std::string& rest = "", int kind = 1)
    {
        std::string bytes(1, static_cast<char>(kind));
        bytes += std::string(12, '\0');
        bytes += static_cast<char>(a.size()) + a + static_cast<char>(b.size()) + b + rest;
        return DecodeEntire(&low, CZuBitString(bytes.data(), static_cast<int>(bytes.size())));
    }

    // Decodes the value at L into the trees (the value tree takes the value over).
    void Decode(CZuDecodeTrees& trees, std::unique_ptr<CZuDV> v, DWORD flags = 0)
    {
        CZuDecodeLevel level;
        level.pPCO = L;
        level.pValue = v.release();
        level.nodes = trees.Roots();
        level.dwFlags = flags;
        CZuProvider::DecodeAtPCO(req, level);
    }

    CZuDataTypeRegistry reg{1, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u48{FALSE, 48, TRUE, 0};
    CZuDTDOctetStr octets;
    CZuDTDStruct box;
    CRestStruct low;
    CFaultyStruct up;
    CFnDC kind1{[](const CZuDV* v) { return Field(v->GetRoot(), "kind") == 1; }}; // checks the host's PDU
    CFnDC kind1NonEmpty{[](const CZuDV* v) { return Field(v->GetRoot(), "kind") == 1 && Field(v, "len") > 0; }};
    int tag9Checks = 0; // how often the check of X's transformer ran
    CFnDC tag9{[this](const CZuDV* v) {
        ++tag9Checks;
        return Field(v, "tag") == 9;
    }};
    CFnDC tag7{[](const CZuDV* v) { return Field(v, "tag") == 7; }};
    std::vector<std::unique_ptr<CZuPCO::CTransformer>> owned;
    CZuPCO *L = nullptr, *X = nullptr, *Y = nullptr, *Z = nullptr, *A1 = nullptr, *A2 = nullptr;
    CZuPCO::CTransformer *tLX = nullptr, *tLY = nullptr, *tXZ = nullptr, *tYA1 = nullptr, *tYA2 = nullptr;
    CArrayEx<CZuPCO*> targets;
    CArrayEx<CZuPCO*> allowed;
    CZuDecodeRequest req;
};

TEST_F(DecodeAtPCO, SDUsAreDecodedInMessageOrderAndAnAmbiguityStopsOnlyItsBranch)
{
    CZuExceptions ambiguities;
    req.pAmbiguities = &ambiguities;
    CZuDecodeTrees trees(false);
    Decode(trees, Lower(UpPdu(9, UpPdu(5, "\xAA")), UpPdu(7, "\x01\x02")));
    // The candidates come as Y, X; the SDU of X ends first in the message.
    ASSERT_EQ(trees.values->GetChildCount(), 2);
    EXPECT_EQ(trees.pcos.GetChild(0)->GetValue(), X);
    EXPECT_EQ(trees.pcos.GetChild(1)->GetValue(), Y);
    EXPECT_EQ(Field(trees.values->GetChild(0)->GetValue(), "tag"), 9);
    // Z decoded above X; Y is a leaf, its ambiguity collected.
    ASSERT_EQ(trees.values->GetChild(0)->GetChildCount(), 1);
    EXPECT_EQ(trees.pcos.GetChild(0)->GetChild(0)->GetValue(), Z);
    EXPECT_EQ(Field(trees.values->GetChild(0)->GetChild(0)->GetValue(), "tag"), 5);
    EXPECT_EQ(trees.values->GetChild(1)->GetChildCount(), 0);
    ASSERT_EQ(ambiguities.GetSize(), 1);
    EXPECT_EQ(ambiguities[0]->GetCode(), 62011);
    EXPECT_EQ(Str(ambiguities[0]->GetDescription()),
              "specified PCO set is ambiguous - cannot determine what PCO to use above Y; please, specify "
              "explicitly A1 or A2");
    for (CZuTree<int32_t>* n : {trees.errors.GetChild(0), trees.errors.GetChild(1)})
        EXPECT_EQ(n->GetValue(), 0);
}

// Random lower PDUs (boxes of random tags, lengths and bodies, nested PDUs, other kinds) through
// the two candidates of L, decoded on this thread one after another and again each on a thread
// of its own: the SDU lists that a decode level borrows from its thread (those of several
// candidates among them) carry nothing from one PDU or level into another, so both give the
// same trees.
TEST_F(DecodeAtPCO, RandomPDUsThroughSeveralCandidatesGiveWhatAFreshThreadGives)
{
    std::mt19937 rng(2812);
    const int tags[] = {5, 7, 9, 9, 1};
    std::function<std::string(int)> body = [&](int depth) {
        std::string b(rng() % 4, static_cast<char>(rng()));
        if (depth < 2 && rng() % 2) b += UpPdu(tags[rng() % 5], body(depth + 1));
        return b;
    };
    auto decode = [&](const std::string& a, const std::string& b, int kind) {
        CZuExceptions list;
        req.pAmbiguities = &list;
        CZuDecodeTrees trees(true);
        Decode(trees, Lower(a, b, "", kind), ZU_DECODE_ANY_TARGET | 0x7);
        std::string out = "ambiguities " + std::to_string(list.GetSize()) + "\n";
        DumpTrees(trees, out);
        return out;
    };
    req.pTargets = nullptr;
    size_t nodes = 0;
    for (int k = 0; k < 300; ++k) {
        SCOPED_TRACE(k);
        std::string a = rng() % 5 ? UpPdu(tags[rng() % 5], body(0)) : body(1);
        std::string b = rng() % 5 ? UpPdu(tags[rng() % 5], body(0)) : "";
        if (rng() % 3 == 0) a += UpPdu(9, body(1));
        const int kind = rng() % 8 ? 1 : 2;
        const std::string here = decode(a, b, kind);
        std::string apart;
        std::thread([&] { apart = decode(a, b, kind); }).join();
        EXPECT_EQ(here, apart);
        nodes += static_cast<size_t>(std::count(here.begin(), here.end(), '\n'));
    }
    EXPECT_GT(nodes, 300u * 4);
}

// An ambiguity list that is dropped unread gets a bare marker per ambiguity; the decode stops at
// the same places and leaves the same trees as with a list that is read.
TEST_F(DecodeAtPCO, AnUnreadAmbiguityListGetsMarkersAndTheSameTrees)
{
    // The PCOs and tags of a tree in pre-order, with the error flags.
    std::function<std::string(CZuPDUNode*, CZuTree<CZuPCO*>*, CZuTree<int32_t>*)> shape =
        [&](CZuPDUNode* v, CZuTree<CZuPCO*>* p, CZuTree<int32_t>* e) {
            std::string s = p->GetValue() ? p->GetValue()->GetIdText() : "-";
            if (const CZuDV* dv = v->GetValue(); dv && v->GetParent()) {
                try {
                    s += ":" + std::to_string(Field(dv, "tag"));
                } catch (const CException&) {
                    s += ":?";
                }
            }
            s += "/" + std::to_string(e->GetValue()) + "(";
            for (int64_t i = 0; i < v->GetChildCount(); ++i)
                s += shape(v->GetChild(i), p->GetChild(i), e->GetChild(i)) + " ";
            return s + ")";
        };
    struct Case
    {
        const char* name;
        DWORD flags;
        std::string a, b;
    };
    const std::vector<Case> cases = {
        {"structural ambiguity above Y", 0, UpPdu(9, UpPdu(5, "\xAA")), UpPdu(7, "\x01\x02")},
        {"among the applicable ones", ZU_DECODE_ALL_APPLICABLE, UpPdu(9, ""), UpPdu(7, "\x01")},
        {"no ambiguity", 0, UpPdu(9, UpPdu(5, "\xAA")), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shapes[2];
        CZuExceptions lists[2];
        for (int unread = 0; unread < 2; ++unread) {
            req.pAmbiguities = &lists[unread];
            req.bAmbiguitiesUnread = unread != 0;
            CZuDecodeTrees trees(false);
            Decode(trees, Lower(c.a, c.b), c.flags);
            shapes[unread] = shape(trees.values.get(), &trees.pcos, &trees.errors);
        }
        EXPECT_EQ(shapes[1], shapes[0]);
        ASSERT_EQ(lists[1].GetSize(), lists[0].GetSize());
        for (int64_t i = 0; i < lists[0].GetSize(); ++i) {
            const auto* full = dynamic_cast<const CZuProvider::CAmbiguityException*>(lists[0][i]);
            const auto* bare = dynamic_cast<const CZuProvider::CAmbiguityException*>(lists[1][i]);
            ASSERT_NE(full, nullptr);
            ASSERT_NE(bare, nullptr);
            EXPECT_EQ(full->GetPCO(), Y);
            EXPECT_EQ(full->GetUpperPCOs().GetSize(), 2);
            EXPECT_EQ(bare->GetPCO(), nullptr);
            EXPECT_EQ(bare->GetUpperPCOs().GetSize(), 0);
        }
        EXPECT_EQ(lists[0].GetSize(), std::string(c.name) == "no ambiguity" ? 0 : 1);
    }
    req.bAmbiguitiesUnread = false;
}

// Without targets the candidates of a PCO are kept per thread: they follow every change of the
// PCO's upward list, and a list that is read always gets the full ambiguity.
TEST_F(DecodeAtPCO, KeptCandidatesFollowTheUpwardListAndTheAmbiguityList)
{
    req.pTargets = nullptr;
    const DWORD flags = ZU_DECODE_ANY_TARGET | ZU_DECODE_MUTEX_CUT;
    // The PCOs decoded above L (with those above them) and the ambiguities collected.
    auto decode = [&](bool unread, std::string& ambiguity) {
        CZuExceptions list;
        req.pAmbiguities = &list;
        req.bAmbiguitiesUnread = unread;
        CZuDecodeTrees trees(false);
        Decode(trees, Lower(UpPdu(9, UpPdu(5, "\xAA")), UpPdu(7, "\x01\x02")), flags);
        std::string pcos;
        for (int64_t i = 0; i < trees.pcos.GetChildCount(); ++i) {
            pcos += trees.pcos.GetChild(i)->GetValue()->GetIdText();
            for (int64_t k = 0; k < trees.pcos.GetChild(i)->GetChildCount(); ++k)
                pcos += std::string("/") + trees.pcos.GetChild(i)->GetChild(k)->GetValue()->GetIdText();
            pcos += " ";
        }
        ambiguity.clear();
        for (int64_t i = 0; i < list.GetSize(); ++i) {
            const auto* a = dynamic_cast<const CZuProvider::CAmbiguityException*>(list[i]);
            ambiguity += a && a->GetPCO() ? a->GetPCO()->GetIdText() : "bare";
            ambiguity += a ? "(" + std::to_string(a->GetUpperPCOs().GetSize()) + ") " : "? ";
        }
        req.bAmbiguitiesUnread = false;
        return pcos;
    };
    CArrayEx<CZuPCO::CTransformer*>& ups = L->GetTransformersUp();
    int64_t atX = -1;
    for (int64_t i = 0; i < ups.GetSize(); ++i)
        if (ups[i] == tLX) atX = i;
    ASSERT_GE(atX, 0);
    struct CStep
    {
        const char* name;
        bool unread;
        int change; // 0 none, 1 take X's transformer out of L's list, 2 put it back
        const char* pcos;
        const char* ambiguity;
    };
    const CStep steps[] = {
        {"read", false, 0, "X/Z Y ", "Y(2) "},
        {"unread", true, 0, "X/Z Y ", "bare(0) "},
        {"unread again", true, 0, "X/Z Y ", "bare(0) "},
        {"read after unread", false, 0, "X/Z Y ", "Y(2) "},
        {"X's transformer gone", true, 1, "Y ", "bare(0) "},
        {"gone, read", false, 0, "Y ", "Y(2) "},
        {"back again", true, 2, "X/Z Y ", "bare(0) "},
    };
    for (const CStep& st : steps) {
        SCOPED_TRACE(st.name);
        if (st.change == 1) ups.RemoveAt(atX);
        if (st.change == 2) ups.InsertAt(atX, tLX);
        std::string ambiguity;
        EXPECT_EQ(decode(st.unread, ambiguity), st.pcos);
        EXPECT_EQ(ambiguity, st.ambiguity);
        // The public list is always worked out afresh and agrees with the decode's.
        const CArrayEx<CZuPCO::CTransformer*> fresh =
            CZuProvider::CollectCandidateTransformers(L, nullptr, nullptr, flags, nullptr);
        EXPECT_EQ(fresh.GetSize(), ups.GetSize());
    }
}

// A random stack for the kept-candidate tests: n PCOs named P0, P1, ... and 3n transformers from
// a random PCO to another, each with a check and a kind picked from those given; the registry is
// finished. The transformers go to the list, which the caller keeps beyond the registry.
template <size_t C, size_t K, typename Pick>
std::vector<CZuPCO*> BuildRandomStack(CZuDataTypeRegistry& reg,
                                      std::vector<std::unique_ptr<CZuPCO::CTransformer>>& transformers, int n,
                                      CZuDC* const (&checks)[C], const DWORD (&kinds)[K], Pick& pick)
{
    static const char* const names[] = {"P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7"};
    std::vector<CZuPCO*> pcos;
    for (int i = 0; i < n; ++i)
        pcos.push_back(AddTestPCO(reg, names[i]));
    for (int e = 0; e < 3 * n; ++e) {
        const int lower = pick(n);
        const int upper = (lower + 1 + pick(n - 1)) % n;
        transformers.push_back(NewTestTransformer(pcos[static_cast<size_t>(lower)], CZuValPath("Data"),
                                                  checks[pick(static_cast<int>(C))], kinds[pick(static_cast<int>(K))]));
        reg.AttachTransformer(pcos[static_cast<size_t>(upper)], transformers.back().get());
    }
    reg.Finish(0);
    return pcos;
}

// The transformers chosen from the candidates a thread keeps are those that a thread of its own
// (which keeps nothing yet) chooses, on random stacks with random targets, flags, checks and
// transformer kinds, while the upward lists, the stack relations and the targets change in place
// between the choices. Without allowed upper PCOs, an empty list of them collects the same
// candidates as none.
TEST(KeptCandidates, AgreeWithAFreshChoiceOnRandomStacks)
{
    using CT = CZuPCO::CTransformer;
    using CAmbiguity = CZuProvider::CAmbiguityException;
    std::mt19937 rng(20261228);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    CFnDC yes{[](const CZuDV*) { return true; }};
    CFnDC no{[](const CZuDV*) { return false; }};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    const std::unique_ptr<CZuDV> value = ZuNewDV(&u8, 0);
    const DWORD kinds[] = {0, 0, CT::flagWeak, CT::flagMutex, CT::flagNeverImplicit};
    CZuDC* const checks[] = {nullptr, &yes, &no};
    const DWORD flagChoices[] = {ZU_DECODE_ANY_TARGET, ZU_DECODE_MUTEX_CUT, ZU_DECODE_ALL_APPLICABLE};
    // The chosen transformers and the ambiguity (its PCO and upper PCOs, "bare" for a marker).
    auto describe = [](const CArrayEx<CT*>& chosen, const std::unique_ptr<CAmbiguity>& a) {
        std::string text;
        for (const CT* t : chosen)
            text += std::string(t->GetOwner()->GetIdText()) + ">" + t->GetUpper()->GetIdText() + " ";
        if (a) {
            text += "| ";
            text += a->GetPCO() ? a->GetPCO()->GetIdText() : "bare";
            for (const CZuPCO* u : a->GetUpperPCOs())
                text += std::string(" ") + u->GetIdText();
        }
        return text;
    };
    struct CQuery
    {
        CZuPCO* pco;
        DWORD flags;
        bool withTargets;
        bool emptyAllowed;
        bool unread;
        bool withAmbiguity;
    };
    int compared = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<CT>> transformers;
        CZuDataTypeRegistry reg{1, 0};
        const int n = 5 + round % 4;
        const std::vector<CZuPCO*> pcos = BuildRandomStack(reg, transformers, n, checks, kinds, pick);
        CArrayEx<CZuPCO*> targets;
        targets.Add(pcos[0]);
        CArrayEx<CZuPCO*> empty;
        // The same questions step after step, so that the kept lists are asked again.
        std::vector<CQuery> queries;
        for (int q = 0; q < 10; ++q) {
            DWORD flags = 0;
            for (DWORD f : flagChoices)
                if (pick(2)) flags |= f;
            queries.push_back(CQuery{pcos[static_cast<size_t>(pick(n))], flags, pick(4) != 0, pick(2) != 0,
                                     pick(2) != 0, pick(4) != 0});
        }
        auto choose = [&](const CQuery& q) {
            CZuDecodeRequest req;
            req.pRegistry = &reg;
            req.pTargets = q.withTargets ? &targets : nullptr;
            req.pAllowed = q.emptyAllowed ? &empty : nullptr;
            req.bAmbiguitiesUnread = q.unread;
            std::unique_ptr<CAmbiguity> a;
            const CArrayEx<CT*> chosen = CZuProvider::ChooseTransformers(
                req, q.pco, value.get(), nullptr, nullptr, q.flags, 0, -1, q.withAmbiguity ? &a : nullptr);
            return describe(chosen, a);
        };
        for (int step = 0; step < 40; ++step) {
            SCOPED_TRACE(step);
            // A change in place, seen by no registry generation.
            const CQuery& asked = queries[static_cast<size_t>(pick(static_cast<int>(queries.size())))];
            CArrayEx<CT*>& ups = asked.pco->GetTransformersUp();
            switch (pick(4)) {
            case 0:
                // The relation of a target to the upper PCO of one of the asked PCO's transformers.
                if (!targets.IsEmpty() && !ups.IsEmpty()) {
                    CZuPCO* x = targets[pick(static_cast<int>(targets.GetSize()))];
                    const CZuPCO* u = ups[pick(static_cast<int>(ups.GetSize()))]->GetUpper();
                    x->GetRelationRow()[u->GetRegistryIndex()] = static_cast<BYTE>(1 + pick(3));
                }
                break;
            case 1:
                if (ups.GetSize() > 1) {
                    CT* t = ups[0];
                    ups.RemoveAt(0);
                    if (pick(2)) ups.Add(t);
                }
                break;
            case 2:
                targets.RemoveAll();
                for (int k = pick(4); k > 0; --k)
                    targets.Add(pcos[static_cast<size_t>(pick(n))]);
                break;
            default: break;
            }
            std::vector<std::string> kept;
            for (const CQuery& q : queries)
                kept.push_back(choose(q));
            std::vector<std::string> fresh;
            std::thread([&] {
                for (const CQuery& q : queries)
                    fresh.push_back(choose(q));
            }).join();
            EXPECT_EQ(kept, fresh);
            for (const CQuery& q : queries) {
                std::unique_ptr<CAmbiguity> withEmpty, withNone;
                const CArrayEx<CZuPCO*>* t = q.withTargets ? &targets : nullptr;
                EXPECT_EQ(describe(CZuProvider::CollectCandidateTransformers(q.pco, t, &empty, q.flags, &withEmpty),
                                   withEmpty),
                          describe(CZuProvider::CollectCandidateTransformers(q.pco, t, nullptr, q.flags, &withNone),
                                   withNone));
            }
            compared += static_cast<int>(queries.size());
        }
    }
    EXPECT_EQ(compared, 12 * 40 * 10);
}

// With every candidate applicable, the transformers chosen are the candidates collected afresh
// (those leading towards a target, unless any target will do), whatever the thread kept from the
// questions before: on random stacks, asked in turn with target lists that differ in one PCO only
// (the first, the last or
// another) or in their length, short lists and longer ones.
TEST(KeptCandidates, AgreeWithTheGeneralCollectionForTargetListsThatDifferInOnePCO)
{
    using CT = CZuPCO::CTransformer;
    std::mt19937 rng(4051);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    CFnDC yes{[](const CZuDV*) { return true; }};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    const std::unique_ptr<CZuDV> value = ZuNewDV(&u8, 0);
    const DWORD kinds[] = {0, 0, CT::flagWeak, CT::flagMutex, CT::flagNeverImplicit};
    CZuDC* const checks[] = {nullptr, &yes};
    auto describe = [](const CArrayEx<CT*>& list) {
        std::string text;
        for (const CT* t : list)
            text += std::string(t->GetOwner()->GetIdText()) + ">" + t->GetUpper()->GetIdText() + " ";
        return text;
    };
    int compared = 0, differing = 0;
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<CT>> transformers;
        CZuDataTypeRegistry reg{1, 0};
        const int n = 4 + round % 5;
        const std::vector<CZuPCO*> pcos = BuildRandomStack(reg, transformers, n, checks, kinds, pick);
        // Target lists in pairs that differ in one place.
        std::vector<CArrayEx<CZuPCO*>> lists;
        for (int k = 0; k < 6; ++k) {
            CArrayEx<CZuPCO*> a;
            for (int len = 1 + pick(7); len > 0; --len)
                a.Add(pcos[static_cast<size_t>(pick(n))]);
            CArrayEx<CZuPCO*> b = a;
            const int64_t at = k % 3 == 0 ? 0 : k % 3 == 1 ? b.GetSize() - 1 : pick(static_cast<int>(b.GetSize()));
            b[at] = pcos[(static_cast<size_t>(std::find(pcos.begin(), pcos.end(), b[at]) - pcos.begin()) + 1 +
                          static_cast<size_t>(pick(n - 1))) %
                         static_cast<size_t>(n)];
            CArrayEx<CZuPCO*> c = a;
            if (pick(2))
                c.Add(pcos[static_cast<size_t>(pick(n))]);
            else if (c.GetSize() > 1)
                c.RemoveAt(c.GetSize() - 1);
            lists.push_back(a);
            lists.push_back(b);
            lists.push_back(c);
        }
        for (int step = 0; step < 300; ++step) {
            CZuPCO* pco = pcos[static_cast<size_t>(pick(n))];
            const CArrayEx<CZuPCO*>* targets = pick(8) ? &lists[static_cast<size_t>(pick(18))] : nullptr;
            DWORD flags = ZU_DECODE_ALL_APPLICABLE;
            if (pick(2)) flags |= ZU_DECODE_ANY_TARGET;
            if (pick(2)) flags |= ZU_DECODE_MUTEX_CUT;
            SCOPED_TRACE(std::string(pco->GetIdText()) + " step " + std::to_string(step));
            CZuDecodeRequest req;
            req.pRegistry = &reg;
            req.pTargets = targets;
            const CArrayEx<CT*> chosen =
                CZuProvider::ChooseTransformers(req, pco, value.get(), nullptr, nullptr, flags, 0, -1, nullptr);
            CArrayEx<CT*> expected;
            for (CT* t : CZuProvider::CollectCandidateTransformers(pco, targets, nullptr, flags, nullptr)) {
                bool leads = (flags & ZU_DECODE_ANY_TARGET) != 0;
                if (targets)
                    for (const CZuPCO* x : *targets)
                        leads = leads || x == t->GetUpper() || x->GetRelation(t->GetUpper()) > CZuPCO::relNotBelow;
                if (leads) expected.Add(t);
            }
            EXPECT_EQ(describe(chosen), describe(expected));
            if (!expected.IsEmpty()) ++differing;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 16 * 300);
    EXPECT_GT(differing, compared / 4);
}

// The value check that made a transformer applicable to a PDU is not run again when the same
// transformer takes the PDU's SDUs (its one host is the PDU itself).
TEST_F(DecodeAtPCO, TheApplicabilityCheckRunsOncePerPDU)
{
    for (int tag : {9, 5}) {
        SCOPED_TRACE(tag);
        tag9Checks = 0;
        CZuExceptions ambiguities;
        req.pAmbiguities = &ambiguities;
        CZuDecodeTrees trees(false);
        Decode(trees, Lower(UpPdu(tag, UpPdu(5, "\xAA")), ""));
        ASSERT_GE(trees.values->GetChildCount(), 1);
        EXPECT_EQ(trees.pcos.GetChild(0)->GetValue(), X);
        EXPECT_EQ(tag9Checks, 1);
        ASSERT_EQ(trees.values->GetChild(0)->GetChildCount(), tag == 9 ? 1 : 0);
        if (tag == 9) {
            EXPECT_EQ(Field(trees.values->GetChild(0)->GetChild(0)->GetValue(), "tag"), 5);
        }
    }
}

// Of the candidates (Y before X), only those whose checks hold decode, in their order; none
// applicable leaves the PDU a leaf.
TEST_F(DecodeAtPCO, OnlyTheApplicableCandidatesTakeTheirSDUs)
{
    struct Case
    {
        const char* name;
        int kind;
        std::string b;
        std::vector<CZuPCO*> expected;
    };
    const std::vector<Case> cases = {
        {"both", 1, UpPdu(7, "\x01"), {X, Y}},
        {"b empty: only X", 1, "", {X}},
        {"neither", 2, UpPdu(7, "\x01"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZuExceptions ambiguities;
        req.pAmbiguities = &ambiguities;
        CZuDecodeTrees trees(false);
        Decode(trees, Lower(UpPdu(9, ""), c.b, "", c.kind));
        ASSERT_EQ(trees.pcos.GetChildCount(), static_cast<int64_t>(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(trees.pcos.GetChild(static_cast<int64_t>(i))->GetValue(), c.expected[i]);
        EXPECT_EQ(trees.values->GetChildCount(), static_cast<int64_t>(c.expected.size()));
    }
}

TEST_F(DecodeAtPCO, WithoutAListTheAmbiguityEndsTheDecodeAndTheSlotsStay)
{
    CZuPDUNode sentinel;
    std::unique_ptr<CZuDV> ctx = ZuNewDV(&u8, 0);
    CZuCurrentPDUNodeScope nodeScope(&sentinel);
    CZuCurrentEncocoScope ctxScope(ctx.get(), 1);
    CZuDecodeTrees trees(false);
    EXPECT_THROW(Decode(trees, Lower(UpPdu(9, UpPdu(5, "\xAA")), UpPdu(7, "\x01\x02"))),
                 CZuProvider::CAmbiguityException);
    EXPECT_EQ(GetCurrentPDUNode(), &sentinel);
    int32_t fromSplit = 0;
    EXPECT_EQ(GetCurrentEncoco(&fromSplit), ctx.get());
    EXPECT_EQ(fromSplit, 1);
    // A decode that ends normally leaves them too.
    CZuDecodeTrees again(false);
    Decode(again, Lower(UpPdu(9, ""), "", "", 1));
    EXPECT_EQ(GetCurrentPDUNode(), &sentinel);
    EXPECT_EQ(GetCurrentEncoco(), ctx.get());
}

TEST_F(DecodeAtPCO, SDUsWithoutPositionsKeepTheCandidateOrder)
{
    CZuExceptions ambiguities;
    req.pAmbiguities = &ambiguities;
    // A value made by hand: no encoding positions.
    std::unique_ptr<CZuDV> copy = ZuNewDV(&low, 0);
    CZuDVRef r(copy.get(), 0);
    r.GetSubValByName("kind").SetVal(1);
    for (const char* host : {"a", "b"}) {
        const std::string pdu = UpPdu(*host == 'a' ? 9 : 7, "");
        r.GetSubValByName(host).GetSubValByName("len").SetVal(static_cast<int64_t>(pdu.size()));
        r.GetSubValByName(host).GetSubValByName("data").SetBits(CZuBitString(pdu.data(), static_cast<int>(pdu.size())));
    }
    CZuDecodeTrees trees(false);
    Decode(trees, std::move(copy));
    ASSERT_EQ(trees.pcos.GetChildCount(), 2);
    EXPECT_EQ(trees.pcos.GetChild(0)->GetValue(), Y);
    EXPECT_EQ(trees.pcos.GetChild(1)->GetValue(), X);
}

TEST_F(DecodeAtPCO, SeveralPDUsPerSDUAndTheBottomFlagStaysAtTheBottom)
{
    const std::string twoZ = UpPdu(5, "") + UpPdu(5, "\x01");
    const std::string a = UpPdu(9, twoZ) + UpPdu(8, "");
    {
        CZuDecodeTrees trees(false);
        Decode(trees, Lower(a, "", "", 1));
        ASSERT_EQ(trees.values->GetChildCount(), 2);
        EXPECT_EQ(trees.values->GetChild(0)->GetChildCount(), 2);
        EXPECT_EQ(trees.values->GetChild(1)->GetChildCount(), 0);
        EXPECT_EQ(Str(trees.texts.GetChild(0)->GetValue().ToText()), "");
    }
    {
        // Flag 0x4: one PDU in the bottom PDU's SDU, the rest stray data; the level above still
        // finds both PDUs of its SDU.
        const BOOL style = ZuIsLowercaseTextStyle();
        ZuSetTextStyle(1);
        CZuDecodeTrees trees(false);
        Decode(trees, Lower(a, "", "", 1), ZU_DECODE_BOTTOM);
        ASSERT_EQ(trees.values->GetChildCount(), 1);
        EXPECT_EQ(trees.values->GetChild(0)->GetChildCount(), 2);
        EXPECT_EQ(Str(trees.texts.GetChild(0)->GetValue().ToText()), "\r\n\ttrailing stray data past PDU end: 16 bits");
        const CZuDV* stray = trees.values->GetChild(0)->GetValue()->GetPseudoSubVal(ZU_IDX_STRAY_PAST_END);
        ZuSetTextStyle(style);
        ASSERT_NE(stray, nullptr);
        EXPECT_EQ(stray->GetEncPos().valuePos.first, 56);
    }
}

TEST_F(DecodeAtPCO, UndecodableSDUsAndErrorTexts)
{
    CByteDiscr discr;
    discr.map = {{9, 0}};
    CZuPCO* W = nullptr;
    {
        CPcoArgs a;
        a.discrs.Add(&discr);
        auto* t = Make(L, "data", &kind1, 0, {"a"});
        a.down.Add(t);
        W = AddTestPCO(reg, "W", a);
        reg.RegisterType(CZuIdentified("PDU"), &up, 0x30, W);
        reg.Finish(0);
    }
    targets = ListOf<CZuPCO*>({W});
    CZuDecodeTrees trees(false);
    Decode(trees, Lower(UpPdu(0x33, ""), ""));
    ASSERT_EQ(trees.values->GetChildCount(), 1);
    EXPECT_EQ(trees.values->GetChild(0)->GetValue(), nullptr);
    EXPECT_EQ(trees.pcos.GetChild(0)->GetValue(), W);
    EXPECT_EQ(trees.errors.GetChild(0)->GetValue(), 1);
    EXPECT_EQ(Str(trees.texts.GetChild(0)->GetValue().ToText()), "\r\n\tunrecognized W message type");
    // An SDU that decodes with an error at octet 3: the offset counts from the message start.
    up.nFaultOctet = 3;
    CZuDecodeTrees faulty(false);
    Decode(faulty, Lower(UpPdu(9, ""), ""));
    up.nFaultOctet = -1;
    ASSERT_EQ(faulty.values->GetChildCount(), 1);
    EXPECT_NE(faulty.values->GetChild(0)->GetValue(), nullptr);
    EXPECT_EQ(faulty.errors.GetChild(0)->GetValue(), 1);
    EXPECT_EQ(Str(faulty.texts.GetChild(0)->GetValue().ToText()), "\r\n\toctet 17: bad field");
}

TEST_F(DecodeAtPCO, APDUWithoutUpperTransformersIsATreeOfOneNode)
{
    CZuDecodeTrees trees(false);
    Decode(trees, Lower(UpPdu(9, ""), "", "", 2));
    EXPECT_EQ(trees.values->GetChildCount(), 0);
    EXPECT_EQ(trees.pcos.GetValue(), L);
    EXPECT_NE(trees.values->GetValue(), nullptr);
}

TEST_F(DecodeAtPCO, RawBitsStartAtTheGivenTransformer)
{
    const std::string bytes = UpPdu(9, UpPdu(5, ""));
    const CZuBitString bits(bytes.data(), static_cast<int>(bytes.size()));
    CZuDecodeTrees trees(true);
    CZuDecodeLevel level;
    level.pPCO = L;
    level.pGiven = tLX;
    level.pRawBits = &bits;
    level.nodes = trees.Roots();
    level.dwFlags = 0x7;
    CZuProvider::DecodeAtPCO(req, level);
    ASSERT_EQ(trees.values->GetChildCount(), 1);
    EXPECT_EQ(trees.values->GetValue(), nullptr);
    EXPECT_EQ(trees.pcos.GetChild(0)->GetValue(), X);
    EXPECT_EQ(trees.transformers->GetChild(0)->GetValue(), tLX);
    EXPECT_EQ(trees.positions->GetChild(0)->GetValue().nStart, 0);
    EXPECT_EQ(trees.positions->GetChild(0)->GetValue().nEnd, 31);
    ASSERT_EQ(trees.values->GetChild(0)->GetChildCount(), 1);
    EXPECT_EQ(trees.positions->GetChild(0)->GetChild(0)->GetValue().nStart, 16);
    EXPECT_EQ(trees.positions->GetChild(0)->GetChild(0)->GetValue().nEnd, 31);
}

// Upper-PCO selector: answers X, records what it was given.
class CPickX : public CZuProvider::CUpperPCOSelector2
{
public:
    explicit CPickX(const CZuPCO* x) : m_x(x) {}
    const CZuPCO* Select(void*, const CZuPCO*, const CArrayEx<const CZuPCO*>& uppers,
                         const std::vector<CZuReassembledSDU>& sdus, const CZuDV* trial, const CEventList&, CZuPDUNode*,
                         CZuTree<CEventList>*, const CArrayEx<CZuSubPDUIdx>& keyPath) override
    {
        ++calls;
        uppersSeen = uppers.GetSize();
        sduCount = static_cast<int>(sdus.size());
        trialTag = trial ? Field(trial, "tag") : -1;
        keys = keyPath.GetSize();
        return m_x;
    }
    int calls = 0;
    int64_t uppersSeen = 0;
    int sduCount = 0;
    int64_t trialTag = -2;
    int64_t keys = 0;

private:
    const CZuPCO* m_x;
};

TEST_F(DecodeAtPCO, UpperPCOSelectorDecidesOnATrialDecodeAndItsHooksAreUndone)
{
    CPickX pick(X);
    CZuUpperPCOSelectors sels{{L, &pick}};
    req.pUpperSelectors = &sels;
    std::map<CZuSubPDUIdx, int64_t> caught;
    CZuPCO::CHookNewInt<int64_t> hook(CZuValPath("tag"), &caught);
    CZuProvider::CHooks hooks;
    hooks[Y] = CZuPCO::CHooks(&hook);
    req.pHooks = &hooks;
    CZuDecodeTrees trees(false);
    Decode(trees, Lower(UpPdu(9, ""), UpPdu(7, "")));
    EXPECT_EQ(pick.calls, 1);
    EXPECT_EQ(pick.uppersSeen, 2);
    EXPECT_EQ(pick.sduCount, 1);
    EXPECT_EQ(pick.trialTag, 7); // the first applicable candidate leads to Y
    EXPECT_EQ(pick.keys, 2);
    EXPECT_TRUE(caught.empty());
    ASSERT_EQ(trees.pcos.GetChildCount(), 1);
    EXPECT_EQ(trees.pcos.GetChild(0)->GetValue(), X);
}

class CResolver : public CZuProvider::CResolversSelector2
{
public:
    int32_t Select(void*, const CZuPCO*, CZuPDUNode*, CZuTree<CEventList>*, CArrayEx<CZuPCO*>& out) override
    {
        ++calls;
        if (answer) out.Add(only);
        return answer;
    }
    int32_t answer = 0;
    CZuPCO* only = nullptr;
    int calls = 0;
};

TEST_F(DecodeAtPCO, ResolverSelectorNamesTheAllowedUpperPCOs)
{
    CZuExceptions ambiguities;
    req.pAmbiguities = &ambiguities;
    CResolver r;
    r.only = X;
    CZuResolversSelectors sels{{L, &r}};
    req.pResolvers = &sels;
    {
        CZuDecodeTrees trees(false);
        Decode(trees, Lower(UpPdu(9, ""), UpPdu(7, "")));
        EXPECT_EQ(trees.pcos.GetChildCount(), 2); // answer 0: nothing changes
    }
    r.answer = 1;
    CZuDecodeTrees trees(false);
    Decode(trees, Lower(UpPdu(9, ""), UpPdu(7, "")));
    ASSERT_EQ(trees.pcos.GetChildCount(), 1);
    EXPECT_EQ(trees.pcos.GetChild(0)->GetValue(), X);
    EXPECT_EQ(r.calls, 2);
}

// Z has no upward transformers of its own: N's transformer from Z is not in Z's list. Only allowed
// upper PCOs, the request's or a resolver selector's, take Z's SDU up to N; every entry at Z is
// counted whichever way the choice goes.
TEST_F(DecodeAtPCO, APCOWithoutUpwardTransformersGoesUpOnlyWhereAllowedPCOsLead)
{
    CZuPCO::CTransformer* tZN = Make(Z, "body", nullptr, 0, {});
    CPcoArgs na;
    na.flags = CZuPCO::flagNoAppendUp;
    na.down.Add(tZN);
    CZuPCO* N = AddTestPCO(reg, "N", na);
    reg.RegisterType(CZuIdentified("PDU"), &up, 0x30, N);
    reg.Finish(0);
    ASSERT_TRUE(Z->GetTransformersUp().IsEmpty());
    targets.Add(N);
    CResolver r;
    r.only = N;
    CZuResolversSelectors sels{{Z, &r}};
    struct CCase
    {
        const char* name;
        bool allowN;
        bool resolver;
        int32_t answer;
        const char* chain;
    };
    const CCase cases[] = {
        {"nothing allowed", false, false, 0, "X/Z"},
        {"N allowed", true, false, 0, "X/Z/N"},
        {"resolver names N", false, true, 1, "X/Z/N"},
        {"resolver names none", false, true, 0, "X/Z"},
        {"both", true, true, 0, "X/Z/N"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        allowed.RemoveAll();
        if (c.allowN) allowed.Add(N);
        r.answer = c.answer;
        req.pResolvers = c.resolver ? &sels : nullptr;
        CZuVisitCounters visits;
        req.pVisits = &visits;
        CZuExceptions ambiguities;
        req.pAmbiguities = &ambiguities;
        CZuDecodeTrees trees(false);
        Decode(trees, Lower(UpPdu(9, UpPdu(5, UpPdu(3, ""))), ""));
        std::string chain;
        for (const CZuTree<CZuPCO*>* node = &trees.pcos; node->GetChildCount() > 0; node = node->GetChild(0))
            chain += std::string(chain.empty() ? "" : "/") + node->GetChild(0)->GetValue()->GetIdText();
        EXPECT_EQ(chain, c.chain);
        EXPECT_EQ(ambiguities.GetSize(), 0);
        EXPECT_NE(visits.entries.find(Z), visits.entries.end());
        EXPECT_EQ(visits.entries.find(N) != visits.entries.end(), std::string(c.chain) == "X/Z/N");
    }
    req.pVisits = nullptr;
    req.pResolvers = nullptr;
}

TEST_F(DecodeAtPCO, CaptureTreesCarryTransformersPositionsAndNumbers)
{
    CZuDecodeTrees trees(true);
    CZuVisitCounters visits;
    req.pVisits = &visits;
    CZuExceptions ambiguities;
    req.pAmbiguities = &ambiguities;
    Decode(trees, Lower(UpPdu(9, UpPdu(5, "")), UpPdu(7, "")), 0x7);
    ASSERT_EQ(trees.values->GetChildCount(), 2);
    EXPECT_EQ(trees.transformers->GetValue(), nullptr);
    EXPECT_EQ(trees.positions->GetValue().nStart, 0);
    EXPECT_EQ(trees.transformers->GetChild(0)->GetValue(), tLX);
    EXPECT_EQ(trees.transformers->GetChild(1)->GetValue(), tLY);
    // X's PDU begins after kind, 12 pad octets and box a's length: octet 14.
    EXPECT_EQ(trees.positions->GetChild(0)->GetValue().nStart, 112);
    EXPECT_EQ(trees.positions->GetChild(0)->GetValue().nEnd, 112 + 32 - 1);
    EXPECT_EQ(trees.positions->GetChild(0)->GetChild(0)->GetValue().nStart, 128);
    EXPECT_EQ(trees.reass->GetChildCount(), 2);
    EXPECT_EQ(trees.eventLists->GetChildCount(), 2);
    EXPECT_EQ(visits.entries.at(L), 0);
    EXPECT_EQ(visits.entries.at(X), 0);
}

// With the detailed flag the bits tree holds each PDU's own octets, in the nodes that stand for
// the PDUs (the bits node of a PDU is a copy the trees own: it outlives the decode's lists).
TEST_F(DecodeAtPCO, DetailedCaptureTreesKeepEachPDUsOwnBits)
{
    CZuDecodeTrees trees(true);
    CZuVisitCounters visits;
    req.pVisits = &visits;
    CZuExceptions ambiguities;
    req.pAmbiguities = &ambiguities;
    Decode(trees, Lower(UpPdu(9, UpPdu(5, "\xAA")), ""), 0x7 | ZU_DECODE_DETAILED);
    ASSERT_EQ(trees.values->GetChildCount(), 1);
    ASSERT_EQ(trees.bits->GetChildCount(), 1);
    const auto octetsOf = [](const CZuBitString& b) {
        std::string s;
        for (UINT i = 0; i < b.GetLengthInBits() / 8; ++i)
            s += static_cast<char>(b.GetOctetAt(i));
        return s;
    };
    const CZuTree<CZuBitString>* x = trees.bits->GetChild(0);
    EXPECT_EQ(x->GetValue().GetLengthInBits() % 8, 0u);
    EXPECT_EQ(octetsOf(x->GetValue()), UpPdu(9, UpPdu(5, "\xAA")));
    ASSERT_EQ(x->GetChildCount(), 1);
    EXPECT_EQ(octetsOf(x->GetChild(0)->GetValue()), UpPdu(5, "\xAA"));
    // Every tree of the capture has a node per PDU.
    EXPECT_EQ(trees.reass->GetChild(0)->GetChildCount(), 1);
    EXPECT_EQ(trees.events->GetChild(0)->GetChildCount(), 1);
    EXPECT_EQ(trees.eventLists->GetChild(0)->GetChildCount(), 1);
}

// Runs of PDUs in one SDU, decoded into the capture trees: each PDU's node has its own bits and
// its position as a plain reading of the bytes places them (a PDU of X at its octet in box a, the
// PDUs of Z at theirs in the body of a tag-9 PDU; the first PDU of a run stands at its whole SDU).
TEST_F(DecodeAtPCO, CaptureTreesPlaceEveryPDUOfARunOnRandomRuns)
{
    std::mt19937 rng(20261228);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const auto octetsOf = [](const CZuBitString& b) {
        std::string s;
        for (UINT i = 0; i < b.GetLengthInBits() / 8; ++i)
            s += static_cast<char>(b.GetOctetAt(i));
        return s;
    };
    const auto expectAt = [](const CZuTree<CZuEncPosRec>* n, int32_t start, size_t octets, int round) {
        EXPECT_EQ(n->GetValue().nStart, start) << "round " << round;
        EXPECT_EQ(n->GetValue().nEnd, start + static_cast<int32_t>(octets) * 8 - 1) << "round " << round;
    };
    const auto octetsIn = [](const std::vector<std::string>& run) {
        size_t n = 0;
        for (const std::string& p : run)
            n += p.size();
        return n;
    };
    int64_t pdus = 0;
    for (int round = 0; round < 300; ++round) {
        // Box a: a run of PDUs of X, those with tag 9 carrying a run of PDUs of Z.
        std::vector<std::string> xs;
        std::vector<std::vector<std::string>> zs;
        std::string a;
        const int nx = 1 + pick(5);
        for (int i = 0; i < nx; ++i) {
            std::vector<std::string> run;
            std::string body;
            const bool carries = pick(3) != 0;
            if (carries)
                for (int k = 1 + pick(3); k > 0; --k) {
                    run.push_back(UpPdu(pick(2) ? 5 : 9, std::string(static_cast<size_t>(pick(4)), 'z')));
                    body += run.back();
                }
            else
                body = std::string(static_cast<size_t>(pick(5)), 'x');
            xs.push_back(UpPdu(carries ? 9 : 8, body));
            zs.push_back(run);
            a += xs.back();
        }
        CZuDecodeTrees trees(true);
        CZuVisitCounters visits;
        req.pVisits = &visits;
        CZuExceptions ambiguities;
        req.pAmbiguities = &ambiguities;
        Decode(trees, Lower(a, ""), 0x3 | ZU_DECODE_DETAILED);
        ASSERT_EQ(trees.values->GetChildCount(), nx) << "round " << round;
        ASSERT_EQ(trees.positions->GetChildCount(), nx) << "round " << round;
        ASSERT_EQ(trees.bits->GetChildCount(), nx) << "round " << round;
        // Box a's data begins after kind, 12 pad octets and the box's length: octet 14.
        int32_t at = 112;
        for (int i = 0; i < nx; ++i) {
            const CZuTree<CZuEncPosRec>* xp = trees.positions->GetChild(i);
            const CZuTree<CZuBitString>* xb = trees.bits->GetChild(i);
            expectAt(xp, i == 0 ? 112 : at, i == 0 ? a.size() : xs[i].size(), round);
            EXPECT_EQ(octetsOf(xb->GetValue()), xs[i]) << "round " << round;
            EXPECT_EQ(trees.pcos.GetChild(i)->GetValue(), X);
            EXPECT_EQ(trees.errors.GetChild(i)->GetValue(), 0) << "round " << round;
            const int nz = static_cast<int>(zs[i].size());
            ASSERT_EQ(trees.values->GetChild(i)->GetChildCount(), nz) << "round " << round;
            ASSERT_EQ(xp->GetChildCount(), nz) << "round " << round;
            ASSERT_EQ(xb->GetChildCount(), nz) << "round " << round;
            EXPECT_EQ(trees.reass->GetChild(i)->GetChildCount(), nz);
            EXPECT_EQ(trees.eventLists->GetChild(i)->GetChildCount(), nz);
            int32_t zAt = at + 16;
            for (int k = 0; k < nz; ++k) {
                expectAt(xp->GetChild(k), k == 0 ? at + 16 : zAt, k == 0 ? octetsIn(zs[i]) : zs[i][k].size(), round);
                EXPECT_EQ(octetsOf(xb->GetChild(k)->GetValue()), zs[i][k]) << "round " << round;
                EXPECT_EQ(trees.pcos.GetChild(i)->GetChild(k)->GetValue(), Z);
                zAt += static_cast<int32_t>(zs[i][k].size()) * 8;
                ++pdus;
            }
            at += static_cast<int32_t>(xs[i].size()) * 8;
            ++pdus;
        }
    }
    EXPECT_GT(pdus, 1500);
}

TEST(HardDecodeError, SoftErrorsAreNamed)
{
    struct
    {
        const char* text;
        int32_t hard;
    } cases[] = {{"octet 3: value too large", 1},
                 {"Incorrect Checksum 0x1234", 0},
                 {"record DECRYPTION FAILED", 0},
                 {"decompression failed at 7", 0},
                 {"", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ZuIsHardDecodeError(c.text), c.hard) << c.text;
}

} // namespace

namespace {

TEST_F(DecodeAtPCO, EquivalentImplicitTransformersAreAmbiguousUnlessMutexOnesCutThemBack)
{
    std::unique_ptr<CZuProvider::CAmbiguityException> found;
    auto cands = CZuProvider::CollectCandidateTransformers(Y, &targets, &allowed, 0, &found);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetPCO(), Y);
    EXPECT_EQ(found->GetUpperPCOs().GetSize(), 2);
    CArrayEx<const CZuPCO*> visited;
    auto above = CZuProvider::FindAmbiguityAbove(L, visited, &targets);
    ASSERT_NE(above, nullptr);
    EXPECT_EQ(above->GetPCO(), Y);
    // A mutex transformer from Y: with flag 0x2 the equivalent ones are cut back to it.
    CZuPCO::CTransformer* mutex = Make(Y, "body", &tag7, CZuPCO::CTransformer::flagMutex, {});
    CPcoArgs ma;
    ma.down.Add(mutex);
    CZuPCO* m = AddTestPCO(reg, "M", ma);
    reg.RegisterType(CZuIdentified("PDU"), &up, 0x30, m);
    reg.Finish(0);
    targets.Add(m);
    found.reset();
    cands = CZuProvider::CollectCandidateTransformers(Y, &targets, &allowed, ZU_DECODE_MUTEX_CUT, &found);
    EXPECT_EQ(found, nullptr);
    ASSERT_EQ(cands.GetSize(), 1);
    EXPECT_EQ(cands[0], mutex);
    // Without the flag the ambiguity stays.
    cands = CZuProvider::CollectCandidateTransformers(Y, &targets, &allowed, 0, &found);
    EXPECT_NE(found, nullptr);
}

} // namespace
