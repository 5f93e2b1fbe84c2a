// Values that die with their container: a structure's members and an array's elements go when
// the container is deleted, each released as deleting it on its own releases it, whatever its
// class (plain integers and size values, integers of another layer, fields, strings with fields
// and without, nested values) and whatever it holds besides its content (a script face, a full
// encoding position, a cached encoding, a raw-data value, sender options). Deleting the container
// is compared with deleting an identical tree one value at a time, the innermost first.
#include "datatypes/datatypes.h"
#include "datatypes/model/DVStrings.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// What the objects of the test record when they die.
struct CDeaths
{
    int integers = 0;
    int caches = 0;
    int opts = 0;
};
CDeaths g_deaths;

// The counted integers made and not yet deleted.
int g_alive = 0;

// An integer value of another layer that records its making and its death.
class CCountedInteger : public CZuDVInteger
{
public:
    CCountedInteger(CZuDTDInteger* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
        : CZuDVInteger(dtd, creationFlags, parent, idx)
    {
        ++g_alive;
    }
    ~CCountedInteger() override
    {
        ++g_deaths.integers;
        --g_alive;
    }
};

// An integer descriptor of another layer whose values are counted integers.
class CCountedIntegerDTD : public CZuDTDInteger
{
public:
    CCountedIntegerDTD() : CZuDTDInteger(FALSE, 8, TRUE, 0) {}
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override
    {
        return std::make_unique<CCountedInteger>(const_cast<CCountedIntegerDTD*>(this), creationFlags, parent, idx);
    }
};

class CCountedCache : public CZuDV::CEncCache
{
public:
    CCountedCache() : CEncCache(7) {}
    ~CCountedCache() override { ++g_deaths.caches; }
    const CZuBitString* GetBits() const override { return &m_bits; }
    std::unique_ptr<CEncCache> Clone() const override { return std::make_unique<CCountedCache>(); }

private:
    CZuBitString m_bits;
};

class CCountedOpts : public CZuDTD::CXSenderOpts
{
public:
    ~CCountedOpts() override { ++g_deaths.opts; }
    std::unique_ptr<CXSenderOpts> Clone() const override { return std::make_unique<CCountedOpts>(); }
};

struct CTypes
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger s16{FALSE, 16, FALSE, 1};
    CCountedIntegerDTD counted;
    CZuDTDBoolean flag;
    CZuDTDCharStr text;
    CZuDTDArray list{&u8};
    CZuDTDArray countedList{&counted};
    CZuDTDStruct pair;
    CZuDTDOctetStr fielded;
    CZuDTDOctetStr oneField;
    CZuDTDOctetStr octets;
    CZuDTDBitStr bits;
    CZuDTDStruct all;

    CTypes()
    {
        pair.AddMbr(CZuIdentified("x"), &u8, FALSE, nullptr);
        pair.AddMbr(CZuIdentified("y"), &counted, FALSE, nullptr);
        fielded.AddField(CZuIdentified("a"), &u8);
        fielded.AddField(CZuIdentified("f"), &flag);
        oneField.AddField(CZuIdentified("c"), &counted);
        all.AddMbr(CZuIdentified("i"), &u8, FALSE, nullptr);
        all.AddMbr(CZuIdentified("w"), &s16, FALSE, nullptr);
        all.AddMbr(CZuIdentified("k"), &counted, FALSE, nullptr);
        all.AddMbr(CZuIdentified("length"), &u8, FALSE, nullptr);
        all.AddSizedMbr(CZuIdentified("body"), &text, "length", all.Adopt(new CZuDTDMembered::CSizeDepLinear(1, 1, 0)));
        all.AddMbr(CZuIdentified("b"), &flag, FALSE, nullptr);
        all.AddMbr(CZuIdentified("l"), &list, TRUE, nullptr);
        all.AddMbr(CZuIdentified("cl"), &countedList, TRUE, nullptr);
        all.AddMbr(CZuIdentified("p"), &pair, FALSE, nullptr);
        all.AddMbr(CZuIdentified("fo"), &fielded, FALSE, nullptr);
        all.AddMbr(CZuIdentified("of"), &oneField, TRUE, nullptr);
        all.AddMbr(CZuIdentified("os"), &octets, TRUE, nullptr);
        all.AddMbr(CZuIdentified("bs"), &bits, TRUE, nullptr);
        all.AddMbr(CZuIdentified("di"), CZuDTDInteger::Default(), TRUE, nullptr);
        all.AddMbr(CZuIdentified("r"), CZuDTDReal::Default(), TRUE, nullptr);
        ZuFinishDTDTree(&all);
    }
};

// One value's extras, drawn from a seed so that two identical trees get the same ones.
struct CExtras
{
    bool face = false;
    bool fullPos = false;
    bool cache = false;
    bool rawData = false;
    bool opts = false;
};

CExtras DrawExtras(std::mt19937& rng)
{
    CExtras e;
    // Most values hold nothing besides their content, as decoded members do.
    if (rng() % 3 != 0) return e;
    e.face = rng() % 3 == 0;
    e.fullPos = rng() % 2 == 0;
    e.cache = rng() % 2 == 0;
    e.rawData = rng() % 4 == 0;
    e.opts = rng() % 3 == 0;
    return e;
}

void GiveExtras(CZuDV* v, const CExtras& e, std::vector<IDispatch*>& faces, CTypes& t)
{
    if (e.face) faces.push_back(v->GetIDispatch(true));
    if (e.fullPos) {
        CZuDV::EncPos pos(3, 9);
        pos.tagPos.push_back(CZuEncRange{3, 0, 2});
        v->StoreEncPos(pos);
    }
    if (e.cache) v->SetEncCache(std::make_unique<CCountedCache>());
    if (e.rawData) v->SetPseudoSubVal(ZU_IDX_RAW_DATA, t.counted.CreateDV(0, nullptr, 0));
    if (e.opts) v->SetXSenderOpts(std::make_unique<CCountedOpts>());
}

// Every value of the tree below root (the root itself too) in pre-order.
void Collect(CZuDV* v, std::vector<CZuDV*>& out)
{
    out.push_back(v);
    for (int32_t i = 0; i < v->GetSubValCount(); ++i)
        if (CZuDV* s = v->GetSubValAt(i)) Collect(s, out);
}

// A full structure with arrays of random lengths; the extras of every value drawn from the seed.
std::unique_ptr<CZuDV> MakeTree(CTypes& t, uint32_t seed, std::vector<IDispatch*>& faces)
{
    std::mt19937 rng(seed);
    auto root = t.all.CreateDV(0, nullptr, -1);
    auto* s = static_cast<CZuDVStructured*>(root.get());
    for (int32_t i = 0; i < s->GetMbrPlaceCount(); ++i)
        if (rng() % 5 != 0) s->GetOrCreateSubVal(i, 0);
    for (int32_t i = 0; i < s->GetMbrPlaceCount(); ++i) {
        CZuDV* m = s->GetMbrPlace(i);
        if (m && m->IsArrayKind()) static_cast<CZuDVArray*>(m)->SetSize(rng() % 9);
        // Strings of a few octets (fields over them made where the string has them).
        if (m && m->IsFieldedKind()) {
            ZuAsSizedDV(m)->SetSize(static_cast<int32_t>(rng() % 4 + 1) * 8);
            auto* f = static_cast<CZuDVStructured*>(m);
            for (int32_t j = 0; j < f->GetMbrPlaceCount(); ++j)
                if (rng() % 4 != 0) f->GetOrCreateSubVal(j, 0);
        }
    }
    std::vector<CZuDV*> all;
    Collect(root.get(), all);
    for (CZuDV* v : all)
        GiveExtras(v, DrawExtras(rng), faces, t);
    return root;
}

// Empties a value one member at a time, in place order (each member emptied the same way before it
// is deleted), an array's elements in index order.
void EmptyOneByOne(CZuDV* v)
{
    if (v->IsArrayKind()) {
        auto& elements = static_cast<CZuDVArray*>(v)->Elements();
        for (int64_t j = 0; j < elements.GetSize(); ++j) {
            if (elements[j]) EmptyOneByOne(elements[j].get());
            elements[j].reset();
        }
    } else if (v->IsStructuredKind()) {
        auto* s = static_cast<CZuDVStructured*>(v);
        for (int32_t i = 0; i < s->GetMbrPlaceCount(); ++i) {
            if (CZuDV* m = s->GetMbrPlace(i)) EmptyOneByOne(m);
            s->DeleteSubVal(i);
        }
    }
}

// Deletes the tree's values one by one, the innermost first.
void DeleteOneByOne(std::unique_ptr<CZuDV> root)
{
    EmptyOneByOne(root.get());
    root.reset();
}

struct CAfterRelease
{
    int alive = 0; // counted integers made and not deleted
    CDeaths deaths;
    int64_t keptBlocks = 0;
    std::vector<bool> detached;
};

CAfterRelease Release(CTypes& t, uint32_t seed, bool oneByOne)
{
    const int alive = g_alive;
    std::vector<IDispatch*> faces;
    auto root = MakeTree(t, seed, faces);
    g_deaths = CDeaths{};
    const int64_t kept = static_cast<int64_t>(ZuGetBlockPoolStats().kept);
    if (oneByOne)
        DeleteOneByOne(std::move(root));
    else
        root.reset();
    CAfterRelease r;
    r.alive = g_alive - alive;
    r.deaths = g_deaths;
    r.keptBlocks = static_cast<int64_t>(ZuGetBlockPoolStats().kept) - kept;
    for (IDispatch* f : faces) {
        r.detached.push_back(CZuIDispatchImplWoTI::FromIDispatch(f) == nullptr);
        f->Release();
    }
    return r;
}

TEST(OwnedRelease, ContainersReleaseTheirValuesAsDeletingEachDoes)
{
    CTypes t;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        const CAfterRelease whole = Release(t, seed, false);
        const CAfterRelease each = Release(t, seed, true);
        EXPECT_EQ(0, whole.alive);
        EXPECT_EQ(0, each.alive);
        EXPECT_EQ(each.deaths.integers, whole.deaths.integers);
        EXPECT_EQ(each.deaths.caches, whole.deaths.caches);
        EXPECT_EQ(each.deaths.opts, whole.deaths.opts);
        EXPECT_EQ(each.keptBlocks, whole.keptBlocks);
        EXPECT_EQ(each.detached, whole.detached);
        for (bool d : whole.detached)
            EXPECT_TRUE(d);
    }
}

// The extras of plain integers and size values die with them; a counted integer's own
// destructor runs wherever it sits.
TEST(OwnedRelease, ExtrasOfPlainMembersDie)
{
    CTypes t;
    auto root = t.all.CreateDV(0, nullptr, -1);
    auto* s = static_cast<CZuDVStructured*>(root.get());
    int integers = 0;
    for (int32_t i = 0; i < s->GetMbrPlaceCount(); ++i) {
        CZuDV* m = s->GetOrCreateSubVal(i, 0);
        if (!m->IsIntegerKind()) continue;
        ++integers;
        m->SetEncCache(std::make_unique<CCountedCache>());
        m->SetXSenderOpts(std::make_unique<CCountedOpts>());
        m->SetPseudoSubVal(ZU_IDX_RAW_DATA, t.counted.CreateDV(0, nullptr, 0));
    }
    CZuDV* length = s->GetMbrPlace(3);
    ASSERT_EQ(typeid(CZuDVSize), typeid(*length));
    ASSERT_EQ(typeid(CZuDVInteger), typeid(*s->GetMbrPlace(0)));
    ASSERT_EQ(typeid(CCountedInteger), typeid(*s->GetMbrPlace(2)));
    g_deaths = CDeaths{};
    root.reset();
    EXPECT_EQ(integers, g_deaths.caches);
    EXPECT_EQ(integers, g_deaths.opts);
    // Each integer's raw-data value and the counted member itself.
    EXPECT_EQ(integers + 1, g_deaths.integers);
}

} // namespace
