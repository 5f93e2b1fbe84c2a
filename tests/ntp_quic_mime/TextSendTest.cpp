// Sending a text PDU: a MIME message (the MIME body's entity type) goes into the character-string
// part of a line PDU, which 'TCP/IP Control' sends in a 'Data Request'. The text engine's send
// hooks, installed by the MIME builder as at start-up, fill the part with the message's text and
// show the transfer in the message's representation type; the datagram that a Python echo gets
// under tcpdump carries the message's encoding.
#include "tests/engine/EchoCapture.h"
#include "tests/ntp_quic_mime/MIMEGrammarTestUtil.h"

#include "protocols/ip/IPFamily.h"
#include "stack/stack.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const char kMessage[] = "Content-Type: text/plain; charset=us-ascii\r\n"
                        "MIME-Version: 1.0\r\n"
                        "Content-Description: greeting\r\n"
                        "\r\n"
                        "Hello through TCP/IP Control.\r\n";

class CNoInterrupt : public CZuInterrupter
{
public:
    BOOL CheckInterrupt() override { return FALSE; }
};

std::string OctetsOf(const CZuBitString& bits)
{
    return std::string(reinterpret_cast<const char*>(bits.GetData()), bits.GetLengthInBytes());
}

class TextSend : public ::testing::Test
{
protected:
    TextSend()
    {
        CPr_IPFamily::ConstructIPFamily(ip, 0);
        ZuBuildMIMEDefinitions();
        mail = mimetest::Built().m_BodyType->GetEntityType();
        line.AddMbr(CZuIdentified("Text"), CSpreadCharStr::GetShared(), FALSE, nullptr);
        CZuPCO* control = ip.m_pTCPIPControl;
        m_toLine = std::make_unique<CZuPCO::CTransformer>(control, CZuValPath("Data"), nullptr, 0,
                                                          CArrayEx<CZuValPath>(), CArrayEx<CZuDC*>(),
                                                          CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr, nullptr,
                                                          nullptr, nullptr, nullptr, CZuBitString(), nullptr);
        CArrayEx<CZuPCO::CTransformer*> lineDown;
        lineDown.Add(m_toLine.get());
        linePCO = reg.AddPCO("Test", CZuIdentified("Line"), 0, CZuEventCodeRange(ZU_RANGE_CLOSED, 9900, 9900),
                             CArrayEx<CZuTypeDiscr*>(), lineDown, CArrayEx<CZuPCO::CTransceiver*>(),
                             CArrayEx<CZuPCO::CEventSet*>(), CArrayEx<CZuPCO::CPrimitiveMap>(), nullptr,
                             CArrayEx<CZuSegRules>(), CArrayEx<CZuSegStreamIdExtender>());
        reg.RegisterType(CZuIdentified("Line"), &line, 0x10, linePCO);
        m_toMail = std::make_unique<CZuPCO::CTransformer>(linePCO, CZuValPath("Text"), nullptr, 0,
                                                          CArrayEx<CZuValPath>(), CArrayEx<CZuDC*>(),
                                                          CArrayEx<CZuPCO::CTransformer::CDirMap>(), nullptr, nullptr,
                                                          nullptr, nullptr, nullptr, CZuBitString(), nullptr);
        CArrayEx<CZuPCO::CTransformer*> mailDown;
        mailDown.Add(m_toMail.get());
        mailPCO = reg.AddPCO("Test", CZuIdentified("Mail"), 0, CZuEventCodeRange(ZU_RANGE_CLOSED, 9901, 9901),
                             CArrayEx<CZuTypeDiscr*>(), mailDown, CArrayEx<CZuPCO::CTransceiver*>(),
                             CArrayEx<CZuPCO::CEventSet*>(), CArrayEx<CZuPCO::CPrimitiveMap>(), nullptr,
                             CArrayEx<CZuSegRules>(), CArrayEx<CZuSegStreamIdExtender>());
        reg.RegisterType(CZuIdentified("Message"), mail->AsDTD(), 0x10, mailPCO);
        reg.Finish();
        ZuSetCurrentRegistry(&reg);
    }
    ~TextSend() override { ZuSetCurrentRegistry(nullptr); }

    // The message decoded with the entity type.
    std::unique_ptr<CZuDV> Message() const
    {
        mimetest::CResult r = mimetest::Parse(mail, kMessage);
        EXPECT_TRUE(r.ok) << r.error;
        return std::move(r.val);
    }

    // A 'Data Request' to 127.0.0.1 at the port, carrying a line that carries the message.
    std::unique_ptr<CZuObjectPDUTree> Tree(int port) const
    {
        const CZuPCO::CRegisteredType* request = ip.m_pTCPIPControl->FindRegisteredType("Data Request");
        EXPECT_NE(request, nullptr);
        auto tree = std::make_unique<CZuObjectPDUTree>(TRUE, request->GetType()->CreateDV(0, nullptr, -1).release());
        CZuDV* root = tree->GetValue();
        ZuSetMbrInt(root, "Protocol", 17);
        kerneltest::SetAddr(root, "Local Address", 0);
        kerneltest::SetAddr(root, "Remote Address", port);
        auto* lineNode = new CZuPDUNode(line.CreateDV(0, nullptr, -1).release());
        tree->InsertChild(lineNode);
        lineNode->InsertChild(new CZuPDUNode(Message().release()));
        return tree;
    }

    CZuDataTypeRegistry reg{1};
    CPr_IPFamily ip{reg};
    CIMFMessage* mail = nullptr;
    CZuDTDStruct line;
    CZuPCO* linePCO = nullptr;
    CZuPCO* mailPCO = nullptr;

private:
    std::unique_ptr<CZuPCO::CTransformer> m_toLine, m_toMail;
};

TEST_F(TextSend, AMimeMessageFillsTheCharacterStringPartAndShowsItsSendText)
{
    ASSERT_NE(ZuGetSendTextHooks(), nullptr);
    // The text types of the registered message entered their representation type.
    EXPECT_EQ(ZuGetReprType(mail->AsDTD()), mail->GetTextMethodTarget());
    std::unique_ptr<CZuObjectPDUTree> tree = Tree(9);
    CZuSendTextNode text;
    CZuProvider::EncodeForSend(tree.get(), 0, nullptr, 0, nullptr, nullptr, nullptr, &text, nullptr);
    // The part holds the message's text (its encoding, one character per octet).
    CZuBitString encoded;
    Message()->Encode(encoded, 0);
    const auto* part = dynamic_cast<const CZuDVCharStr*>(ZuMbr(tree->GetChild(0)->GetValue(), "Text"));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(std::string(part->GetChars().GetStr().GetString()), OctetsOf(encoded));
    // The send text of the message's transfer: its text in the representation type, line by line.
    ASSERT_EQ(text.GetChildCount(), 1);
    ASSERT_EQ(text.GetChild(0)->GetChildCount(), 1);
    const CZuFormatted& lines = text.GetChild(0)->GetChild(0)->GetValue();
    std::string shown;
    for (int32_t i = 0; i < lines.GetSubItemCount(); ++i)
        shown += std::string(lines.GetSubItem(i).GetText().GetString()) + "\n";
    EXPECT_GE(lines.GetSubItemCount(), 4) << shown;
    EXPECT_NE(shown.find("Content-Type: text/plain;charset=us-ascii\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Content-Description: greeting\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Hello through TCP/IP Control."), std::string::npos) << shown;
    // The datagram's data is the message's encoding.
    EXPECT_EQ(kerneltest::HexOf(ZuTextOf(ZuMbr(tree->GetValue(), "Data")).GetString()),
              kerneltest::HexOf(OctetsOf(encoded)));
}

TEST_F(TextSend, TheMimeMessageGoesOutThroughTcpIpControlAsItsEncoding)
{
    kerneltest::CEchoCapture capture("mime-send");
    std::unique_ptr<CZuObjectPDUTree> tree = Tree(capture.port);
    CZuProvider::EncodeForSend(tree.get(), 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    CZuPCO::CTransceiver* transceiver = ip.m_pTCPIPControl->GetTransceivers()[0];
    CZuPCO::CTransceiver::CStateMap states;
    CNoInterrupt interrupt;
    ASSERT_EQ(transceiver->On(states, nullptr, 1, &interrupt), 1);
    EXPECT_NE(transceiver->TX(states, &interrupt, tree->GetValue(), nullptr, 0), 0);
    capture.Wait();
    transceiver->Off(states, nullptr);
    std::string out;
    ASSERT_EQ(ZuTestRunTool("tshark", {"-r", capture.capFile, "-T", "fields", "-e", "data.data"}, "", out), 0) << out;
    CZuBitString encoded;
    Message()->Encode(encoded, 0);
    const std::string hex = kerneltest::HexOf(OctetsOf(encoded));
    // The request and its echo.
    EXPECT_EQ(out, hex + "\n" + hex + "\n");
}

} // namespace
