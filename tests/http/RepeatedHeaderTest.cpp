// A list header spread over several lines: a curl request with two "Accept" lines, received on a
// loopback socket, decodes into one list with its line starts, and is written one line per item,
// in one line, or as received, byte for byte.
#include "tests/support/ExternalTool.h"
#include "tests/text/MessageGrammar.h"
#include "tests/text/TextTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace txttest;

namespace {

// GET requests: the request line, "Host", "User-Agent", the list header "Accept" and further
// header lines as unrecognised ones.
struct CAcceptGrammar : CRequestGrammarPieces
{
    CIMFMessage message;
    CTextRepeatedHeaderIE2* accept = nullptr;

    CAcceptGrammar()
    {
        message.AddMember("Request-Line", &requestLine, FALSE);
        message.BeginHeaders();
        for (const char* n : {"Host", "User-Agent"})
            message.AddMember(n, ValueHeader(n), TRUE);
        accept = Header<CTextRepeatedHeaderIE2>("Accept");
        accept->AddMember("values", &itemList);
        accept->AddElem(CZuIdentified(), &ows, 0, ZU_TXT_ELEM_TRAILING, 0);
        accept->AddElem(CZuIdentified(), CTextPermissiveCRLF::Shared(), 0, ZU_TXT_ELEM_TRAILING, 0);
        message.AddMember("Accept", accept, TRUE);
        message.EndHeaders();
        message.SetExtensionRule(&extension);
        message.CZuTextTypeStruct::AddMember("body", &body);
    }
};

const CZuDVStructured* Struct(const CZuDV* v)
{
    return dynamic_cast<const CZuDVStructured*>(v);
}

std::vector<std::string> Items(const CZuDV* message)
{
    std::vector<std::string> out;
    const auto* accept = Struct(Struct(message)->GetSubValByName("Accept"));
    if (!accept) return out;
    const auto* list = dynamic_cast<const CZuDVArray*>(accept->GetSubVal(0));
    for (int32_t i = 0; list && i < list->GetSize(); ++i)
        out.push_back(Chars(list->GetElement(i)));
    return out;
}

std::vector<int32_t> LineStarts(const CZuDV* message)
{
    const CZuDV* accept = Struct(message)->GetSubValByName("Accept");
    const auto* o = dynamic_cast<const CTextRepeatedHeaderIE2::CXSenderOpts*>(ZuGetTextSenderOpts(accept));
    return o ? o->m_lineStarts : std::vector<int32_t>{};
}

// What curl sends for: curl -H 'Accept: a, b' -H 'X-Mid: 1' -H 'Accept: c' http://127.0.0.1:PORT/x
std::string CurlRequest(bool live)
{
    const std::string fixed = "GET /x HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nUser-Agent: curl/7.88.1\r\n"
                              "Accept: a, b\r\nX-Mid: 1\r\nAccept: c\r\n\r\n";
    if (!live) return fixed;
    // A loopback server that writes the octets of the first request it receives, in hexadecimal.
    const char* server = "import socket,subprocess,sys\n"
                         "s=socket.socket(); s.bind(('127.0.0.1',0)); s.listen(1); s.settimeout(10)\n"
                         "p=subprocess.Popen(['curl','-s','-m','5','-H','Accept: a, b','-H','X-Mid: 1',"
                         "'-H','Accept: c','http://127.0.0.1:%d/x' % s.getsockname()[1],'-o','/dev/null'])\n"
                         "c,_=s.accept(); d=b''\n"
                         "while b'\\r\\n\\r\\n' not in d: d+=c.recv(4096)\n"
                         "c.sendall(b'HTTP/1.1 204 No Content\\r\\n\\r\\n'); c.close(); p.wait(10)\n"
                         "sys.stdout.write(d.hex())\n";
    std::string hex;
    if (ZuTestRunTool("/usr/bin/python3", {"-c", server}, "", hex) != 0) return std::string();
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

void CheckCurlRequest(const std::string& request)
{
    CAcceptGrammar g;
    auto v = NewVal(g.message);
    CZuExceptions errors;
    ASSERT_EQ(0, Decode(g.message, v.get(), request, errors, ZU_TXT_KEEP_FORM)) << request;
    EXPECT_EQ(Items(v.get()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(LineStarts(v.get()), (std::vector<int32_t>{0, 2}));
    // As received: both lines where they stood, the unrecognised line between them.
    EXPECT_EQ(Encode(g.message, v.get(), ZU_TXT_KEEP_FORM), request);
    // One line per item by default; one line with 0x100.
    const std::string perItem = Encode(g.message, v.get());
    EXPECT_NE(perItem.find("Accept:a\r\nAccept:b\r\nAccept:c\r\n"), std::string::npos) << perItem;
    const std::string oneLine = Encode(g.message, v.get(), ZU_TXT_HEADER_ONE_LINE);
    EXPECT_NE(oneLine.find("Accept:a,b,c\r\n"), std::string::npos) << oneLine;
    // Without the received form the line starts are not kept.
    auto plain = NewVal(g.message);
    ASSERT_EQ(0, Decode(g.message, plain.get(), request, errors));
    EXPECT_TRUE(LineStarts(plain.get()).empty());
    EXPECT_EQ(Items(plain.get()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(RepeatedHeader, CurlRequestWithTwoAcceptLines)
{
    CheckCurlRequest(CurlRequest(false));
}

TEST(RepeatedHeader, LiveCurlRequestOnLoopback)
{
    ZU_REQUIRE_TOOL("curl");
    const std::string request = CurlRequest(true);
    ASSERT_FALSE(request.empty());
    EXPECT_NE(request.find("Accept: a, b\r\nX-Mid: 1\r\nAccept: c\r\n"), std::string::npos) << request;
    CheckCurlRequest(request);
}

TEST(RepeatedHeader, OneItemAndEmptyListAreOneLine)
{
    CAcceptGrammar g;
    auto v = NewVal(g.message);
    CZuExceptions errors;
    const std::string one = "GET / HTTP/1.1\r\nAccept: a\r\n\r\n";
    ASSERT_EQ(0, Decode(g.message, v.get(), one, errors, ZU_TXT_KEEP_FORM));
    for (DWORD flags : {DWORD(0), DWORD(ZU_TXT_HEADER_ONE_LINE)})
        EXPECT_EQ(Encode(g.message, v.get(), flags), "GET / HTTP/1.1\r\nAccept:a\r\n\r\n");
    EXPECT_EQ(Encode(g.message, v.get(), ZU_TXT_KEEP_FORM), one);

    // An empty list: the name and the colon alone.
    auto* accept = dynamic_cast<CZuDVStructured*>(dynamic_cast<CZuDVStructured*>(v.get())->GetSubValByName("Accept"));
    ASSERT_NE(accept, nullptr);
    auto* list = dynamic_cast<CZuDVArray*>(accept->GetSubVal(0));
    ASSERT_NE(list, nullptr);
    list->SetSize(0);
    CZuCharString out;
    CZuTextType::ErrorTrace trace;
    ASSERT_TRUE(g.accept->EncodeText(accept, out, trace, 0));
    EXPECT_EQ(Str(out), "Accept:\r\n");
    // No value at all: 62003 with "DV".
    CZuTextType::ErrorTrace missing;
    EXPECT_FALSE(g.accept->EncodeText(nullptr, out, missing, 0));
}

// The sender options in the generic encoding: the base form, the count as a generic length and
// each start as 16 bits, least significant octet first.
TEST(RepeatedHeader, LineStartsInTheGenericForm)
{
    CTextRepeatedHeaderIE2::CXSenderOpts o;
    o.m_lineStarts = {0, 2, 0x1234};
    CZuBitString base;
    CTextRepeatedHeaderIE2::CXSenderOpts().CZuTextType::CXSenderOpts::EncodeGeneric(base);
    CZuBitString bits;
    o.EncodeGeneric(bits);
    ASSERT_EQ(bits.GetLengthInBits(), base.GetLengthInBits() + 16 + 3 * 16);
    std::vector<int> tail;
    for (UINT p = base.GetLengthInBits(); p < bits.GetLengthInBits(); p += 8)
        tail.push_back(static_cast<int>(bits.GetBits(p, 8, 0)));
    EXPECT_EQ(tail, (std::vector<int>{3, 0, 0, 0, 2, 0, 0x34, 0x12}));
    CTextRepeatedHeaderIE2::CXSenderOpts back;
    int32_t pos = 0;
    back.DecodeGeneric(bits, pos, 2);
    EXPECT_EQ(back.m_lineStarts, o.m_lineStarts);
    EXPECT_EQ(static_cast<UINT>(pos), bits.GetLengthInBits());
    auto clone = o.Clone();
    EXPECT_EQ(dynamic_cast<CTextRepeatedHeaderIE2::CXSenderOpts*>(clone.get())->m_lineStarts, o.m_lineStarts);
}

} // namespace
