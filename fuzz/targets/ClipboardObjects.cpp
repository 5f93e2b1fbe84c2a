// Clipboard and drop data from other processes: octet 0 picks the reader (an object block of a
// sample class with strings and counted arrays, raw bytes with their count, text); the rest is
// the block. A bad block must end in an archive error, never in a crash or an allocation that the
// bytes do not back.
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/ReadGuards.h"
#include "ui/widgets/trees/model/ClipboardBlocks.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

class CFuzzClipObject : public CObject
{
public:
    DECLARE_SERIAL(CFuzzClipObject)
    void Serialize(CArchive& ar) override
    {
        CString name;
        ar >> name;
        const ULONGLONG n = ar.ReadCount();
        ZuEnsureRemaining(ar, n, 4);
        values.resize(static_cast<size_t>(n));
        for (int32_t& v : values)
            ar >> v;
    }
    std::vector<int32_t> values;
};
IMPLEMENT_SERIAL(CFuzzClipObject, CObject, 1)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const BYTE* block = data + 1;
    const size_t n = size - 1;
    switch (data[0] % 4) {
    case 0:
    case 3:
        try {
            const size_t cap = data[0] % 4 == 3 ? kZuDragObjectBlockCap : kZuObjectBlockCap;
            std::unique_ptr<CObject> o(ZuReadObjectBlock(block, n, RUNTIME_CLASS(CFuzzClipObject), nullptr, cap));
        } catch (const CArchiveException&) {
        } catch (const CFileException&) {
        }
        break;
    case 1: {
        std::vector<BYTE> bytes;
        if (ZuReadBinaryBlock(block, n, bytes) && bytes.size() > n - 4) __builtin_trap();
        break;
    }
    case 2:
        if (ZuReadTextBlock(block, n).GetLength() > static_cast<int>(n)) __builtin_trap();
        break;
    }
    return 0;
}
