// CZuDataTypeRegistry: the registry of all PCOs and of every PDU type registered at them. The
// protocol definitions fill it once through three registration calls (AddPCO, RegisterType,
// AttachTransformer); the finishing pass then computes the stack relation, the type codes and
// the event-code ranges, after which the registry is read-only.
#pragma once

#include "stack/model/EncocoGroup.h"
#include "stack/model/EventSets.h"
#include "stack/model/Transformer.h"

#include <unordered_map>

class CZuDataTypeRegistry : public CZuIDispatchImplWoTI
{
public:
    // Where a type descriptor is registered.
    struct CPCOAndRegTypeInd
    {
        CZuPCO* pPCO = nullptr;
        int32_t nIndex = -1;
    };
    // A named value: identification, the value (not owned), the script object that stands for
    // it (none when added here) and flags (0x1 a variable, 0x2 scripts read the value itself).
    struct CNamedValue
    {
        static constexpr DWORD flagVariable = 0x1;
        static constexpr DWORD flagByValue = 0x2;
        CZuIdentified ident;
        CZuDV* pVal = nullptr;
        IDispatch* pScriptObject = nullptr;
        DWORD dwFlags = 0;
    };
    // One dedicated range of event codes in the process-wide list, sorted by first code.
    struct CEventCodesRangeDescr
    {
        CZuEventCodeRange dedicated;
        CZuEventCodeRange occupied;
        CArrayEx<const CZuPCO::CEventSet*> eventSets;
        CArrayEx<CString> names; // the PCO id for a secondary set, empty for a PCO's first set
        // The PCO that entered each set (parallel to the event sets): a registry that goes takes
        // the entries of its PCOs out of the list.
        CArrayEx<const CZuPCO*> pcos;
    };

    using CPCOs = CZuArrayMN<CZuPCO*, &ZuVBizeId>;
    using CEncocoGroups = CZuArrayMN<CZuPCO::CEncocoGroupDescr*, &ZuVBizeId>;
    using CNamedValues = CZuArrayMN<CNamedValue, &ZuVBizeId>;

    // forProvider: the type map is sized for 4000 types at once (the provider's registry).
    explicit CZuDataTypeRegistry(int32_t forProvider = 0, int32_t reserved = 0);
    CZuDataTypeRegistry(const CZuDataTypeRegistry&) = delete;
    CZuDataTypeRegistry& operator=(const CZuDataTypeRegistry&) = delete;
    // Deletes the PCOs (also the removed ones); the group descriptions and everything the PCOs
    // point to belong to the definitions.
    ~CZuDataTypeRegistry() override;

    // Script face (members of the script layer).
    DISPID GetDispID(const char* name) override;
    HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;

    // Registration calls.
    CZuPCO* AddPCO(const char* domain, const CZuIdentified& ident, DWORD flags, const CZuEventCodeRange& eventCodes,
                   const CArrayEx<CZuTypeDiscr*>& typeDiscrs, const CArrayEx<CZuPCO::CTransformer*>& transformersDown,
                   const CArrayEx<CZuPCO::CTransceiver*>& transceivers, const CArrayEx<CZuPCO::CEventSet*>& eventSets,
                   const CArrayEx<CZuPCO::CPrimitiveMap>& primitiveMaps, CZuPCO::CEncocoGroupDescr* encocoGroup,
                   const CArrayEx<CZuSegRules>& segRules, const CArrayEx<CZuSegStreamIdExtender>& segExtenders);
    void RegisterType(const CZuIdentified& ident, CZuDTD* type, DWORD lowFlags, CZuPCO* pco,
                      int32_t constraintSelector = 0);
    void AttachTransformer(CZuPCO* upper, CZuPCO::CTransformer* transformer);
    void AddNamedValue(const CZuIdentified& ident, CZuDV* val, DWORD flags);
    // Finishes a descriptor and its sub-descriptors, depth first, each once.
    static void FinishType(CZuDTD* type);

    // Pruning after construction.
    void HidePCO(CZuPCO* pco);
    void RemovePCO(CZuPCO* pco);

    // Lookups.
    CZuPCO* FindPCO(const char* id) const;
    int32_t FindPCOIndex(const char* id) const;
    int32_t GetPCOCount() const { return m_pcos.GetSize(); }
    CZuPCO* GetPCO(int32_t index) const { return m_pcos.GetData()[index]; }
    const CPCOs& GetPCOs() const { return m_pcos; }
    CZuPCO::CRegisteredType* FindRegisteredType(const CZuDTD* type) const;
    // The registration of a type: its PCO and index; false when not registered.
    bool LookupType(const CZuDTD* type, CPCOAndRegTypeInd& out) const;
    int32_t GetDecodeMode(const CZuDTD* type) const;
    const CArrayEx<CZuPCO*>& GetPCOsWithTransceivers() const { return m_pcosWithTransceivers; }
    const CArrayEx<const CZuPCO*>& GetPCOsWithSegRules() const { return m_pcosWithSegRules; }
    int32_t GetNamedValueCount() const { return m_namedValues.GetSize(); }
    const CNamedValue& GetNamedValue(int32_t index) const { return m_namedValues[index]; }
    const CNamedValue* FindNamedValue(const char* name) const;
    int32_t FindNamedValueIndex(const char* name) const;
    const CEncocoGroups& GetEncocoGroups() const { return m_encocoGroups; }
    CZuDTDStruct* GetSendSideStruct() const { return m_pSendSide.get(); }
    CZuDTDStruct* GetReceiveSideStruct() const { return m_pReceiveSide.get(); }
    size_t GetTypeMapBucketCount() const { return m_typeMap.bucket_count(); }

    // The finishing pass (the argument is not read).
    void Finish(int32_t reserved = 0);
    bool IsFinished() const { return m_bFinished; }

    // The process-wide list of dedicated event-code ranges and the secondary event sets with
    // at least one event (filled by the finishing of every registry).
    static CArrayEx<CEventCodesRangeDescr>& GetEventCodeRanges();
    static CArrayEx<const CZuPCO::CEventSet*>& GetSecondaryEventSets();
    // Empties both lists (the process's start state).
    static void ResetEventCodeRanges();
    // Takes the entries that this registry's PCOs made out of both lists (a range left without
    // sets goes; the occupied range of one that keeps sets is worked out again from them). The
    // destructor calls it, so the lists never point into a registry that is gone.
    void ForgetEventCodeRanges();
    // Writes the list of ranges to the debug trace, with its gaps and clashes.
    void DumpEventCodeRanges() const;

private:
    void EnterType(const CZuDTD* type, CZuPCO* pco, int32_t index) { m_typeMap[type] = CPCOAndRegTypeInd{pco, index}; }

    CPCOs m_pcos;
    CArrayEx<CZuPCO*> m_pcosWithTransceivers;
    CArrayEx<const CZuPCO*> m_pcosWithSegRules;
    std::unordered_map<const CZuDTD*, CPCOAndRegTypeInd> m_typeMap;
    CEncocoGroups m_encocoGroups;
    std::unique_ptr<CZuDTDStruct> m_pSendSide;
    std::unique_ptr<CZuDTDStruct> m_pReceiveSide;
    CNamedValues m_namedValues;
    bool m_bFinished = false;
    std::vector<CZuPCO*> m_removed; // removed PCOs, kept until the registry goes
};

// The progress callback of registration (the application's splash text): called with the id
// of the PCO at which each type is registered. Null: none.
using ZuRegistrationProgressFn = void (*)(const char* pcoId);
void ZuSetRegistrationProgressHook(ZuRegistrationProgressFn fn);
