// Checks against tshark: the IEs of a GTPv1-C Create PDP Context Request made by scapy decode with
// our telecom types to the digits, codes, access point name and quantities that tshark shows.
#include "FieldTestTypes.h"
#include "tests/support/ExternalTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <unistd.h>

using namespace ftest;

namespace {

const char* kPython = "/usr/bin/python3";

bool HaveOracle()
{
    if (access(kPython, X_OK) != 0 || !ZuTestToolAvailable("tshark")) return false;
    std::string out;
    return ZuTestRunTool(kPython, {"-c", "import scapy.contrib.gtp"}, "", out) == 0;
}

std::map<std::string, std::string> GTPOracle()
{
    const char* dir = std::getenv("MARLOWIN_TEST_DATA");
    std::string out;
    EXPECT_EQ(ZuTestRunTool(kPython, {std::string(dir ? dir : "data") + "/gtp_oracle.py"}, "", out), 0);
    std::map<std::string, std::string> fields;
    std::istringstream in(out);
    std::string name, value;
    while (in >> name >> value)
        fields[name] = value;
    return fields;
}

// The formula text's number and unit as "N unit".
std::string Quantity(const CIntegerWithFormula& dtd, int64_t code)
{
    return std::string(dtd.FormatFormula(code));
}

} // namespace

TEST(TelecomOracle, GTPCreatePDPContextRequestAgreesWithTshark)
{
    if (!HaveOracle()) GTEST_SKIP() << "python3-scapy or tshark is not installed";
    auto f = GTPOracle();
    ASSERT_FALSE(f["imsi_ie"].empty());

    // IMSI: telephony BCD digits up to the end of the IE, the filler nibble dropped.
    CZuDTDInteger digit(FALSE, 4, TRUE, 1);
    CArrayOfDigits imsi(&digit, 1, 15, 1, 0, 0);
    auto iv = NewDV(imsi);
    EXPECT_TRUE(Decode(iv.get(), FromOctets(FromHex(f["imsi_ie"]))).empty());
    std::string imsiText(imsi.GetDigitText(static_cast<CZuDVArray*>(iv.get())));
    while (!imsiText.empty() && (imsiText.back() == 'F' || imsiText.back() == 'f'))
        imsiText.pop_back();
    EXPECT_EQ(imsiText, f["e212.imsi"]);

    // Routing area: the PLMN identity.
    auto plmn = NewDV(*CGSM_MCC_MNC::GetShared());
    EXPECT_TRUE(Decode(plmn.get(), FromOctets(FromHex(f["rai_ie"]))).empty());
    EXPECT_EQ(std::to_string(GetInt(plmn.get(), "MCC")), f["e212.mcc"]);
    auto* mnc = static_cast<CZuDVArray*>(St(plmn.get())->GetSubValByName("MNC"));
    const std::string mncText(CGSMMNC::GetShared()->GetDigitText(mnc));
    EXPECT_EQ(std::stoi(mncText), std::stoi(f["e212.mnc"]));
    EXPECT_NE(Text(St(plmn.get())->GetSubValByName("MCC")).Find("Germany"), -1);

    // MSISDN: the country calling code is the leading digits that name a country.
    CZuDTDInteger msDigit(FALSE, 4, TRUE, 1);
    CArrayOfDigits msisdn(&msDigit, 1, 15, 1, 0, 0);
    auto mv = NewDV(msisdn);
    EXPECT_TRUE(Decode(mv.get(), FromOctets(FromHex(f["msisdn_ie"]))).empty());
    const std::string number(msisdn.GetDigitText(static_cast<CZuDVArray*>(mv.get())));
    std::string cc;
    for (size_t n = 1; n <= 3 && cc.empty(); ++n) {
        auto v = NewDV(*C_CC::GetShared());
        static_cast<CZuDVInteger*>(v.get())->SetVal(std::stoll(number.substr(0, n)));
        if (C_CC::GetShared()->FindNamedVal(v.get())) cc = number.substr(0, n);
    }
    EXPECT_EQ(cc, f["e164.country_code"]);

    // Access point name.
    auto apn = NewDV(*C3GPPAPN::GetShared());
    EXPECT_TRUE(Decode(apn.get(), FromOctets(FromHex(f["apn_ie"]))).empty());
    EXPECT_EQ(std::string(C3GPPAPN::GetAPNText(static_cast<CZuDVArray*>(apn.get()))), f["gtp.apn"]);

    // QoS: the maximum bit rates in kbps and the transfer delay in ms.
    const C3GPPBitRate& br = *C3GPPBitRate::GetShared();
    EXPECT_EQ(Quantity(br, std::stoll(f["qos_max_ul_code"])), f["gtp.qos_max_ul"] + " kbps");
    EXPECT_EQ(Quantity(br, std::stoll(f["qos_max_dl_code"])), f["gtp.qos_max_dl"] + " kbps");
    EXPECT_EQ(f["qos_delay_code"], f["gtp.qos_trans_delay"]);
    EXPECT_EQ(Quantity(*C3GPPTransferDelay::GetShared(), std::stoll(f["qos_delay_code"])), f["trans_delay_ms"] + " ms");
}

TEST(TelecomOracle, PointCodeTextsAgreeWithTshark)
{
    if (access(kPython, X_OK) != 0 || !ZuTestToolAvailable("tshark") || !ZuTestToolAvailable("text2pcap"))
        GTEST_SKIP() << "tshark or text2pcap is not installed";
    const char* dir = std::getenv("MARLOWIN_TEST_DATA");
    std::string out;
    ASSERT_EQ(ZuTestRunTool(kPython, {std::string(dir ? dir : "data") + "/m3ua_oracle.py"}, "", out), 0);
    std::istringstream in(out);
    std::string name, number, text;
    int seen = 0;
    CZuPointCodeSettings format;
    format.widths[0] = 3;
    format.widths[1] = 8;
    format.widths[2] = 3;
    while (in >> name >> number >> text) {
        ++seen;
        const CSS7SPC spc(name == "ansi" ? 1 : 0, 0, -1);
        auto v = NewDV(spc);
        static_cast<CZuDVInteger*>(v.get())->SetVal(std::stoll(number));
        CString line;
        const CSS7PointCodeContext ctx{&format, false};
        spc.FormatPointCodeDecorations(v.get(), line, 0x1000, &ctx);
        EXPECT_EQ(std::string(line), text) << name;
    }
    EXPECT_EQ(seen, 2);
}
