// Outside bytes of any content and length decode through the wrapper stack without a crash or a
// hang: every failure is a collected decoding error.
#include "FieldTestTypes.h"

#include <gtest/gtest.h>

#include <random>

using namespace ftest;

TEST(Robustness, RandomAndMutatedBytesDecodeToErrorsOnly)
{
    CIPFamilyTypes t;
    std::mt19937 rng(20261217);
    auto seed = t.NewIPv4("10.0.0.1", "10.0.0.2", 6, {});
    SetOctets(seed.get(), "Options", {1, 1, 1, 0});
    const auto base = Octets(Encode(seed.get()));
    const CZuDTD* types[] = {&t.ipv4, &t.udp, &t.tcp, &t.ipv6, CIPv46Address::GetShared()};
    for (int round = 0; round < 3000; ++round) {
        std::vector<int> bytes;
        if (round % 2) {
            bytes = base;
            for (int k = 0; k < 3; ++k)
                bytes[rng() % bytes.size()] = static_cast<int>(rng() & 0xFF);
            bytes.resize(rng() % (bytes.size() + 8), 0x5A);
        } else {
            bytes.resize(rng() % 80);
            for (int& b : bytes)
                b = static_cast<int>(rng() & 0xFF);
        }
        CZuBitString bits = FromOctets(bytes);
        if (round % 7 == 0 && bits.GetLengthInBits() > 3) bits.SetBitLength(bits.GetLengthInBits() - 3);
        for (const CZuDTD* dtd : types) {
            auto v = NewDV(*dtd);
            CZuExceptions errors;
            int32_t pos = 0;
            EXPECT_NO_THROW(v->Decode(bits, pos, &errors, ZU_CS_PRESERVE));
            EXPECT_LE(static_cast<UINT>(pos), bits.GetLengthInBits());
            // A partly decoded value may hold members that were never set: encoding it is refused
            // with "using undefined value" by the value layer, and with nothing else.
            CZuBitString again;
            try {
                v->EncodeSpecific(again, ZU_CS_PRESERVE | ZU_CS_HONOUR_KEPT);
            } catch (const CExceptionEx& e) {
                EXPECT_EQ(e.GetCode(), ZU_ERR_UNDEFINED_VALUE) << e.GetDescription().GetString();
            }
        }
    }
}
