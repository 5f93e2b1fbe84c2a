// Field types that take their sizes from the data: octet 0 picks a type (a table of
// self-delimiting connection records, discriminated self-delimiting primitives, a frame whose
// data is sized by its "Length" field, a packet number sized by its length code, extension-bit
// octets, a header with padding members and a padded bit string); the rest is its encoding. A
// self-delimiting value that decoded without error must encode to bits that decode to an equal
// value; every other type is encoded again and shown.
#include "fieldtypes/fieldtypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct CSizeTypes
{
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDInteger u2{FALSE, 2, TRUE, 0};

    // Self-delimiting: an array of records with strings, an optional member, a union.
    CConsistentUnion choice;
    CConsistentFixedSizeOctetStr secret{8, 32};
    CConsistentStruct record;
    CConsistentArrayWithMap table{&record};
    // Discriminated primitives and their discriminator.
    CConsistentDiscriminateable<CConsistentExtensibleStruct> open{0, 32};
    CConsistentDiscriminateable<CConsistentExtensibleStruct> data{13, 32};
    CConsistentStructTypeDiscr discr;

    // Remote sizes.
    CZuDTDMembered::CSizeDepLinear pnBits{8, 1, 8};
    CIntWithRemoteEncSize pn{32, 1, CZuValPath("Packet Number Length"), &pnBits};
    CZuDTDStruct pnHeader;
    COctetStrWithRemoteSize streamData{1, CZuValPath("Length"), nullptr, TRUE, TRUE};
    CZuDTDStruct frame;

    // Padding.
    CPaddingBits bitPad{8, 1, TRUE};
    CPaddingOctets octetPad{4, TRUE, TRUE, 0};
    CZuDTDStruct padded;

    CSizeTypes()
    {
        choice.AddAlt(CZuIdentified("number"), &u16);
        choice.AddAlt(CZuIdentified("name"), CConsistentCharStr::GetShared());
        record.AddMbr(CZuIdentified("Name"), CConsistentCharStr::GetShared(), FALSE, nullptr);
        record.AddMbr(CZuIdentified("Secret"), &secret, TRUE, nullptr);
        record.AddMbr(CZuIdentified("Data"), CConsistentOctetStr::GetShared(), TRUE, nullptr);
        record.AddMbr(CZuIdentified("Choice"), &choice, FALSE, nullptr);

        open.AddMbr(CZuIdentified("Port"), &u16, FALSE, nullptr);
        open.AddMbr(CZuIdentified("Name"), CConsistentCharStr::GetShared(), TRUE, nullptr);
        data.AddMbr(CZuIdentified("Data"), CConsistentOctetStr::GetShared(), FALSE, nullptr);
        data.AddMbr(CZuIdentified("Records"), &table, TRUE, nullptr);
        discr.AddAlternative(&open, 0, nullptr);
        discr.AddAlternative(&data, 1, nullptr);

        pnHeader.AddMbr(CZuIdentified("Packet Number Length"), &u8, FALSE, nullptr);
        pnHeader.AddMbr(CZuIdentified("Packet Number"), &pn, FALSE, nullptr);
        frame.AddMbr(CZuIdentified("Length"), &u8, FALSE, nullptr);
        frame.AddMbr(CZuIdentified("Stream Data"), &streamData, FALSE, nullptr);

        padded.AddMbr(CZuIdentified("Kind"), &u2, FALSE, nullptr);
        padded.AddMbr(CZuIdentified("Pad Bits"), &bitPad, FALSE, nullptr);
        padded.AddMbr(CZuIdentified("Ext"), COctetStrWithExtBit::GetShared(), FALSE, nullptr);
        padded.AddMbr(CZuIdentified("Pad Octets"), &octetPad, FALSE, nullptr);
    }
};

bool IsSelfDelimiting(int pick)
{
    return pick <= 2;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    static CSizeTypes s_types;
    const CZuBitString bits(data + 1, static_cast<int>(size - 1));
    int pick = data[0] % 7;
    const CZuDTD* dtd = nullptr;
    switch (pick) {
    case 0: dtd = &s_types.table; break;
    case 1:
    case 2: {
        // The discriminator chooses; an unknown id decodes as the first primitive (and fails).
        CString unmatched;
        const int32_t alt = s_types.discr.Get(bits, &unmatched);
        dtd = alt == 1 ? static_cast<const CZuDTD*>(&s_types.data) : &s_types.open;
        break;
    }
    case 3: dtd = &s_types.pnHeader; break;
    case 4: dtd = &s_types.frame; break;
    case 5: dtd = COctetStrWithExtBit::GetShared(); break;
    default: dtd = &s_types.padded; break;
    }
    std::unique_ptr<CZuDV> v(dtd->CreateDV(0, nullptr, -1));
    CZuExceptions errors;
    int32_t pos = 0;
    try {
        v->Decode(bits, pos, &errors, 0);
        if (errors.GetSize() != 0) return 0;
        CZuBitString again;
        v->EncodeSpecific(again, 0);
        if (IsSelfDelimiting(pick)) {
            std::unique_ptr<CZuDV> w(dtd->CreateDV(0, nullptr, -1));
            CZuExceptions errors2;
            int32_t pos2 = 0;
            w->Decode(again, pos2, &errors2, 0);
            if (errors2.GetSize() != 0 || pos2 != static_cast<int32_t>(again.GetLengthInBits())) std::abort();
            if (!w->IsEqualTo(v.get(), 0)) std::abort();
        }
        CString shown;
        v->FormatVal(shown, 0);
    } catch (const CException&) {
    }
    return 0;
}
