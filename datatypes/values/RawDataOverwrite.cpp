// Overwriting a value with raw data made from its own encoding.
#include "datatypes/values/RawDataOverwrite.h"

#include <memory>

namespace {

ZuSpoilFn& SpoilHook()
{
    static ZuSpoilFn fn = nullptr;
    return fn;
}

} // namespace

ZuSpoilFn ZuSetSpoilHook(ZuSpoilFn fn)
{
    const ZuSpoilFn old = SpoilHook();
    SpoilHook() = fn;
    return old;
}

ZuSpoilFn ZuGetSpoilHook()
{
    return SpoilHook();
}

void ZuOverwriteWithRawData(CZuDV* val)
{
    if (val->HoldsRawData()) return;
    const ZuSpoilFn fn = SpoilHook();
    if (!fn) AfxThrowNotSupportedException();
    std::unique_ptr<CZuDV> raw(fn(val));
    if (!raw) return;
    val->SetPseudoSubVal(ZU_IDX_RAW_DATA, std::move(raw));
    val->DropEncCachesToRoot();
}
