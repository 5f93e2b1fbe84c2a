// The caches that bind member names to member indexes (the look-up by name, the index cache of
// paths and constraints, member names of the wrappers, the mandatory-member list and counts worked
// out from a member table) answer for the member table as it stands: after members were moved
// while their count stayed, after a member was replaced by another name, for another descriptor
// of the same count, and for a descriptor made again where another one was destroyed; the length
// wrapper reads its length member where it now is.
#include "FieldTestTypes.h"

#include "datatypes/model/MbrIdxCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace ftest;

namespace {

using fieldtypes::CMandatoryMbrs;
using fieldtypes::CMbrName;
using fieldtypes::CMbrTableCount;
using CMbr = CZuDTDMembered::CMbr;

// A member written "?Name" is optional, "Name" mandatory.
CMbr MakeMbr(const std::string& spec)
{
    const bool optional = !spec.empty() && spec[0] == '?';
    const CZuIdentified id(CString(spec.substr(optional ? 1 : 0).c_str()), CString(), CString(), CZuDocReference());
    return CMbr(id, CZuDTDInteger::Default(), optional ? ZU_MBR_OPTIONAL : ZU_MBR_MANDATORY);
}

void Fill(CZuDTDStruct& s, const std::vector<std::string>& specs)
{
    for (const std::string& m : specs)
        s.InsertMbr(MakeMbr(m), s.GetMbrCount());
}

int32_t CountOptionals(const CZuDTDMembered* dtd)
{
    int32_t n = 0;
    for (int32_t i = 0; i < dtd->GetMbrCount(); ++i)
        n += dtd->GetMbr(i).nKind == ZU_MBR_OPTIONAL ? 1 : 0;
    return n;
}

std::vector<int32_t> MandatoryOf(const CZuDTDMembered* dtd)
{
    std::vector<int32_t> idx;
    for (int32_t i = 0; i < dtd->GetMbrCount(); ++i)
        if (dtd->GetMbr(i).nKind == ZU_MBR_MANDATORY) idx.push_back(i);
    return idx;
}

// How the descriptor asked second comes from the one asked first.
enum class EHow
{
    Edit,   // the same descriptor with its member table edited
    Other,  // another descriptor, both alive
    Remade, // the first destroyed, the second made in its storage
};

struct CEdit
{
    enum EOp
    {
        Insert,
        Remove,
        Alias,
    } op;
    int32_t pos;      // Insert, Remove
    const char* name; // Insert: member spec; Alias: the alias of member "B"
};

struct CCase
{
    const char* label;
    EHow how;
    std::vector<std::string> before;
    std::vector<CEdit> edits;       // EHow::Edit
    std::vector<std::string> after; // the members the caches are asked about at last
};

const CCase kCases[] = {
    {"a member inserted in front, the last removed",
     EHow::Edit,
     {"A", "?B", "C", "D"},
     {{CEdit::Insert, 0, "X"}, {CEdit::Remove, 4, nullptr}},
     {"X", "A", "?B", "C"}},
    {"the first removed, a member appended",
     EHow::Edit,
     {"A", "?B", "?C", "D"},
     {{CEdit::Remove, 0, nullptr}, {CEdit::Insert, 3, "?X"}},
     {"?B", "?C", "D", "?X"}},
    {"a member replaced by another name",
     EHow::Edit,
     {"A", "?B", "C", "D"},
     {{CEdit::Remove, 1, nullptr}, {CEdit::Insert, 1, "Y"}},
     {"A", "Y", "C", "D"}},
    {"the first member renamed as a later one",
     EHow::Edit,
     {"A", "B", "C", "?D"},
     {{CEdit::Remove, 0, nullptr}, {CEdit::Insert, 0, "?C"}},
     {"?C", "B", "C", "?D"}},
    {"the first member removed", EHow::Edit, {"A", "?B", "C", "D"}, {{CEdit::Remove, 0, nullptr}}, {"?B", "C", "D"}},
    {"a member inserted between two", EHow::Edit, {"A", "B", "C"}, {{CEdit::Insert, 1, "?X"}}, {"A", "?X", "B", "C"}},
    {"an alias added", EHow::Edit, {"A", "B", "C", "D"}, {{CEdit::Alias, 0, "Q"}}, {"A", "B", "C", "D"}},
    {"another descriptor in another order", EHow::Other, {"A", "?B", "C", "D"}, {}, {"D", "C", "?B", "A"}},
    {"a descriptor made again in the storage of one destroyed",
     EHow::Remade,
     {"A", "B", "?C", "D"},
     {},
     {"?C", "D", "A", "B"}},
};

// Every name asked: the members before and after, an alias and one name no member has.
std::vector<std::string> NamesOf(const CCase& c)
{
    std::set<std::string> names{"Absent", "Q"};
    for (const auto* list : {&c.before, &c.after})
        for (const std::string& m : *list)
            names.insert(m.substr(m[0] == '?' ? 1 : 0));
    return {names.begin(), names.end()};
}

// The caches under test, primed on one descriptor and asked about another state.
struct CCaches
{
    explicit CCaches(const std::vector<std::string>& names)
        : texts(names), idxCache(names.size()), mbrNames(names.size())
    {
        for (size_t i = 0; i < names.size(); ++i)
            mbrNames[i].Set(CString(names[i].c_str()));
    }
    // Asks every cache about dtd and compares with the answers of model, a descriptor of the same
    // members made afresh and never asked before.
    void Check(const CZuDTDMembered* dtd, const CZuDTDMembered* model, const std::string& at) const
    {
        for (size_t i = 0; i < texts.size(); ++i) {
            const char* name = texts[i].c_str();
            const int32_t want = model->GetMbrIdxByName(name);
            EXPECT_EQ(dtd->GetMbrIdxByName(name), want) << at << ": look-up by name of " << name;
            EXPECT_EQ(idxCache[i].Lookup(dtd, name), want) << at << ": index cache of " << name;
            EXPECT_EQ(mbrNames[i].Resolve(dtd), want) << at << ": member name " << name;
        }
        EXPECT_EQ(mandatory.Get(dtd), MandatoryOf(model)) << at << ": mandatory members";
        EXPECT_EQ(optionals.Get(dtd, [&] { return CountOptionals(dtd); }), CountOptionals(model))
            << at << ": optional member count";
    }
    std::vector<std::string> texts; // the name texts stay at their addresses
    std::vector<CZuMbrIdxCache> idxCache;
    std::vector<CMbrName> mbrNames;
    CMandatoryMbrs mandatory;
    CMbrTableCount optionals;
};

TEST(MemberTableCaches, AnswerForTheMemberTableAsItStands)
{
    // The models stay alive to the end: no descriptor asked later takes the address of one.
    std::vector<std::unique_ptr<CZuDTDStruct>> models;
    auto model = [&](const std::vector<std::string>& specs, const char* alias) {
        models.push_back(std::make_unique<CZuDTDStruct>());
        Fill(*models.back(), specs);
        if (alias) models.back()->AddMbrAlias("B", alias);
        return models.back().get();
    };
    for (const CCase& c : kCases) {
        SCOPED_TRACE(c.label);
        const CCaches caches(NamesOf(c));
        std::optional<CZuDTDStruct> first;
        first.emplace();
        Fill(*first, c.before);
        caches.Check(&*first, model(c.before, nullptr), "before");
        // Asked twice: the second answers come from the caches.
        caches.Check(&*first, model(c.before, nullptr), "before, again");

        const char* alias = nullptr;
        CZuDTDStruct other;
        const CZuDTDStruct* asked = nullptr;
        switch (c.how) {
        case EHow::Edit:
            for (const CEdit& e : c.edits) {
                if (e.op == CEdit::Insert) first->InsertMbr(MakeMbr(e.name), e.pos);
                if (e.op == CEdit::Remove) first->RemoveMbr(e.pos);
                if (e.op == CEdit::Alias) first->AddMbrAlias("B", alias = e.name);
            }
            asked = &*first;
            break;
        case EHow::Other:
            Fill(other, c.after);
            asked = &other;
            break;
        case EHow::Remade:
            first.reset();
            first.emplace();
            Fill(*first, c.after);
            asked = &*first;
            break;
        }
        const CZuDTDStruct* after = model(c.after, alias);
        caches.Check(asked, after, "after");
        caches.Check(asked, after, "after, again");
        if (c.how == EHow::Other) caches.Check(&*first, model(c.before, nullptr), "the first again");
    }
}

// The length wrapper keeps the places of its length member and covered range: after the
// structure's members moved with their count unchanged, a decode reads the length where the
// member now is, as a structure built with those members does.
TEST(MemberTableCaches, LengthWrapperReadsTheLengthWhereItNowIs)
{
    using LenStruct = CWrapInLen<CZuDTDStruct>;
    CZuDTDInteger u8(FALSE, 8, TRUE, 0);
    CRestOctets rest;
    // "Length" is the length member, "Data" takes the rest, any other member is one octet.
    auto build = [&](LenStruct& st, const std::vector<const char*>& names) {
        for (const char* n : names) {
            if (std::string(n) == "Length")
                st.AddLenMember(CZuIdentified(n), 8, -1, nullptr, nullptr, -1, nullptr, 0);
            else
                st.AddMbr(CZuIdentified(n), std::string(n) == "Data" ? static_cast<CZuDTD*>(&rest) : &u8, FALSE,
                          nullptr);
        }
    };
    const struct
    {
        const char* label;
        std::vector<const char*> before;
        std::vector<CEdit> edits; // Insert names a one-octet member
        std::vector<const char*> after;
        std::vector<int> input;
    } cases[] = {
        {"a member inserted in front of the length, one after it removed",
         {"Length", "A", "Data"},
         {{CEdit::Insert, 0, "Head"}, {CEdit::Remove, 2, nullptr}},
         {"Head", "Length", "Data"},
         {7, 2, 0xA, 0xB}},
        {"the member in front of the length removed, one inserted after it",
         {"A", "Length", "Data"},
         {{CEdit::Remove, 0, nullptr}, {CEdit::Insert, 1, "B"}},
         {"Length", "B", "Data"},
         {3, 9, 0xA, 0xB}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        LenStruct edited;
        build(edited, c.before);
        auto first = NewDV(edited);
        Decode(first.get(), FromOctets(c.input));
        for (const CEdit& e : c.edits) {
            if (e.op == CEdit::Insert)
                edited.InsertMbr(CMbr(CZuIdentified(e.name), &u8, ZU_MBR_MANDATORY), e.pos);
            else
                edited.RemoveMbr(e.pos);
        }
        LenStruct model;
        build(model, c.after);
        auto got = NewDV(edited);
        auto want = NewDV(model);
        EXPECT_EQ(Decode(got.get(), FromOctets(c.input)), Decode(want.get(), FromOctets(c.input)));
        EXPECT_EQ(Text(got.get()), Text(want.get()));
    }
}

} // namespace
