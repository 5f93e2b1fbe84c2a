// Value paths typed by users and scripts ("list[1].c", patterns, "..", raw data names): split,
// written back, and searched read-only and writable in a small value tree. Octet 0 holds the
// search flags; the rest is the path text. Patterns must stay cheap, writable searches bounded.
#include "fuzz/FuzzTypes.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    using namespace fuzzing;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    CZuValPath path;
    if (!ZuSplitValPathText(text.c_str(), path) && path.GetSize() == 0) return 0;
    CString written;
    path.ToStr(written, data[0] & 1, data[0] & 2, data[0] & 4);
    CZuValPath again;
    (void)ZuSplitValPathText(written, again);
    const DWORD flags = data[0] & 0x7F;
    auto root = NewValue(&CFuzzTypes::Get().paths.root);
    try {
        std::vector<CZuDV*> found;
        CZuDVRef(root.get(), 1).FindAllByPath(found, path, flags);
        found.clear();
        if (data[0] & 0x80) CZuDVRef(root.get(), 0).FindAllByPath(found, path, flags);
        (void)root->GetDisplayText(TRUE);
    } catch (const CExceptionEx&) {
    } catch (const COleException&) {
    }
    return 0;
}
