// The Settings tree and the natives: the built-in registry (one per process) that holds the
// Settings type with its named item "Settings" and the six natives, and the per-engine
// late-binding object through which scripts reach them and the engine's own Settings value.
#pragma once

#include "engine/core/Engine.h"
#include "engine/functions/FunRegistry.h"
#include "stack/registry/DataTypeRegistry.h"

class CZuDTDInteger;
class CZuDTDStruct;

class CZuEngine::CNativeDTRegSample : public CZuDataTypeRegistry, public CZuFunRegistry
{
public:
    // Registration indexes of the natives, in table order.
    enum ENative
    {
        natGetAbsoluteTime,
        natRandomFill,
        natSeedRandom,
        natSPrint,
        natGetDir,
        natGetExamplesDir,
        natCount
    };

    CNativeDTRegSample();
    ~CNativeDTRegSample() override;

    // Each base keeps its own script face: the data-type registry's (named items, PCOs) and the
    // function registry's (the natives).

    CZuDTDStruct* GetSettingsDTD() const { return m_pSettings; }
    const CZuDV* GetSettingsDefault() const { return m_pSettingsDefault.get(); }
    int32_t GetSettingsItemIndex() const { return m_nSettingsIndex; }
    CZuDTDInteger* GetVerbosityDTD() const { return m_pVerbosity; }
    CZuDTDInteger* GetReceiveOutcomeDTD() const { return m_pOutcome; }
    int32_t GetNativeIndex(int32_t native) const { return m_nativeIdx[native]; }
    const CZuValPath& GetValuePath(int32_t i) const { return m_paths[i]; }
    // Re-types the two "Encoding Context" members to the provider's types and rebuilds the
    // default value (once per process).
    void AttachEncodingContexts(CZuDTD* sendType, CZuDTD* receiveType);

private:
    template <class T> T* Own(T* p)
    {
        m_owned.emplace_back(p);
        return p;
    }
    void RebuildDefault();

    std::vector<std::unique_ptr<CAutoDeletable>> m_owned;
    CZuDTDStruct* m_pSettings = nullptr;
    CZuDTDStruct* m_pSendSide = nullptr;
    CZuDTDStruct* m_pReceiveSide = nullptr;
    std::unique_ptr<CZuDV> m_pSettingsDefault;
    int32_t m_nSettingsIndex = -1;
    CZuDTDInteger* m_pVerbosity = nullptr;
    CZuDTDInteger* m_pOutcome = nullptr;
    int32_t m_nativeIdx[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    CZuValPath m_paths[9];
    bool m_bContextsAttached = false;
};

// The program-wide built-in registry, built on first use.
CZuEngine::CNativeDTRegSample* GetNativeDTRegSample();

class CZuEngine::CNativeDTReg : public CZuIDispatchImplWoTI
{
public:
    class C21 : public CZuIDispatchImplWoTI
    {
    public:
        explicit C21(CNativeDTReg* reg) : CZuIDispatchImplWoTI(flagOwnedByFace), m_pReg(reg) {}
        DISPID GetDispID(const char*) override { return DISPID_UNKNOWN; }
        HRESULT Invoke(DISPID, WORD, DISPPARAMS*, VARIANT*, UINT*) override { return DISP_E_MEMBERNOTFOUND; }
        bool IsPropertyDispID(DISPID dispId) override { return dispId != 3; }

    private:
        CNativeDTReg* m_pReg;
    };

    // Nodes of the engine's Settings value that the engine reads directly.
    enum ENode
    {
        nodeSendCheck,
        nodeCompactForm,
        nodeSingleLineHeaders,
        nodeHexCase,
        nodePreserve,
        nodeSendContext,
        nodeReceiveCheck,
        nodeRejectErrors,
        nodeReceiveContext,
        nodeVerbosity,
        nodeCount
    };

    explicit CNativeDTReg(CZuEngine* engine);
    ~CNativeDTReg() override;

    DISPID GetDispID(const char* name) override;
    HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;
    bool IsPropertyDispID(DISPID dispId) override;

    CZuDV* GetSettings() const { return m_pSettings.get(); }
    CZuDV* GetNode(ENode node) const { return m_nodes[node]; }
    DISPID GetZuDispID() const { return m_nZuId; }

private:
    HRESULT InvokeNative(int32_t native, DISPPARAMS* params, VARIANT* result, UINT* argErr);

    CZuEngine* m_pEngine;
    CNativeDTRegSample* m_pSample;
    std::unique_ptr<CZuDV> m_pSettings;
    CZuDV* m_nodes[nodeCount] = {};
    DISPID m_nZuId = 0;
};

// Verbosity names: the name of a level (-1..8), with the first line of its description when
// asked (trailing '.' removed; with shortForm two phrases are removed as well).
CString ZuGetVerbosityName(int32_t level, BOOL shortForm, CString* description);
// The level whose lower-cased name begins with the lower-cased text; 9 when none.
int32_t ZuParseVerbosityName(const char* text);
// The sub-value of a structured value by member name (null when absent).
CZuDV* ZuSettingsMember(const CZuDV* val, const char* name);
