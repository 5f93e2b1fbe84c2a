// MIME part headers and Internet-message fields as they arrive: octet 0 picks the reading; the
// rest is the text. Reading 0 decodes a whole MIME entity (headers by name, multipart bodies)
// through the frame, reading 1 the same keeping the received form; readings 2 and up decode the
// text with one rule of the grammar (address lists, dates, comments, media types and the header
// fields). A value that decoded is encoded again and shown. Every failure must be a decoding error.
#include "protocols/ntp_quic_mime/ntp_quic_mime.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

const char* const kRules[] = {"address-list",        "date-time",      "CFWS",         "mailbox", "Content-Type",
                              "Content-Disposition", "Content-Length", "MIME-Version", "domain",  "quoted-string",
                              "extensionString",     "media-type"};

CPr_MIME& Provider()
{
    static CPr_MIME* p = [] {
        auto* m = new CPr_MIME;
        m->BuildDefinitions();
        // The full table: the message rules and the MIME rules on top.
        return m;
    }();
    return *p;
}

CZuTextRuleTable& Table()
{
    static CZuTextRuleTable* t = [] {
        auto* table = new CZuTextRuleTable(*Provider().m_MessageRules);
        Provider().AddHeaderRules(*table, 0, 0);
        return table;
    }();
    return *t;
}

void Show(const CZuDV* v)
{
    CString shown;
    v->FormatVal(shown, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536) return 0;
    const uint8_t* text = data + 1;
    const size_t n = size - 1;
    const unsigned pick = data[0] % (2 + sizeof(kRules) / sizeof(kRules[0]));
    try {
        if (pick < 2) {
            CZuTextType* entity = Provider().m_BodyType->GetEntityType();
            const DWORD flags = pick == 1 ? ZU_TXT_KEEP_FORM : 0;
            std::unique_ptr<CZuDV> v = ZuNewTextDV(entity->AsDTD(), 0);
            const CZuBitString bits(reinterpret_cast<const char*>(text), static_cast<int>(n));
            CZuExceptions errors;
            int32_t pos = 0;
            entity->AsDTD()->Decode(v.get(), bits, pos, &errors, flags);
            CZuBitString again;
            entity->AsDTD()->Encode(v.get(), again, flags);
            Show(v.get());
            return 0;
        }
        const CZuTextType* rule = Table().FindRule(kRules[pick - 2]);
        std::unique_ptr<CZuDV> v = ZuNewTextDV(const_cast<CZuTextType*>(rule)->AsDTD(), 0);
        const CZuCharString chars(CString(reinterpret_cast<const char*>(text), static_cast<int>(n)));
        CZuTextType::ErrorTrace trace;
        int32_t pos = 0;
        if (DecodeTextAt(rule, v.get(), chars, pos, trace, -1, ZU_TXT_KEEP_FORM)) {
            CZuCharString out;
            CZuTextType::ErrorTrace scratch;
            rule->EncodeText(v.get(), out, scratch, ZU_TXT_KEEP_FORM);
            Show(v.get());
        }
    } catch (const CException&) {
    }
    return 0;
}
