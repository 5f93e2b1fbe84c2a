#include "engine/extender/ScrAPIExtender.h"

#include "engine/core/Engine.h"
#include "engine/words/ClassifyIdentifier.h"
#include "foundation/script/VariantConv.h"
#include "platform/Exceptions.h"
#include "stack/provider/Provider.h"
#include "stack/transceivers/TransceiverRun.h"
#include "transport/transceivers/IPControlTransceiver.h"

#include <mutex>
#include <unordered_map>

namespace {

std::mutex g_lock;
std::unordered_map<const CZuDataTypeRegistry*, CScrAPIExtender*>& Attached()
{
    static std::unordered_map<const CZuDataTypeRegistry*, CScrAPIExtender*> map;
    return map;
}

const CZuFunRegistry* ExtenderOf(const CZuProvider* provider)
{
    return CScrAPIExtender::Find(provider);
}

// The 'TCP/IP Control' transceiver switched on in the current engine's transceiver set, with the
// set's states; null when there is none.
CIPControlTransceiver* RunTransceiver(CZuPCO::CTransceiver::CStateMap*& states)
{
    CZuEngine* engine = CZuEngine::GetCurrent();
    CZuRunTransceivers* set = engine ? engine->GetTransceiverSet() : nullptr;
    if (!set) return nullptr;
    for (int32_t i = 0; i < set->on.GetSize(); ++i)
        if (auto* ip = dynamic_cast<CIPControlTransceiver*>(set->on[i])) {
            states = &set->states;
            return ip;
        }
    return nullptr;
}

// The arguments as texts in declaration order; a surplus argument raises DISP_E_BADPARAMCOUNT
// with its position.
void ReadTexts(DISPPARAMS* params, UINT declared, CString* out, UINT* argErr)
{
    const UINT count = params ? params->cArgs : 0;
    if (count > declared) {
        if (argErr) *argErr = declared + 1;
        AfxThrowOleException(DISP_E_BADPARAMCOUNT);
    }
    for (UINT i = 0; i < count; ++i)
        out[i] = ZuVariantToStr(params->rgvarg[count - 1 - i]);
}

void Answer(VARIANT* result, bool ok)
{
    if (result) ZuSetVariantBool(ok, *result);
}

void AddTrustFileFn(CZuFunRegistry*, DISPPARAMS* params, VARIANT* result, UINT* argErr)
{
    CString a[1];
    ReadTexts(params, 1, a, argErr);
    Answer(result, ZuTLSAddTrustFile(a[0]));
}

void SetupCredentialsFn(CZuFunRegistry*, DISPPARAMS* params, VARIANT* result, UINT* argErr)
{
    CString a[2];
    ReadTexts(params, 2, a, argErr);
    Answer(result, ZuTLSSetupCredentials(a[0], a[1]));
}

void SetKeyLogFileFn(CZuFunRegistry*, DISPPARAMS* params, VARIANT* result, UINT* argErr)
{
    CString a[1];
    ReadTexts(params, 1, a, argErr);
    Answer(result, ZuTLSSetKeyLogFile(a[0]));
}

} // namespace

CScrAPIExtender::~CScrAPIExtender()
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto& map = Attached();
    for (auto it = map.begin(); it != map.end();)
        it = it->second == this ? map.erase(it) : std::next(it);
}

void CScrAPIExtender::Attach(CZuDataTypeRegistry* registry)
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        Attached()[registry] = this;
        m_pRegistry = registry;
    }
    ZuSetScriptAPIExtenderHook(ExtenderOf);

    const CZuFunRegistry::CRegFunArg result(CZuIdentified("", nullptr, "True if successful, False otherwise"),
                                            typeBoolean);
    const CZuFunRegistry::CRegFunArg src(
        CZuIdentified("src_file_path", nullptr, "Absolute path to the X.509 Certificate file"), typeString);
    const CZuFunRegistry::CRegFunArg cert(
        CZuIdentified("cert_file_path", nullptr, "Absolute path to the X.509 Certificate file"), typeString);
    const CZuFunRegistry::CRegFunArg key(
        CZuIdentified("key_file_path", nullptr, "Absolute path to the X.509 private key file"), typeString);
    const CZuFunRegistry::CRegFunArg keyLog(
        CZuIdentified("keylog_file_path", nullptr, "Absolute path to the Key log file"), typeString);
    const DWORD flags = funHasRetVal | funCallableFromQDL;
    RegisterFunction(CZuIdentified("TLS_AddTrustFile", nullptr,
                                   "Adds the trusted CAs in order to verify client or server certificates."),
                     nullptr, AddTrustFileFn, flags, result, {&src});
    RegisterFunction(CZuIdentified("TLS_SetupCredentials", nullptr, "Sets a certificate/private key pair."), nullptr,
                     SetupCredentialsFn, flags, result, {&cert, &key});
    RegisterFunction(CZuIdentified("TLS_SetKeyLogFile", nullptr, "Set filename to save key information."), nullptr,
                     SetKeyLogFileFn, flags, result, {&keyLog});
}

CScrAPIExtender* CScrAPIExtender::Find(const CZuDataTypeRegistry* registry)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto& map = Attached();
    const auto it = map.find(registry);
    return it == map.end() ? nullptr : it->second;
}

CScrAPIExtender* CScrAPIExtender::Find(const CZuProvider* provider)
{
    return provider ? Find(&provider->GetRegistry()) : nullptr;
}

bool ZuTLSAddTrustFile(const char* path)
{
    CZuPCO::CTransceiver::CStateMap* states = nullptr;
    CIPControlTransceiver* ip = RunTransceiver(states);
    return ip && ip->TLSAddTrustFile(*states, path);
}

bool ZuTLSSetupCredentials(const char* certPath, const char* keyPath)
{
    CZuPCO::CTransceiver::CStateMap* states = nullptr;
    CIPControlTransceiver* ip = RunTransceiver(states);
    return ip && ip->TLSSetupCredentials(*states, certPath, keyPath);
}

bool ZuTLSSetKeyLogFile(const char* path)
{
    CZuPCO::CTransceiver::CStateMap* states = nullptr;
    CIPControlTransceiver* ip = RunTransceiver(states);
    return ip && ip->TLSSetKeyLogFile(*states, path);
}
