// MIME entities decode to the same values, value for value (kind, type, encoding positions, text,
// pseudo sub-values, members), and with the same errors, whether their values come from the
// thread's block lists or all from the heap; and a value decoded again after another message gives
// the same dump as the first time.
#include "MIMEGrammarTestUtil.h"
#include "tests/stack/support/TreeDump.h"

using namespace mimetest;

namespace {

const char* const kEntities[] = {
    // Nested multipart with a preamble, an epilogue and a base64 part.
    "Content-Type: multipart/mixed; boundary=\"==b==\"\r\n"
    "MIME-Version: 1.0\r\n"
    "\r\n"
    "preamble\r\n"
    "--==b==\r\n"
    "Content-Type: multipart/alternative; boundary=inner\r\n"
    "\r\n"
    "--inner\r\n"
    "Content-Type: text/plain; charset=\"utf-8\"\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "caf=C3=A9\r\n"
    "--inner\r\n"
    "Content-Type: text/html\r\n"
    "\r\n"
    "<p>hi</p>\r\n"
    "--inner--\r\n"
    "--==b==\r\n"
    "Content-Disposition: inline; filename=dot.png\r\n"
    "Content-Type: image/png\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "iVBORw0KGgo=\r\n"
    "--==b==--\r\n"
    "epilogue\r\n",
    // Header lines out of member order, a description and an ID.
    "MIME-Version: 1.0\r\n"
    "Content-Description: greeting\r\n"
    "Content-ID: <id@example.net>\r\n"
    "Content-Type: text/plain\r\n"
    "\r\n"
    "hello\r\n",
    // A malformed header value and a multipart whose closing boundary is missing.
    "Content-Type: multipart/mixed; boundary=open\r\n"
    "Content-Transfer-Encoding: no such coding\r\n"
    "\r\n"
    "--open\r\n"
    "Content-Type: text/plain\r\n"
    "\r\n"
    "never closed\r\n",
    // No header at all.
    "\r\nbody only\r\n",
};

std::string DecodeAndDump(const std::string& wire)
{
    CIMFMessage* entity = Built().m_BodyType->GetEntityType();
    auto v = ZuNewTextDV(entity->AsDTD(), 0);
    const CZuBitString bits(wire.data(), static_cast<int>(wire.size()));
    CZuExceptions errors;
    int32_t pos = 0;
    entity->AsDTD()->Decode(v.get(), bits, pos, &errors, 0);
    std::string out = "end " + std::to_string(pos) + "\n";
    for (int32_t i = 0; i < errors.GetSize(); ++i)
        out += std::string("error ") + errors[i]->GetDescription().GetString() + "\n";
    stacktest::DumpValue(v.get(), out, 0);
    return out;
}

TEST(MIMEDecodeEquivalence, PooledHeapAndRepeatedDecodesAreEqual)
{
    for (const char* wire : kEntities) {
        SCOPED_TRACE(wire);
        const std::string pooled = DecodeAndDump(wire);
        EXPECT_NE(pooled.find("\n"), std::string::npos);
        std::string heap;
        {
            const stacktest::CHeapBlocks off;
            heap = DecodeAndDump(wire);
        }
        EXPECT_EQ(pooled, heap);
        DecodeAndDump(kEntities[0]);
        EXPECT_EQ(DecodeAndDump(wire), pooled);
    }
}

} // namespace
