// The array of fixed-size integer records decodes as the spread array over the same record type
// does: on random and cut data, at odd bit positions, alone and inside a length-wrapped
// structure, into fresh values and into values decoded and encoded before, every value's kind,
// flags, positions and text, the errors, the end position and the re-encoding are the same.
#include "FieldTestTypes.h"

#include "fieldtypes/tls/FixedRecordArray.h"
#include "fieldtypes/wrappers/WrappedInLen.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// One value and everything below it, array elements included.
void Dump(const CZuDV* v, std::string& out, int depth)
{
    const CZuDV::EncPos p = v->GetEncPos();
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + std::to_string(static_cast<int>(v->Kind())) + " f" +
           std::to_string(v->GetFlags()) + " h" + std::to_string(v->HasEncPos()) + " [" +
           std::to_string(p.valuePos.first) + ".." + std::to_string(p.valuePos.last) + "] x" +
           std::to_string(p.extraOffset) + " t" + std::to_string(p.tagPos.size()) + " l" +
           std::to_string(p.lenPos.size()) + " " + v->GetDisplayText(TRUE).GetString() + "\n";
    for (int32_t code : {ZU_IDX_RAW_DATA, ZU_IDX_STRAY, ZU_IDX_STRAY_PAST_END})
        if (const CZuDV* s = v->GetPseudoSubVal(code)) {
            out += std::to_string(code);
            Dump(s, out, depth + 1);
        }
    if (!v->GetDTD()->AsMembered() && !v->GetDTD()->AsArray()) return;
    for (int32_t i = 0; i < v->GetSubValCount(); ++i) {
        if (const CZuDV* s = v->GetSubValAt(i))
            Dump(s, out, depth + 1);
        else
            out += std::string(static_cast<size_t>(depth + 1) * 2, ' ') + "-\n";
    }
}

// Decodes the bits from pos into the value; the dump of the value, the errors, the end and the
// re-encoding.
std::string DecodeAndDump(CZuDV* v, const CZuBitString& bits, int32_t pos)
{
    CZuExceptions errors;
    v->Decode(bits, pos, &errors, 0);
    std::string out = "end " + std::to_string(pos) + "\n";
    for (int64_t i = 0; i < errors.GetSize(); ++i)
        out += std::string("error ") + static_cast<const char*>(errors[i]->GetErrorText()) + "\n";
    Dump(v, out, 0);
    CZuBitString enc;
    try {
        v->EncodeSpecific(enc, ZU_CODE_PRESERVE);
    } catch (const CExceptionEx& e) {
        out += std::string("encode error ") + static_cast<const char*>(e.GetErrorText()) + "\n";
    }
    out += "encoded " + std::to_string(enc.GetLengthInBits()) + ":";
    for (UINT i = 0; i < enc.GetLengthInBits(); i += 8) {
        const UINT w = std::min(8u, enc.GetLengthInBits() - i);
        out += " " + std::to_string(enc.GetBits(i, w, 0));
    }
    return out + "\n";
}

struct CMember
{
    int32_t bits;
    bool isUnsigned;
    int32_t order;
    bool named;
};

struct CLayout
{
    const char* label;
    std::vector<CMember> members;
};

// The record types of the cases, the direct ones and some that take the spread array's path.
const CLayout kLayouts[] = {
    {"pair", {{8, true, 0, true}, {8, true, 0, true}}},
    {"one16", {{16, true, 0, false}}},
    {"odd", {{3, true, 0, false}, {13, false, 0, true}, {8, true, 0, false}}},
    {"wide", {{32, true, 0, false}, {24, false, 0, false}}},
    {"lsbFirst", {{8, true, 0, false}, {8, true, 1, false}}},
};

struct CTypes
{
    std::vector<std::unique_ptr<CZuDTD>> owned;
    CZuDTDStruct record;
    std::unique_ptr<CSpreadArray> general;
    std::unique_ptr<CTLSFixedRecordArray> direct;
    CWrapInLen<CStructWithTrailingOpts> generalLen;
    CWrapInLen<CStructWithTrailingOpts> directLen;

    explicit CTypes(const CLayout& layout)
    {
        static const char* const kNames[] = {"first", "second", "third"};
        size_t n = 0;
        for (const CMember& m : layout.members) {
            auto t = std::make_unique<CZuDTDInteger>(FALSE, m.bits, m.isUnsigned ? TRUE : FALSE, m.order);
            if (m.named) {
                t->AddNamedVal(1, CZuIdentified("one"));
                t->AddNamedVal(4, CZuIdentified("four"));
            }
            record.AddMbr(CZuIdentified(kNames[n++]), t.get(), FALSE, nullptr);
            owned.push_back(std::move(t));
        }
        general = std::make_unique<CSpreadArray>(&record);
        direct = std::make_unique<CTLSFixedRecordArray>(&record);
        for (auto [len, array] : {std::pair<CWrapInLen<CStructWithTrailingOpts>*, CZuDTD*>{&generalLen, general.get()},
                                  {&directLen, direct.get()}}) {
            len->AddLenMember(CZuIdentified("length"), 8, -1, nullptr, nullptr, -1, nullptr, 0);
            len->AddMbr(CZuIdentified("list"), array, FALSE, nullptr);
        }
    }
};

CZuBitString RandomBits(std::mt19937& rng, UINT count)
{
    std::vector<int> octets((count + 7) / 8);
    for (int& o : octets)
        o = static_cast<int>(rng() & 0xFF);
    CZuBitString bits = ftest::FromOctets(octets);
    bits.SetBitLength(count, 0);
    return bits;
}

TEST(TLSFixedRecordArray, DecodesAsTheSpreadArray)
{
    std::mt19937 rng(20261228);
    for (const CLayout& layout : kLayouts) {
        CTypes types(layout);
        for (bool wrapped : {false, true})
            for (DWORD flags : {DWORD{0}, DWORD{3}, DWORD{3} | ZU_DV_FULL_ENCPOS})
                for (int round = 0; round < 40; ++round) {
                    SCOPED_TRACE(std::string(layout.label) + (wrapped ? " wrapped" : " bare") + " flags " +
                                 std::to_string(flags) + " round " + std::to_string(round));
                    const CZuDTD& g = wrapped ? static_cast<const CZuDTD&>(types.generalLen) : *types.general;
                    const CZuDTD& d = wrapped ? static_cast<const CZuDTD&>(types.directLen) : *types.direct;
                    std::unique_ptr<CZuDV> gv(g.CreateDV(flags, nullptr, -1));
                    std::unique_ptr<CZuDV> dv(d.CreateDV(flags, nullptr, -1));
                    // Twice into the same values: the second decoding meets the first one's
                    // members and the encodings cached by its re-encoding.
                    for (int pass = 0; pass < 2; ++pass) {
                        const int32_t pos = static_cast<int32_t>(rng() % 4 == 0 ? rng() % 12 : 0);
                        UINT count = static_cast<UINT>(pos) + static_cast<UINT>(rng() % 200);
                        if (rng() % 2) count -= count % 8;
                        CZuBitString bits = RandomBits(rng, count);
                        if (wrapped && count >= static_cast<UINT>(pos) + 8 && rng() % 3) {
                            // A length within the data, or one octet past it.
                            const UINT room = (count - static_cast<UINT>(pos) - 8) / 8;
                            const UINT len = std::min<UINT>(255, static_cast<UINT>(rng() % (room + 2)));
                            bits.SetBits(static_cast<UINT>(pos), len, 8, 0);
                        }
                        EXPECT_EQ(DecodeAndDump(dv.get(), bits, pos), DecodeAndDump(gv.get(), bits, pos));
                    }
                }
    }
}

} // namespace
