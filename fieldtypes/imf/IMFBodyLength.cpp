#include "fieldtypes/imf/IMFBodyLength.h"

#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ValRef.h"
#include "foundation/bits/TextStyle.h"

namespace {

CZuDV* PresentMbr(CZuDVStructured* sv, const char* name)
{
    const int32_t idx = sv->FindMbrIdx(name);
    return idx >= 0 ? sv->GetSubVal(idx) : nullptr;
}

void DropMbr(CZuDVStructured* sv, const char* name)
{
    const int32_t idx = sv->FindMbrIdx(name);
    if (idx >= 0 && sv->GetSubVal(idx)) sv->DeleteSubVal(idx);
}

} // namespace

int64_t ZuUTF8Octets(const CZuCharString& text)
{
    if (!text.IsWide()) return text.GetLength();
    int64_t n = 0;
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        const int32_t c = text.GetAt(i);
        n += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }
    return n;
}

int64_t CZuIMFMessageCoder::WireOctets(const CZuCharString& body) const
{
    return ZuUTF8Octets(body);
}

BOOL ZuEncodeIMFMessageText(const CZuIMFMessageCoder& coder, CZuDV* val, CZuCharString& out, DWORD flags)
{
    CZuDVStructured* sv = ZuAsStructuredDV(val);
    if (sv == nullptr) return coder.EncodeStartAndHeaders(val, out, flags);

    // No multipart body: no preamble and no epilogue.
    if (!ZuIsLowercaseTextStyle()) {
        const CZuValPath path("Message-Body", "multipart");
        if (CZuDVRef(val).FindByPathReadOnly(path) == nullptr) {
            DropMbr(sv, "Multipart Message-Body preamble");
            DropMbr(sv, "Multipart Message-Body epilogue");
        }
    }

    const int32_t first = coder.GetFirstBodyIdx();
    CZuCharString body;
    if (first >= 0) {
        const int32_t count = sv->GetMemberedDTD()->GetMbrCount();
        for (int32_t i = first; i < count; ++i)
            if (const CZuDV* m = sv->GetSubVal(i))
                if (!coder.EncodeMbrText(m, i, body, flags)) return FALSE;
        // "Content-Length" counts the octets of the body on the wire. A message written with its
        // received form that carries no body octets keeps the length it holds: the answer to a
        // HEAD request (or a 304) tells the length of a body it does not carry (RFC 9110 section
        // 8.6).
        const int64_t octets = coder.WireOctets(body);
        if (!(flags & 0x100000) && !((flags & ZU_ENC_WITH_SENDER_OPTS) && octets == 0)) {
            CZuDV* header = PresentMbr(sv, "Content-Length");
            CZuDV* target = header;
            if (auto* hs = ZuAsStructuredDV(header)) target = PresentMbr(hs, "length");
            if (auto* iv = ZuAsIntegerDV(target))
                if (iv->GetVal() != octets) iv->SetVal(octets);
        }
    }
    CZuCharString head;
    if (!coder.EncodeStartAndHeaders(val, head, flags)) return FALSE;
    out += head;
    out += body;
    return TRUE;
}
