// Text messages as they arrive: octet 0 picks the reading; the rest is the text. Readings 0 and 1
// decode an HTTP/1.1 head by the hand-built head grammar (directly, then through the frame);
// readings 2 to 5 decode a whole HTTP/1.1 message of the text PDU kinds (headers by name,
// Content-Length, transfer and content codings, a MIME body), with and without keeping the form.
// A value that decoded is encoded again and shown. Every failure must be a decoding error.
#include "tests/text/HttpGrammar.h"
#include "tests/text/MessageGrammar.h"

#include "text/text.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

struct CTextTypes
{
    txttest::CHttpGrammar head;
    txttest::CMessageGrammar message{false, true};
    txttest::CMessageGrammar strict{true, false};
};

void FrameDecode(CZuTextType& type, const uint8_t* data, size_t size, DWORD flags)
{
    std::unique_ptr<CZuDV> v = ZuNewTextDV(type.AsDTD(), 0);
    const CZuBitString bits(reinterpret_cast<const char*>(data), static_cast<int>(size));
    CZuExceptions errors;
    int32_t pos = 0;
    try {
        type.AsDTD()->Decode(v.get(), bits, pos, &errors, flags);
        CZuBitString again;
        type.AsDTD()->Encode(v.get(), again, flags);
        CString shown;
        v->FormatVal(shown, 0);
    } catch (const CException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    static CTextTypes s_types;
    const uint8_t* text = data + 1;
    const size_t n = size - 1;
    switch (data[0] % 6) {
    case 0: {
        std::unique_ptr<CZuDV> v = ZuNewTextDV(s_types.head.message.AsDTD(), 0);
        const CZuCharString chars(CString(reinterpret_cast<const char*>(text), static_cast<int>(n)));
        CZuTextType::ErrorTrace trace;
        int32_t pos = 0;
        try {
            (void)DecodeTextAt(&s_types.head.message, v.get(), chars, pos, trace, -1, 0);
        } catch (const CException&) {
        }
        break;
    }
    case 1: FrameDecode(s_types.head.message, text, n, ZU_TXT_KEEP_FORM); break;
    case 2: FrameDecode(s_types.message.message, text, n, 0); break;
    case 3: FrameDecode(s_types.message.message, text, n, ZU_TXT_KEEP_FORM); break;
    case 4: FrameDecode(s_types.strict.message, text, n, 0); break;
    default: FrameDecode(s_types.strict.message, text, n, ZU_TXT_KEEP_FORM); break;
    }
    return 0;
}
