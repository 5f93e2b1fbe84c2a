// Trace headers and decoder working copies read from arbitrary bytes (octet 0: bit 0 picks the
// working copy), with a stand-in for the capture import's set-up record. A damaged stream must
// end in false or an archive exception, never in a crash or an allocation the bytes do not back.
#include "decoding_settings/trace/TraceHeader.h"
#include "platform/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

class FuzzSetup : public CZuCaptureSetupRecord
{
public:
    BYTE m_Entries[32 * 40] = {};
    std::unique_ptr<CZuCaptureSetupRecord> Clone() const override { return std::make_unique<FuzzSetup>(*this); }
    bool Serialize(CFile& file, bool storing) override
    {
        if (storing) {
            file.Write(m_Entries, sizeof m_Entries);
            return true;
        }
        return file.Read(m_Entries, sizeof m_Entries) == sizeof m_Entries;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static const bool installed = [] {
        ZuSetTraceHeaderHooks({[] { return std::make_unique<FuzzSetup>(); }, [] { return BYTE(0); }});
        return true;
    }();
    (void)installed;
    CMemFile file(data + 1, size - 1);
    try {
        if (data[0] & 1) {
            CZuMessageCopy copy;
            SerializeMessageCopy(copy, file, false);
        } else {
            static CTraceHeader* header = new CTraceHeader();
            header->Serialize(file, false);
        }
    } catch (const CException&) {
    }
    return 0;
}
