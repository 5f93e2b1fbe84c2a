// The data events of link 36 as the emulator sends them (an 8-octet header with the payload
// length, then the payload) go through the "HTTP/2 Service" transceiver: its discriminator picks
// the primitive by the first octet and the primitive decodes, header block and body included.
// A decoded value is encoded again (which fills its content length). Every failure must be a
// decoding or encoding error of that event; nothing reads past the event.
#include "tests/http/HTTP2BlockFixture.h"

#include "transport/emulator/EmulatorTransceivers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const h2test::CDefinitions& d = h2test::CDefinitions::Get();
    const CZuPCO* pco = d.http->m_pcoHTTP2Service;
    Check(pco != nullptr && pco->GetTransceivers().GetSize() == 1);
    auto* link = dynamic_cast<CAtZuTransceiverEncDV*>(pco->GetTransceivers()[0]);
    Check(link != nullptr);
    size = std::min<size_t>(size, 200000);
    size_t at = 0;
    while (at + 8 <= size) {
        const size_t length = std::min<size_t>(data[at + 4] | data[at + 5] << 8, size - at - 8);
        BOOL error = FALSE;
        CZuFormattedList errors;
        std::unique_ptr<CZuDV> v = link->Data2DV(data + at, static_cast<uint32_t>(8 + length), &error, &errors);
        at += 8 + length;
        if (!v) continue;
        Check(pco->FindRegisteredTypeOf(v->GetDTD()) != nullptr);
        CZuBitString out;
        try {
            v->Encode(out, 0);
        } catch (const CExceptionEx&) {
            // A value that failed to decode may fail to encode.
        }
    }
    return 0;
}
