// A header block kept in received form is written by the header PDU's own ordering (gathered and
// sorted on the stack, the IEs' members fetched ahead). It must write what the TLV PDU's general
// ordering writes, octet for octet and with the same places: for decoded blocks, repeated headers
// (the elements of "other" between the static entries), a size update, more IEs than the stack
// room holds, IEs added after decoding (no place yet: written first, in member order) and IEs
// removed, each encoded twice (the second time ordered by the places of the first).
#include "tests/http/HTTP2BlockFixture.h"

#include <functional>
#include <gtest/gtest.h>

using namespace h2test;

namespace {

CDefinitions& D()
{
    return CDefinitions::Get();
}

// Every IE's place, in member order (array elements in array order).
std::string Places(const CZuDV* frame)
{
    std::string out;
    const auto* sv = ZuAsStructuredDV(const_cast<CZuDV*>(frame));
    auto add = [&out](const CZuDV* v) {
        const CZuDV::EncPos p = v->GetEncPos();
        out += std::to_string(p.valuePos.first) + "-" + std::to_string(p.valuePos.last) + " ";
    };
    for (int32_t i = D().headers.GetFirstIEIdx(); i >= 0 && i < D().headers.GetMbrCount(); ++i) {
        const CZuDV* m = sv->GetSubVal(i);
        if (m == nullptr) continue;
        if (const auto* arr = ZuAsArrayDV(const_cast<CZuDV*>(m)))
            for (int32_t k = 0; k < arr->GetSize(); ++k)
                add(arr->GetElement(k));
        else
            add(m);
    }
    return out;
}

// An IE of the entry, its members set as given.
void SetIE(CZuDV* ie, std::initializer_list<std::pair<const char*, int64_t>> ints)
{
    for (const auto& [m, n] : ints)
        CZuDVRef(ie, 0).GetSubValByName(m).SetVal(n);
}

// Adds an IE to the frame: the entry's member (an element of it when it is an array).
void AddIE(CZuDV* frame, const char* id, std::initializer_list<std::pair<const char*, int64_t>> ints)
{
    auto* sv = ZuAsStructuredDV(frame);
    const int32_t idx = D().MbrIdx(id);
    ASSERT_GE(idx, 0) << id;
    CZuDV* m = sv->GetOrCreateSubVal(idx, fieldtypes::MbrCreationFlags(sv));
    if (auto* arr = ZuAsArrayDV(m)) {
        arr->SetSize(arr->GetSize() + 1);
        m = arr->GetElement(arr->GetSize() - 1);
    }
    SetIE(m, ints);
}

Bytes Repeated(const char* hex, int times)
{
    Bytes out;
    const Bytes one = Hex(hex);
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), one.begin(), one.end());
    return out;
}

TEST(HTTP2BlockOrder, ReceivedOrderEqualsTheGeneralOrdering)
{
    struct CCase
    {
        const char* what;
        std::vector<Bytes> blocks;
        std::function<void(CZuDV*)> edit;
    };
    const std::vector<Bytes> requests = {Hex("8286 8441 8cf1 e3c2 e5f2 3a6b a0ab 90f4 ff"),
                                         Hex("8286 84be 5886 a8eb 1064 9cbf"),
                                         Hex("8287 85bf 4088 25a8 49e9 5ba9 7d7f 8925 a849 e95b b8e8 b4bf")};
    const CCase cases[] = {
        {"requests", requests, nullptr},
        {"repeated headers and a size update", {Hex("20 8282 8484 4401 2f 4401 2f 82")}, nullptr},
        {"more IEs than the stack room", {Repeated("8286 84", 30)}, nullptr},
        {"IEs added after decoding", requests,
         [](CZuDV* frame) {
             AddIE(frame, ":status = 404", {{"Presentation", 1}, {"Index", 13}});
             AddIE(frame, "other", {{"Presentation", 1}, {"Index", 62}});
         }},
        {"an IE removed after decoding", requests,
         [](CZuDV* frame) {
             const int32_t idx = D().MbrIdx(":method = GET");
             auto* sv = ZuAsStructuredDV(frame);
             ASSERT_NE(sv->GetSubVal(idx), nullptr);
             sv->DeleteSubVal(idx);
         }},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        CSegment seg(1, 40000, 2, 80);
        auto ctx = D().NewContext();
        auto twinCtx = D().NewContext();
        for (const Bytes& block : c.blocks) {
            auto ours = DecodeFrame(ctx.get(), &seg, Frame(kEndHeaders, block), 0, nullptr, ZU_CODE_PRESERVE);
            auto twin = DecodeFrame(twinCtx.get(), &seg, Frame(kEndHeaders, block), 0, nullptr, ZU_CODE_PRESERVE);
            if (c.edit) {
                c.edit(ours.get());
                c.edit(twin.get());
            }
            for (int round = 0; round < 2; ++round) {
                CZuBitString a, b;
                a.AppendBits(0x5A, 8, 0);
                b.AppendBits(0x5A, 8, 0);
                D().headers.EncodeValSpecific(ours.get(), a, ZU_CODE_PRESERVE);
                D().headers.CTLVPDU::EncodeValSpecific(twin.get(), b, ZU_CODE_PRESERVE);
                ASSERT_EQ(ToHex(OctetsOf(a)), ToHex(OctetsOf(b))) << "round " << round;
                ASSERT_EQ(Places(ours.get()), Places(twin.get())) << "round " << round;
                if (!c.edit) {
                    EXPECT_EQ(ToHex(OctetsOf(a)), "5a" + ToHex(Frame(kEndHeaders, block)));
                }
            }
        }
    }
}

} // namespace
