#include "stack/provider/Provider.h"

#include "datatypes/text/ValueText.h"
#include "datatypes/values/RawDataOverwrite.h"
#include "foundation/errors/ArchiveException.h"
#include "foundation/trace/Trace.h"
#include "stack/provider/ProviderState.h"
#include "stack/provider/ValueCopies.h"
#include "stack/script/StackScript.h"

#include <atomic>

const CRuntimeClass CZuProvider::CAmbiguityException::classCAmbiguityException = {
    "CAmbiguityException", static_cast<int>(sizeof(CZuProvider::CAmbiguityException)), 0xFFFF, nullptr,
    RUNTIME_CLASS(CZuExceptionDV)};

namespace {

std::atomic<CZuProvider*> g_pCurrent{nullptr};

} // namespace

CZuProvider::CAmbiguityException::CAmbiguityException(const CZuPCO* pco, const CArrayEx<CZuPCO*>& upperPCOs)
    : CZuExceptionDV(nullptr, ZuErr::ambiguousPCOSet, pco ? pco->GetIdText() : "",
                     static_cast<const char*>(ZuFormatPCOList(upperPCOs, FALSE))),
      m_pPCO(pco), m_upperPCOs(upperPCOs)
{
}

CZuProvider::CZuProvider() : m_registry(1, 0)
{
    ZuInstallStackHooks();
}

CZuProvider::~CZuProvider()
{
    CZuProvider* self = this;
    if (g_pCurrent.compare_exchange_strong(self, nullptr) && ZuGetCurrentRegistry() == &m_registry)
        ZuSetCurrentRegistry(nullptr);
}

void CZuProvider::SetMultiThreaded(BOOL, BOOL) {}

void CZuProvider::Construct(const CSockAddr& addr1, const CSockAddr& addr2, DWORD flags)
{
    if (m_nConstructed) return;
    g_pCurrent.store(this);
    ZuSetCurrentRegistry(&m_registry);
    m_dwFlags = flags;
    ZuSetProviderFlags(flags);
    PerformConstruction(flags, addr1, addr2);
    if (!(flags & flagNoFinish)) m_registry.Finish();
    m_nConstructed = 1;
}

CZuDTDStruct* CZuProvider::GetEncocoType(int32_t side) const
{
    return side ? m_registry.GetSendSideStruct() : m_registry.GetReceiveSideStruct();
}

CZuPCO::CEncocoGroupDescr* CZuProvider::FindEncocoGroup(const char* name) const
{
    const int32_t i = m_registry.GetEncocoGroups().GetIdxById(name);
    return i >= 0 ? m_registry.GetEncocoGroups()[i] : nullptr;
}

CZuProvider* CZuProvider::GetCurrent()
{
    return g_pCurrent.load();
}

std::unique_ptr<CZuDV> Spoil(const CZuDV* val)
{
    // The source: the raw data when there is some, else the value itself, kept safe in a copy
    // (encoding may leave caches and positions behind).
    const CZuDV* raw = val->GetRawData();
    const CZuDV* source = raw ? raw : val;
    std::unique_ptr<CZuDV> copy;
    if (!raw) copy = ZuCloneDV(val, 0);
    CZuBitString bits;
    try {
        source->Encode(bits, 0);
    } catch (const CExceptionEx& e) {
        ZuTrace("WARNING: Spoil(), encoding failed, exc=%s", static_cast<const char*>(e.GetErrorText()));
        bits.Empty();
    }
    if (copy) const_cast<CZuDV*>(val)->CopyFrom(copy.get(), ZU_COPY_EXACT);
    std::unique_ptr<CZuDV> result = ZuNewDV(val->GetDTD()->GetDefaultPlaceHolder(), val->GetFlags() & 0x80F6);
    CZuExceptions errors;
    try {
        result->Decode(bits, &errors, 0);
    } catch (const CExceptionEx& e) {
        errors.AddCopy(e);
    }
    if (!errors.IsEmpty())
        ZuTrace("WARNING: Spoil(), decoding failed, exc=%s", static_cast<const char*>(errors[0]->GetErrorText()));
    result->AddFlags(ZU_DV_DEFINED);
    return result;
}

void ZuInstallStackHooks()
{
    ZuSetSpoilHook(&Spoil);
    ZuSetPCOIdentifierHook(&ZuPCOIdentifierOf);
}
