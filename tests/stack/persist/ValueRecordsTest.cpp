// Stored form of values, PDU trees, value arrays, type references and registered-type
// constraints: exact bytes of the current records, older versions from hand-built bytes, the
// legacy renames, unknown types skipped or dropped, the option word and the bounded readers.
#include "foundation/bits/TextStyle.h"
#include "stack/stack.h"
#include "tests/stack/support/PcoBuilder.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/TraceTail.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <random>

using namespace stacktest;
using zutest::BytesOfHex;
using zutest::HexOf;

namespace {

// Two-octet text length prefix and bytes of a narrow text, as hex.
std::string Text(const std::string& s)
{
    std::string h;
    char b[3];
    std::snprintf(b, sizeof b, "%02X", static_cast<unsigned>(s.size()));
    h += b;
    h += HexOf(std::vector<BYTE>(s.begin(), s.end()));
    return h;
}

class ValueRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pdu.AddMbr(CZuIdentified("A"), &u8, FALSE, nullptr);
        pdu.AddMbr(CZuIdentified("B"), &u16, FALSE, nullptr);
        other.AddMbr(CZuIdentified("X"), &u8, FALSE, nullptr);
        ethCtl = AddTestPCO(reg, "Ethernet Control");
        reg.RegisterType(CZuIdentified("Data Request"), &pdu, 0x30, ethCtl);
        nbss = AddTestPCO(reg, "NBSS");
        reg.RegisterType(CZuIdentified("SESSION MESSAGE"), &other, 0x30, nbss);
        nss = AddTestPCO(reg, "NetBIOS Session Service");
        reg.RegisterType(CZuIdentified("SESSION MESSAGE"), &third, 0x30, nss);
        third.AddMbr(CZuIdentified("Y"), &u8, FALSE, nullptr);
        reg.Finish(0);
        ZuSetCurrentRegistry(&reg);
    }
    void TearDown() override
    {
        ZuSetCurrentRegistry(nullptr);
        ZuSetTextStyle(0);
        ZuReleaseHandedOutCopies();
    }

    std::unique_ptr<CZuDV> MakePDU(int64_t a, int64_t b)
    {
        auto v = pdu.CreateDV(16, nullptr, -1);
        CZuDVRef(v.get(), 0).GetRefByPath(CZuValPath("A"))->SetValueFromText(std::to_string(a).c_str(), nullptr, 0);
        CZuDVRef(v.get(), 0).GetRefByPath(CZuValPath("B"))->SetValueFromText(std::to_string(b).c_str(), nullptr, 0);
        return v;
    }
    static int64_t Get(const CZuDV* v, const char* name)
    {
        CZuDV* m = CZuDVRef(v, 1).FindByPathReadOnly(CZuValPath(name));
        return m ? CZuDVRef(m, 1).GetVal64() : -1;
    }
    std::vector<BYTE> Store(const CZuDV* v, DWORD encFlags = 0, const CZuDTD* type = nullptr)
    {
        return zutest::StoreToBytes([&](CArchive& ar) {
            std::unique_ptr<CZuDV> slot(const_cast<CZuDV*>(v));
            SerializeDV(slot, ar, 0, encFlags, type, 16);
            (void)slot.release();
        });
    }
    std::unique_ptr<CZuDV> Load(const std::vector<BYTE>& bytes, DWORD skip = 0, DWORD encFlags = 0,
                                const CZuDTD* type = nullptr)
    {
        std::unique_ptr<CZuDV> slot;
        zutest::LoadFromBytes(bytes, [&](CArchive& ar) { SerializeDV(slot, ar, skip, encFlags, type, 16); });
        return slot;
    }
    // Reads and answers the archive cause (0 when nothing was raised) and the PCO text.
    int CauseOf(const std::function<void(CArchive&)>& read, CString* pco = nullptr, CString* type = nullptr,
                const std::vector<BYTE>* bytes = nullptr)
    {
        try {
            zutest::LoadFromBytes(*bytes, read);
        } catch (const CZuArchiveException& e) {
            if (pco) *pco = e.m_strPcoName;
            if (type) *type = e.m_strDataTypeName;
            return e.m_cause;
        } catch (const CArchiveException& e) {
            return 1000 + e.m_cause;
        }
        return 0;
    }

    CZuDataTypeRegistry reg{1, 0};
    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger u16{FALSE, 16, TRUE, 0};
    CZuDTDStruct pdu, other, third;
    CZuPCO* ethCtl = nullptr;
    CZuPCO* nbss = nullptr;
    CZuPCO* nss = nullptr;
};

const std::string kTypeRef = "01" + Text("Ethernet Control") + Text("Data Request");

TEST_F(ValueRecords, WireRecordBytesAndRoundTrip)
{
    auto v = MakePDU(1, 0x0203);
    const std::vector<BYTE> bytes = Store(v.get());
    EXPECT_EQ(HexOf(bytes), "08"
                            "00000000"
                            "0000000000000000" +
                                kTypeRef +
                                "1800"
                                "010203"
                                "0000"
                                "0000");
    auto back = Load(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetDTD(), &pdu);
    EXPECT_EQ(Get(back.get(), "A"), 1);
    EXPECT_EQ(Get(back.get(), "B"), 0x0203);
}

TEST_F(ValueRecords, OlderValueVersionsRead)
{
    struct CCase
    {
        const char* name;
        std::string hex;
    };
    const CCase cases[] = {
        {"v7", "07"
               "00000000"
               "0000000000000000" +
                   kTypeRef +
                   "1800"
                   "050607"
                   "0000"
                   "0000"},
        {"v6 32-bit reference", "06"
                                "00000000"
                                "00000000" +
                                    kTypeRef +
                                    "1800"
                                    "050607"
                                    "0000"
                                    "0000"},
        {"v4 without custom parts", "04"
                                    "00000000"
                                    "00000000" +
                                        kTypeRef +
                                        "1800"
                                        "050607"
                                        "0000"},
        {"v1 without placeholders", "01"
                                    "00000000"
                                    "00000000" +
                                        kTypeRef +
                                        "1800"
                                        "050607"},
        {"v0 with type reference version 0", "00"
                                             "00000000"
                                             "00000000"
                                             "00" +
                                                 kTypeRef.substr(2) +
                                                 "1800"
                                                 "050607"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One more record follows, so a misread length shows.
        std::vector<BYTE> bytes = BytesOfHex(c.hex + c.hex);
        zutest::LoadFromBytes(bytes, [&](CArchive& ar) {
            for (int k = 0; k < 2; ++k) {
                std::unique_ptr<CZuDV> slot;
                SerializeDV(slot, ar, 0, 0, nullptr, 16);
                ASSERT_NE(slot, nullptr);
                EXPECT_EQ(Get(slot.get(), "A"), 5);
                EXPECT_EQ(Get(slot.get(), "B"), 0x0607);
            }
            EXPECT_EQ(ar.GetRemaining(), 0u);
        });
    }
}

TEST_F(ValueRecords, NewerVersionsRaise257)
{
    auto readValue = [&](CArchive& ar) {
        std::unique_ptr<CZuDV> slot;
        SerializeDV(slot, ar, 1, 0, nullptr, 16);
    };
    auto readTree = [&](CArchive& ar) {
        CZuObjectPDUTree t;
        ZuSerializePDUTree(t, ar, TRUE, 0);
    };
    auto readRef = [&](CArchive& ar) {
        CZuGnrlzdPDUType t;
        ZuSerializeGnrlzdPDUType(ar, t);
    };
    const std::vector<BYTE> v9 = BytesOfHex("09000000000000000000000000");
    const std::vector<BYTE> t3 = BytesOfHex("0300000000");
    const std::vector<BYTE> r2 = BytesOfHex("02" + Text("Ethernet Control") + Text(""));
    EXPECT_EQ(CauseOf(readValue, nullptr, nullptr, &v9), 257);
    EXPECT_EQ(CauseOf(readTree, nullptr, nullptr, &t3), 257);
    EXPECT_EQ(CauseOf(readRef, nullptr, nullptr, &r2), 257);
    CMemFile file(v9.data(), v9.size());
    CArchive ar(&file, CArchive::load);
    ar.m_strFileName = "flow.qdl";
    try {
        readValue(ar);
        FAIL();
    } catch (const CZuArchiveException& e) {
        EXPECT_EQ(e.m_strFileName, "flow.qdl");
        EXPECT_EQ(ZuGetStackArchiveMessage(e), "\"flow.qdl\" file is possibly created with a more recent version of "
                                               "the software.\nPlease contact manufacturer to receive the upgrade.");
    }
}

TEST_F(ValueRecords, LegacyNamesAndLookups)
{
    struct CCase
    {
        const char* pco;
        const char* type;
        int textStyle;
        int cause;
        const CZuPCO* expectPCO;
        const char* missing;
    };
    const CCase cases[] = {
        {"Ethernet L1", "Frame", 0, 0, ethCtl, ""},
        {"ethernet control", "data request", 0, 0, ethCtl, ""}, // lookups compare as identifiers
        {"NETBIOS", "", 1, 0, nbss, ""},
        {"NETBIOS", "", 0, 0, nss, ""},
        {"NetBIOS Session Service", "", 1, 0, nbss, ""},
        {"CIFS", "", 0, 258, nullptr, "SMB1"},
        {"ethernet l1", "", 0, 258, nullptr, "ethernet l1"}, // renames compare exactly
        {"Ethernet Control", "Nope", 0, 256, nullptr, "Nope"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.pco) + "/" + c.type);
        ZuSetTextStyle(c.textStyle);
        const std::vector<BYTE> bytes = BytesOfHex("01" + Text(c.pco) + Text(c.type));
        CZuGnrlzdPDUType t;
        CString pco, type;
        EXPECT_EQ(CauseOf([&](CArchive& ar) { ZuSerializeGnrlzdPDUType(ar, t); }, &pco, &type, &bytes), c.cause);
        if (c.cause == 0) {
            EXPECT_EQ(t.GetPCO(), c.expectPCO);
            if (*c.type) {
                EXPECT_EQ(t.GetDTD(), &pdu);
            }
        } else if (c.cause == 258) {
            EXPECT_EQ(pco, c.missing);
        } else {
            EXPECT_EQ(type, c.missing);
            EXPECT_EQ(pco, "Ethernet Control");
        }
    }
    CZuArchiveException e(ZU_ARCH_UNKNOWN_PCO, "x.qdl", "SMB1");
    EXPECT_EQ(ZuGetStackArchiveMessage(e),
              "\"x.qdl\" file can't be opened due to lack of support for 'SMB1' protocol (PCO) in this product.");
}

TEST_F(ValueRecords, PCOAsTypeAndWholePCOValueRecord)
{
    const std::vector<BYTE> bytes = zutest::StoreToBytes([&](CArchive& ar) { ZuWritePCOAsType(ar, nbss); });
    EXPECT_EQ(HexOf(bytes), "01" + Text("NBSS") + Text(""));
    zutest::LoadFromBytes(bytes, [&](CArchive& ar) { EXPECT_EQ(ZuReadPCOAsType(ar), nbss); });
    // A value record naming a whole PCO has no type: cause 256 unless it may be skipped.
    const std::vector<BYTE> whole = BytesOfHex("08"
                                               "00000000"
                                               "0000000000000000"
                                               "01" +
                                               Text("NBSS") + Text("") +
                                               "0000"
                                               "0000"
                                               "0000");
    EXPECT_EQ(CauseOf(
                  [&](CArchive& ar) {
                      std::unique_ptr<CZuDV> s;
                      SerializeDV(s, ar, 0, 0, nullptr, 16);
                  },
                  nullptr, nullptr, &whole),
              256);
    EXPECT_EQ(Load(whole, 1), nullptr);
}

TEST_F(ValueRecords, SkipUnknownKeepsStreamAligned)
{
    auto v = MakePDU(7, 8);
    std::vector<BYTE> good = Store(v.get());
    std::vector<BYTE> unknown = BytesOfHex("08"
                                           "00000000"
                                           "0000000000000000"
                                           "01" +
                                           Text("Gone") + Text("T") +
                                           "1000"
                                           "ABCD"
                                           "0000"
                                           "0000");
    std::vector<BYTE> both = unknown;
    both.insert(both.end(), good.begin(), good.end());
    zutest::LoadFromBytes(both, [&](CArchive& ar) {
        std::unique_ptr<CZuDV> a, b;
        SerializeDV(a, ar, 1, 0, nullptr, 16);
        EXPECT_EQ(a, nullptr);
        SerializeDV(b, ar, 1, 0, nullptr, 16);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(Get(b.get(), "A"), 7);
    });
    // Records below version 6 may not skip.
    std::vector<BYTE> old = BytesOfHex("05"
                                       "00000000"
                                       "00000000"
                                       "01" +
                                       Text("Gone") + Text("T") +
                                       "1000"
                                       "ABCD"
                                       "0000"
                                       "0000");
    CString pco;
    EXPECT_EQ(CauseOf(
                  [&](CArchive& ar) {
                      std::unique_ptr<CZuDV> s;
                      SerializeDV(s, ar, 1, 0, nullptr, 16);
                  },
                  &pco, nullptr, &old),
              258);
    EXPECT_EQ(pco, "Gone");
}

TEST_F(ValueRecords, TreesStoreEmptyAndDropUnknownChildren)
{
    CZuObjectPDUTree empty;
    std::vector<BYTE> bytes = zutest::StoreToBytes([&](CArchive& ar) { ZuSerializePDUTree(empty, ar, FALSE, 0); });
    EXPECT_EQ(HexOf(bytes), "0201000000");
    CZuObjectPDUTree filled(TRUE, MakePDU(1, 2).release());
    zutest::LoadFromBytes(bytes, [&](CArchive& ar) { ZuSerializePDUTree(filled, ar, FALSE, 0); });
    EXPECT_TRUE(filled.IsEmptyTree());

    // Root, three children; the second one's type is not registered.
    CZuDTDStruct stray;
    stray.AddMbr(CZuIdentified("Z"), &u8, FALSE, nullptr);
    CZuObjectPDUTree tree(TRUE, MakePDU(1, 1).release());
    for (int k = 0; k < 3; ++k) {
        auto* child = new CZuPDUNode(k == 1 ? stray.CreateDV(16, nullptr, -1).release() : MakePDU(10 + k, 0).release());
        tree.InsertChild(child);
    }
    tree.GetChild(2)->InsertChild(new CZuPDUNode(MakePDU(99, 0).release()));
    bytes = zutest::StoreToBytes([&](CArchive& ar) { ZuSerializePDUTree(tree, ar, TRUE, 0); });
    CZuObjectPDUTree back;
    zutest::LoadFromBytes(bytes, [&](CArchive& ar) { ZuSerializePDUTree(back, ar, TRUE, 0); });
    ASSERT_EQ(back.GetChildCount(), 2);
    EXPECT_EQ(Get(back.GetValue(), "A"), 1);
    EXPECT_EQ(Get(back.GetChild(0)->GetValue(), "A"), 10);
    EXPECT_EQ(Get(back.GetChild(1)->GetValue(), "A"), 12);
    ASSERT_EQ(back.GetChild(1)->GetChildCount(), 1);
    EXPECT_EQ(Get(back.GetChild(1)->GetChild(0)->GetValue(), "A"), 99);
    // Without the flag the unknown type fails the read (cause 258: the empty PCO identifier).
    CZuObjectPDUTree strict;
    EXPECT_EQ(CauseOf([&](CArchive& ar) { ZuSerializePDUTree(strict, ar, FALSE, 0); }, nullptr, nullptr, &bytes), 258);
}

TEST_F(ValueRecords, ByHandleCopiesNeverCarryAddresses)
{
    auto v = MakePDU(3, 4);
    std::vector<BYTE> bytes;
    {
        CZuSerializeFlagsScope scope(ZU_SER_BY_HANDLE);
        bytes = Store(v.get());
    }
    EXPECT_EQ(ZuGetSerializeFlags(), 0u);
    EXPECT_EQ(ZuGetHandedOutCopyCount(), 1u);
    int32_t pid = 0;
    uint64_t handle = 0;
    std::memcpy(&pid, &bytes[1], 4);
    std::memcpy(&handle, &bytes[5], 8);
    EXPECT_EQ(pid, static_cast<int32_t>(getpid()));
    EXPECT_NE(handle, 0u);
    EXPECT_NE(handle, reinterpret_cast<uintptr_t>(v.get()));
    // Change the stored bits (A = 3 becomes 9): a reader in this process with the bit takes the
    // copy, a reader without it, from another process, or after the release decodes the bits.
    bytes[bytes.size() - 7] = 9;
    {
        CZuSerializeFlagsScope scope(ZU_SER_BY_HANDLE);
        EXPECT_EQ(Get(Load(bytes).get(), "A"), 3);
    }
    EXPECT_EQ(Get(Load(bytes).get(), "A"), 9);
    std::vector<BYTE> foreign = bytes;
    const int32_t otherPid = pid + 1;
    std::memcpy(&foreign[1], &otherPid, 4);
    {
        CZuSerializeFlagsScope scope(ZU_SER_BY_HANDLE);
        EXPECT_EQ(Get(Load(foreign).get(), "A"), 9);
        std::vector<BYTE> guessed = bytes;
        const uint64_t h = handle ^ 1;
        std::memcpy(&guessed[5], &h, 8);
        EXPECT_EQ(Get(Load(guessed).get(), "A"), 9);
    }
    ZuReleaseHandedOutCopies();
    EXPECT_EQ(ZuGetHandedOutCopyCount(), 0u);
    {
        CZuSerializeFlagsScope scope(ZU_SER_BY_HANDLE);
        EXPECT_EQ(Get(Load(bytes).get(), "A"), 9);
    }
}

TEST_F(ValueRecords, GenericFormFollowsTheOptionWord)
{
    auto v = MakePDU(5, 6);
    std::vector<BYTE> bytes;
    {
        CZuSerializeFlagsScope scope(ZU_SER_GENERIC_FORM);
        bytes = Store(v.get());
        // Version, process id, reference, type number 0, then the type reference.
        EXPECT_EQ(HexOf(bytes).substr(0, 34), "0800000000000000000000000000000000");
        auto back = Load(bytes);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(Get(back.get(), "B"), 6);
    }
    // The same bytes read without the option are misread: the form is not stored.
    EXPECT_THROW(Load(bytes), CException);
}

TEST_F(ValueRecords, GivenTypeHasNoReference)
{
    auto v = MakePDU(1, 2);
    const std::vector<BYTE> bytes = Store(v.get(), 0, &pdu);
    EXPECT_EQ(HexOf(bytes), "08"
                            "00000000"
                            "0000000000000000"
                            "1800"
                            "010002"
                            "0000"
                            "0000");
    EXPECT_EQ(Get(Load(bytes, 0, 0, &pdu).get(), "B"), 2);
}

TEST_F(ValueRecords, ArraysAndConstraints)
{
    CZuObjectDVs dvs;
    dvs.Add(MakePDU(1, 1).release());
    dvs.Add(MakePDU(2, 2).release());
    std::vector<BYTE> bytes = zutest::StoreToBytes([&](CArchive& ar) { ZuSerializeDVs(dvs, ar); });
    CZuObjectDVs back;
    zutest::LoadFromBytes(bytes, [&](CArchive& ar) { ZuSerializeDVs(back, ar); });
    ASSERT_EQ(back.GetSize(), 2);
    EXPECT_EQ(Get(back[1], "A"), 2);

    CZuDCRegTypeAndSubValConds dc(CZuGnrlzdPDUType(ethCtl->GetRegisteredType(0)));
    dc.AddCond(CZuValPath("A"), "5", -1);
    dc.AddCond(CZuValPath("B"), "7", -1);
    bytes = zutest::StoreToBytes([&](CArchive& ar) { ZuSerializeRegTypeConds(dc, ar); });
    EXPECT_EQ(HexOf(bytes), "01" + kTypeRef +
                                "0200"
                                "01"
                                "0100" +
                                Text("A") + Text("5") +
                                "01"
                                "0100" +
                                Text("B") + Text("7"));
    CZuDCRegTypeAndSubValConds dc2;
    zutest::LoadFromBytes(bytes, [&](CArchive& ar) { ZuSerializeRegTypeConds(dc2, ar); });
    ASSERT_EQ(dc2.GetSize(), 2);
    EXPECT_EQ(dc2.GetType().GetDTD(), &pdu);
    EXPECT_EQ(dc2[1].text, "7");
}

TEST_F(ValueRecords, CountsAreCheckedBeforeAllocating)
{
    // A string array of 1000 names reads element by element with the same result.
    CArrayEx<CString> names;
    for (int i = 0; i < 1000; ++i)
        names.Add(CString("n") + CString(std::to_string(i).c_str()));
    std::vector<BYTE> bytes = zutest::StoreToBytes([&](CArchive& ar) { ZuSerializeStringArray(ar, names); });
    CArrayEx<CString> back;
    back.Add("stale");
    zutest::LoadFromBytes(bytes, [&](CArchive& ar) { ZuSerializeStringArray(ar, back); });
    ASSERT_EQ(back.GetSize(), 1000);
    EXPECT_EQ(back[999], "n999");
    // Huge counts with few bytes behind them fail before any allocation.
    const char* huge[] = {"FFFFFFFFFF", "FFFFFFFFFFFFFFFFFFFFFFFF7F"};
    for (const char* h : huge) {
        const std::vector<BYTE> b = BytesOfHex(h);
        EXPECT_THROW(zutest::LoadFromBytes(b, [&](CArchive& ar) { ZuSerializeStringArray(ar, back); }),
                     CArchiveException);
        EXPECT_THROW(zutest::LoadFromBytes(BytesOfHex(std::string("01") + h),
                                           [&](CArchive& ar) {
                                               CZuObjectDVs d;
                                               ZuSerializeDVs(d, ar);
                                           }),
                     CArchiveException);
    }
}

} // namespace

namespace {

TEST_F(ValueRecords, PlaceholdersAndMarkedPartsTravelBesideTheEncoding)
{
    auto v = MakePDU(1, 2);
    CZuDV* raw = CZuDVRef(v.get(), 0).FindByPath(CZuValPath("B", "raw_data_"));
    ASSERT_NE(raw, nullptr);
    auto text = CZuDTDCharStr::Default()->CreateDV(0, nullptr, -1);
    ASSERT_TRUE(text->SetValueFromText("\"hello\"", nullptr, 0));
    static_cast<CZuDVAny*>(raw)->SetContainedCopy(text.get());
    raw->AddFlags(ZU_DV_DEFINED);
    const std::vector<BYTE> bytes = Store(v.get());
    CZuValPath path;
    CZuDVRef(static_cast<CZuDVAny*>(raw)->GetContained(), 1).GetAbsPath(path);
    // One placeholder item: its path, kind 1 and the display text.
    const std::string hex = HexOf(bytes);
    EXPECT_NE(hex.find("0100" +
                       HexOf(zutest::StoreToBytes([&](CArchive& ar) { ZuSerializeStringArray(ar, path); })).substr(0) +
                       "01000000"),
              std::string::npos)
        << hex << " " << path.ToStr().GetString();
    auto back = Load(bytes);
    ASSERT_NE(back, nullptr);
    CZuDV* backRaw = CZuDVRef(back.get(), 1).FindByPathReadOnly(CZuValPath("B", "raw_data_"));
    ASSERT_NE(backRaw, nullptr);
    ASSERT_NE(static_cast<CZuDVAny*>(backRaw)->GetContained(), nullptr);
    EXPECT_EQ(static_cast<CZuDVAny*>(backRaw)->GetContained()->GetText(), text->GetText());
}

} // namespace

namespace {

TEST_F(ValueRecords, CustomPartsWithMissingPathsAreSkipped)
{
    CZuTraceTail trace;
    auto v = MakePDU(1, 2);
    auto nine = u8.CreateDV(0, nullptr, -1);
    nine->SetValueFromText("9", nullptr, 0);
    CZuBitString generic;
    nine->Encode(generic, ZU_ENC_GENERIC);
    const std::vector<BYTE> genericBytes = zutest::StoreToBytes([&](CArchive& ar) { generic.Serialize(ar); });
    CArrayEx<CString> nope, a;
    nope.Add("Nope");
    a.Add("A");
    auto path = [](CArrayEx<CString>& p) {
        return HexOf(zutest::StoreToBytes([&](CArchive& ar) { ZuSerializeStringArray(ar, p); }));
    };
    const std::string hex = "08"
                            "00000000"
                            "0000000000000000" +
                            kTypeRef +
                            "1800"
                            "010002"
                            "0000"
                            "0200" +
                            path(nope) + HexOf(genericBytes) + path(a) + HexOf(genericBytes);
    auto back = Load(BytesOfHex(hex));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Get(back.get(), "A"), 9);
    EXPECT_EQ(Get(back.get(), "B"), 2);
    if (trace.IsAvailable()) {
        EXPECT_EQ(trace.MessagesWith("!extVal, path=Nope").size(), 1u);
    }
}

} // namespace

namespace {

// Structures of the kinds that the direct generic writer takes, with members of kinds it leaves
// to the general encoder, filled at random: members present or absent (mandatory ones too),
// integers and booleans undefined or at the edges of the length forms, octet strings of random
// lengths, positions compact or not, and now and then raw data or stray data.
class CRandomValues
{
public:
    CRandomValues()
    {
        inner.AddMbr(CZuIdentified("n"), &s16, FALSE, nullptr);
        inner.AddMbr(CZuIdentified("o"), CZuDTDOctetStr::Default(), TRUE, nullptr);
        inner.AddMbr(CZuIdentified("f"), CZuDTDBoolean::Default(), FALSE, nullptr);
        inner.AddMbr(CZuIdentified("w"), &u64, TRUE, nullptr);
        outer.AddMbr(CZuIdentified("a"), &u8, FALSE, nullptr);
        outer.AddMbr(CZuIdentified("b"), &s16, TRUE, nullptr);
        outer.AddMbr(CZuIdentified("c"), &u64, TRUE, nullptr);
        outer.AddMbr(CZuIdentified("d"), &s64, FALSE, nullptr);
        outer.AddMbr(CZuIdentified("e"), CZuDTDBoolean::Default(), TRUE, nullptr);
        outer.AddMbr(CZuIdentified("f"), CZuDTDOctetStr::Default(), FALSE, nullptr);
        outer.AddMbr(CZuIdentified("g"), CZuDTDOctetStr::Default(), TRUE, nullptr);
        outer.AddMbr(CZuIdentified("h"), &inner, TRUE, nullptr);
        outer.AddMbr(CZuIdentified("i"), &inner, FALSE, nullptr);
        outer.AddMbr(CZuIdentified("j"), CZuDTDBitStr::Default(), TRUE, nullptr);
        outer.AddMbr(CZuIdentified("k"), CZuDTDCharStr::Default(), TRUE, nullptr);
        outer.AddMbr(CZuIdentified("l"), &numbers, TRUE, nullptr);
        outer.AddMbr(CZuIdentified("m"), &inners, FALSE, nullptr);
    }

    std::unique_ptr<CZuDV> Make()
    {
        auto v = outer.CreateDV(0, nullptr, -1);
        Fill(v.get(), 0);
        return v;
    }

    CZuDTDInteger u8{FALSE, 8, TRUE, 0};
    CZuDTDInteger s16{FALSE, 16, FALSE, 0};
    CZuDTDInteger u64{FALSE, 64, TRUE, 0};
    CZuDTDInteger s64{FALSE, 64, FALSE, 0};
    CZuDTDStruct inner, outer;
    CZuDTDArray numbers{&s64};
    CZuDTDArray inners{&inner};
    // One long octet string is made, so that the 64-bit length form is taken.
    bool longMade = false;

private:
    uint64_t Next() { return rng(); }
    bool Chance(int percent) { return static_cast<int>(Next() % 100) < percent; }

    int64_t Number(const CZuDTD* t)
    {
        static const int64_t edges[] = {0, 1, 0xFFFD, 0xFFFE, 0xFFFF, 0x10000, -1, -2, 127, -128};
        int64_t n = Chance(50) ? edges[Next() % std::size(edges)] : static_cast<int64_t>(Next());
        if (t == static_cast<const CZuDTD*>(&u8)) return n & 0xFF;
        if (t == static_cast<const CZuDTD*>(&s16)) return static_cast<int16_t>(n);
        return n;
    }

    void Fill(CZuDV* v, int depth)
    {
        if (Chance(30)) {
            const int32_t first = Chance(20) ? -1 : static_cast<int32_t>(Next() % 66000);
            const int32_t span = Chance(97) ? static_cast<int32_t>(Next() % 256) : 300;
            v->SetEncPos(first == -1 ? CZuDV::EncPos(-1, -1) : CZuDV::EncPos(first, first + span));
        }
        if (depth > 0 && Chance(3)) {
            auto raw = CZuDTDOctetStr::Default()->CreateDV(0, nullptr, -1);
            static_cast<CZuDVOctetStr*>(raw.get())->SetSize(2);
            v->SetPseudoSubVal(ZU_IDX_RAW_DATA, std::move(raw));
        }
        if (depth > 0 && Chance(3)) {
            auto stray = CZuDTDOctetStr::Default()->CreateDV(0, nullptr, -1);
            static_cast<CZuDVOctetStr*>(stray.get())->SetSize(1);
            v->SetPseudoSubVal(ZU_IDX_STRAY, std::move(stray));
        }
        const CZuDTD* t = v->GetDTD();
        switch (t->Kind()) {
        case ZuDTDKind::integer:
            if (Chance(15))
                v->ClearFlags(ZU_DV_DEFINED);
            else
                static_cast<CZuDVInteger*>(v)->SetVal(Number(t));
            return;
        case ZuDTDKind::boolean:
            if (Chance(15))
                v->ClearFlags(ZU_DV_DEFINED);
            else
                static_cast<CZuDVBoolean*>(v)->SetVal(static_cast<int64_t>(Next() % 2));
            return;
        case ZuDTDKind::octetStr: {
            auto* os = static_cast<CZuDVOctetStr*>(v);
            int32_t n = static_cast<int32_t>(Next() % 40);
            if (!longMade && Chance(5)) {
                n = 0xFFFF;
                longMade = true;
            }
            os->SetSize(n);
            for (int32_t i = 0; i < n; ++i)
                os->SetBits(static_cast<UINT>(i) * 8, Next() & 0xFF, 8, 0);
            return;
        }
        case ZuDTDKind::bitStr: {
            std::string text;
            for (uint64_t i = Next() % 20; i > 0; --i)
                text += Chance(50) ? '1' : '0';
            dynamic_cast<CZuBitString*>(v)->FromBinaryText(text.c_str());
            return;
        }
        case ZuDTDKind::charStr: static_cast<CZuDVCharStr*>(v)->SetChars(CZuCharString("text")); return;
        case ZuDTDKind::array: {
            auto* av = static_cast<CZuDVArray*>(v);
            av->SetSize(static_cast<int32_t>(Next() % 4));
            for (int32_t k = 0; k < av->GetSize(); ++k)
                Fill(av->GetElement(k), depth + 1);
            return;
        }
        case ZuDTDKind::structure: {
            auto* sv = static_cast<CZuDVStructured*>(v);
            const CZuDTDStruct* st = t->AsStruct();
            for (int32_t i = 0; i < st->GetMbrCount(); ++i) {
                const CZuDTDMembered::CMbr& m = st->GetMbr(i);
                // Members of the kinds left to the general encoder are present now and then.
                const ZuDTDKind k = m.pDTD->Kind();
                const int absent = k == ZuDTDKind::bitStr || k == ZuDTDKind::charStr ? 85
                                   : m.nKind == ZU_MBR_OPTIONAL                      ? 35
                                                                                     : 8;
                if (Chance(absent)) {
                    if (sv->GetSubValAt(i)) sv->DeleteSubVal(i);
                    continue;
                }
                Fill(sv->GetOrCreateSubVal(i, 0), depth + 1);
            }
            return;
        }
        default: return;
        }
    }

    std::mt19937_64 rng{20261228};
};

} // namespace

TEST(GenericOctets, DirectWriterGivesTheBitsOfEncode)
{
    CRandomValues values;
    int direct = 0;
    int general = 0;
    for (int round = 0; round < 3000; ++round) {
        ZuSetTextStyle(round % 2);
        auto v = values.Make();
        CZuBitString bits;
        v->Encode(bits, ZU_ENC_GENERIC);
        const UINT nbits = bits.GetLengthInBits();
        const std::vector<BYTE> expected(bits.GetData(), bits.GetData() + bits.GetLengthInBytes());

        // Appended behind what out already holds; out is left as it was when the writer declines.
        std::vector<BYTE> out{0xA5};
        if (ZuAppendGenericOctets(v.get(), ZU_ENC_GENERIC, out)) {
            ++direct;
            ASSERT_EQ(nbits, (out.size() - 1) * 8) << round;
            ASSERT_EQ(std::vector<BYTE>(out.begin() + 1, out.end()), expected) << round;
        } else {
            ++general;
            ASSERT_EQ(out, std::vector<BYTE>{0xA5}) << round;
        }

        // The whole record, written either way, holds the bits of Encode.
        const std::vector<BYTE> record = zutest::StoreToBytes([&](CArchive& ar) {
            std::unique_ptr<CZuDV> slot(v.get());
            SerializeDV(slot, ar, 0, ZU_ENC_GENERIC, &values.outer, 16);
            (void)slot.release();
        });
        const std::vector<BYTE> wanted = zutest::StoreToBytes([&](CArchive& ar) {
            ar << kZuValueRecordVersion << int32_t{0} << uint64_t{0};
            bits.Serialize(ar);
        });
        ASSERT_EQ(HexOf(record), HexOf(wanted)) << round;
    }
    ZuSetTextStyle(0);
    EXPECT_TRUE(values.longMade);
    // Both paths were taken many times.
    EXPECT_GT(direct, 300);
    EXPECT_GT(general, 300);

    // Other methods and sender options are left to the general encoder.
    auto v = values.Make();
    std::vector<BYTE> out;
    EXPECT_FALSE(ZuAppendGenericOctets(v.get(), ZU_ENC_SPECIFIC, out));
    EXPECT_FALSE(ZuAppendGenericOctets(v.get(), ZU_ENC_GENERIC | ZU_ENC_WITH_SENDER_OPTS, out));
    EXPECT_TRUE(out.empty());
}

TEST(GenericOctets, DirectValueRecordIsTheRecordOfSerializeDV)
{
    CRandomValues values;
    struct CCase
    {
        DWORD encFlags;
        DWORD serFlags;
    };
    // The generic form asked for directly or through the option word; the wire form, sender
    // options and by-handle records are left to the archive writer.
    const CCase cases[] = {{ZU_ENC_GENERIC, 0},
                           {0, ZU_SER_GENERIC_FORM},
                           {ZU_ENC_GENERIC, ZU_SER_GENERIC_FORM},
                           {ZU_ENC_SPECIFIC, 0},
                           {0, 0},
                           {ZU_ENC_GENERIC | ZU_ENC_WITH_SENDER_OPTS, 0},
                           {ZU_ENC_GENERIC, ZU_SER_BY_HANDLE}};
    int direct = 0;
    int general = 0;
    for (int round = 0; round < 4200; ++round) {
        ZuSetTextStyle(round % 2);
        const CCase& c = cases[static_cast<size_t>(round) % std::size(cases)];
        CZuSerializeFlagsScope scope(c.serFlags);
        auto v = values.Make();
        std::vector<BYTE> out{0xA5};
        const bool taken = ZuAppendGenericValueRecord(v.get(), c.encFlags, out);
        if (!taken) {
            ++general;
            ASSERT_EQ(out, std::vector<BYTE>{0xA5}) << round;
            continue;
        }
        ++direct;
        ASSERT_EQ(c.serFlags & ZU_SER_BY_HANDLE, 0u) << round;
        const std::vector<BYTE> record = zutest::StoreToBytes([&](CArchive& ar) {
            std::unique_ptr<CZuDV> slot(v.get());
            SerializeDV(slot, ar, 0, c.encFlags, &values.outer, 16);
            (void)slot.release();
        });
        ASSERT_EQ(HexOf(std::vector<BYTE>(out.begin() + 1, out.end())), HexOf(record)) << round;
    }
    ZuSetTextStyle(0);
    ZuReleaseHandedOutCopies();
    EXPECT_TRUE(values.longMade);
    EXPECT_GT(direct, 300);
    EXPECT_GT(general, 300);
    std::vector<BYTE> out;
    EXPECT_FALSE(ZuAppendGenericValueRecord(nullptr, ZU_ENC_GENERIC, out));
    EXPECT_TRUE(out.empty());
}
