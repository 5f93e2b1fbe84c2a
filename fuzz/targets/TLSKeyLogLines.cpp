// The TLS key-log reader over arbitrary text: as a key-log file and as a capture's key-log
// secrets block, and line by line through the line parser. Each line adds at most one record; a
// text without backslashes and NUL octets whose carriage returns all end lines gives as many
// records from the block (lines cut at line feeds, carriage returns and backslashes) as from the
// file (lines cut at line feeds); and nothing crashes or reads past a line.
#include "fuzz/FuzzInputFile.h"

#include "capture/tls/TLSKeyLog.h"
#include "datatypes/model/ValueCasts.h"
#include "datatypes/paths/ValRef.h"
#include "stack/provider/Encoco.h"
#include "tests/ip/IPTestSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct CContext
{
    iptest::CFamily family;
    std::unique_ptr<CZuEncoco> encoco;
    CContext()
    {
        family.reg.Finish();
        ZuSetCurrentRegistry(&family.reg);
        encoco = std::make_unique<CZuEncoco>(0);
    }
    CZuDVArray* Keys() const
    {
        return ZuAsArrayDV(CZuDVRef(encoco.get(), 0).GetSubValByName("TLS").GetSubValByName("Keys").GetVal());
    }
};

CContext& Context()
{
    static CContext* s_context = new CContext(); // lives to process exit
    return *s_context;
}

void Check(bool ok)
{
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fuzzing::CFuzzInputFile file("keylog");
    CContext& c = Context();
    const std::string text(reinterpret_cast<const char*>(data), size);

    pcapng_secrets_entry block;
    block.type = zu_pcapng::secretsTLSKeyLog;
    block.length = static_cast<uint32_t>(size);
    block.data.assign(data, data + size);
    LoadTLSKeyList(c.encoco.get(), nullptr, &block, 1);
    const int32_t fromBlock = c.Keys()->GetSize();

    int32_t fromFile = -1;
    if (file.Write(data, size)) {
        LoadTLSKeyList(c.encoco.get(), file.Path().c_str(), nullptr, 0);
        fromFile = c.Keys()->GetSize();
    }
    // The two cuts agree when every carriage return ends a line.
    bool comparable = text.find('\\') == std::string::npos && text.find('\0') == std::string::npos;
    for (size_t r = text.find('\r'); comparable && r != std::string::npos; r = text.find('\r', r + 1))
        comparable = r + 1 == text.size() || text[r + 1] == '\n' || text[r + 1] == '\r';
    if (fromFile >= 0 && comparable) Check(fromFile == fromBlock);

    // Line by line: at most one record each, and the caller's removal leaves the list as it was
    // before an unusable line.
    c.Keys()->SetSize(0);
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        const int32_t before = c.Keys()->GetSize();
        const int taken = ParseKeyLogLine(line.c_str(), c.Keys());
        const int32_t after = c.Keys()->GetSize();
        Check(taken == 0 || taken == 1);
        Check(after == before || after == before + 1);
        if (!taken && after > before) c.Keys()->SetSize(before);
        at = end + 1;
    }
    c.Keys()->SetSize(0);
    return 0;
}
