// CZuPCO: one protocol layer (point of control and observation) of the stack model, with the
// PDU types registered at it, the transformers that link it to the layers below and above, its
// transceivers, event sets, type discriminators, segmentation records and the stack relation
// row that the registry's finishing pass fills.
//
// A PCO owns its arrays and its registered-type records; transceivers, transformers, type
// discriminators, event sets, descriptors and the encoding-context group stay alive on their
// own (the definitions make them for the life of the process).
#pragma once

#include "datatypes/discrimination/TypeDiscr.h"
#include "foundation/containers/ArrayMN.h"
#include "foundation/containers/Tree.h"
#include "stack/model/EventCodeRange.h"
#include "stack/model/SegmentationRecords.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

class CZuDataTypeRegistry;

// A node of a PDU tree: the value of one PDU, its children the PDUs carried inside it.
using CZuPDUNode = CZuTree<CZuDV*>;

class CZuPCO : public CZuIDispatchImplWoTI, public CZuIdentified
{
public:
    class CTransceiver;
    class CTransformer;
    class CEventSet;
    class CEventSetRegTypes;
    class CEventSetFlags;
    class CEventSetNamedConsts;
    class CEncocoGroupDescr;
    // Encoding-context split and hooks (stack/provider/Encoco.h, stack/provider/Hooks.h).
    class CEncocoSplit;
    class CHook;
    class CHooks;
    class CHookCharStr;
    class CHookOctetStr;
    class CHookOctetStrAsStr;
    class CHookOctets;
    class CHookPresence;
    class CHookWholeDV;
    template <class T> class CHookInt;
    template <class T> class CHookNewInt;
    template <class TInner> class CHookNew;
    // The meta object of a PCO's "zu_" member (stack/script/StackScript.h).
    class C21;

    // Flags word.
    static constexpr DWORD flagInsertable = 0x10;        // the send encoder may insert this layer
    static constexpr DWORD flagHooksForTrial = 0x20;     // hooks serve the trial decode; summary mark
    static constexpr DWORD flagKeepOnPruning = 0x80;     // the provider's pruning leaves it alone
    static constexpr DWORD flagNoAppendUp = 0x80000;     // given transformers are not appended upwards
    static constexpr DWORD flagAliasEventSet = 0x100000; // registered-types event set swaps id and alias
    static constexpr DWORD flagFirstWantingTX = 0x200000;
    static constexpr DWORD flagSortedTypes = 0x400000;
    static constexpr DWORD flagHidden = 0x800000;
    static constexpr DWORD flagBottom = 0x1000000;
    static constexpr DWORD flagTransport = 0x2000000;
    static constexpr DWORD flagSeveralSDUs = 0x4000000;

    // Stack relation bytes.
    static constexpr BYTE relUnknown = 0;
    static constexpr BYTE relNotBelow = 1;
    static constexpr BYTE relBelowWeak = 2;
    static constexpr BYTE relBelow = 3;

    // One PDU type as registered at this PCO. Flag word: low 16 bits the registration flags
    // (0x10 sendable, 0x20 receivable, 0x40 counted with a neighbour), high 16 bits the
    // constraint selector.
    class CRegisteredType : public CZuIdentified, public CZuIDispatchImplWoTI
    {
    public:
        static constexpr DWORD flagSendable = 0x10;
        static constexpr DWORD flagReceivable = 0x20;
        static constexpr DWORD flagCountedTogether = 0x40;

        CRegisteredType(const CZuIdentified& ident, DWORD flags, CZuPCO* pco, CZuDTD* type);

        DISPID GetDispID(const char* name) override;
        HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;

        DWORD GetFlags() const { return CZuIDispatchImplWoTI::m_dwFlags; }
        DWORD GetRegFlags() const { return CZuIDispatchImplWoTI::m_dwFlags & 0xFFFF; }
        int32_t GetConstraintSelector() const { return static_cast<int32_t>(CZuIDispatchImplWoTI::m_dwFlags >> 16); }
        void SetFlags(DWORD flags) { CZuIDispatchImplWoTI::m_dwFlags = flags; }
        CZuPCO* GetPCO() const { return m_pPCO; }
        CZuDTD* GetType() const { return m_pType; }
        // "PCO.Type" with the name that the PCO holds for this type; the own id without a PCO.
        CString GetQualifiedName() const;
        // The identification of the record the PCO holds for this type (own one without a PCO;
        // null when the PCO no longer knows the type).
        const CZuIdentified* GetIdentified() const;

    private:
        CZuPCO* m_pPCO;
        CZuDTD* m_pType;
    };

    // A pair of registered-type names: a PDU of one type that a transceiver sends as another.
    struct CPrimitiveMap
    {
        CString strFrom;
        CString strTo;
    };

    using CRegisteredTypes = CZuArrayMN<CRegisteredType*, &ZuVBizeId>;

    // Made only by CZuDataTypeRegistry::AddPCO. The arrays are copied.
    CZuPCO(const char* domain, const CZuIdentified& ident, DWORD flags, const CZuEventCodeRange& eventCodes,
           const CArrayEx<CZuTypeDiscr*>& typeDiscrs, const CArrayEx<CTransformer*>& transformersDown,
           const CArrayEx<CTransceiver*>& transceivers, const CArrayEx<CEventSet*>& eventSets,
           const CArrayEx<CPrimitiveMap>& primitiveMaps, CEncocoGroupDescr* encocoGroup, int32_t registryIndex,
           const CArrayEx<CZuSegRules>& segRules, const CArrayEx<CZuSegStreamIdExtender>& segExtenders);
    CZuPCO(const CZuPCO&) = delete;
    CZuPCO& operator=(const CZuPCO&) = delete;
    ~CZuPCO() override;

    // Script face (members of the script layer).
    DISPID GetDispID(const char* name) override;
    HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;

    // Flags.
    DWORD GetFlags() const { return CZuIDispatchImplWoTI::m_dwFlags; }
    void AddFlags(DWORD flags) { CZuIDispatchImplWoTI::m_dwFlags |= flags; }
    void ClearFlags(DWORD flags) { CZuIDispatchImplWoTI::m_dwFlags &= ~flags; }
    bool IsHidden() const { return (CZuIDispatchImplWoTI::m_dwFlags & flagHidden) != 0; }

    // Registered types.
    int32_t AddRegisteredType(const CZuIdentified& ident, CZuDTD* type, DWORD lowFlags, int32_t constraintSelector);
    int32_t GetRegisteredTypeCount() const { return m_regTypes.GetSize(); }
    CRegisteredType* GetRegisteredType(int32_t index) const { return m_regTypes.GetData()[index]; }
    CRegisteredType* FindRegisteredType(const char* name) const;
    int32_t FindRegisteredTypeIndexByName(const char* name) const;
    int32_t FindRegisteredTypeIndex(const CZuDTD* type) const;
    CRegisteredType* FindRegisteredTypeOf(const CZuDTD* type) const;
    // The type of the first registered type (searching cyclically from start, every type once)
    // whose flag word shares a bit with the mask; null when none.
    CZuDTD* FindRegisteredTypeByMask(DWORD mask, int32_t start) const;
    const CRegisteredTypes& GetRegisteredTypes() const { return m_regTypes; }

    // Fields.
    int32_t GetSerialNo() const { return m_nSerialNo; }
    int32_t GetRegistryIndex() const { return m_nRegistryIndex; }
    void SetRegistryIndex(int32_t index) { m_nRegistryIndex = index; }
    const CString& GetDomain() const { return m_strDomain; }
    int32_t GetDecodingMode() const { return m_nDecodingMode; }
    void SetDecodingMode(int32_t mode) { m_nDecodingMode = mode; }
    CEncocoGroupDescr* GetEncocoGroupDescr() const { return m_pEncocoGroup; }
    CArrayEx<CTransceiver*>& GetTransceivers() { return m_transceivers; }
    const CArrayEx<CTransceiver*>& GetTransceivers() const { return m_transceivers; }
    CArrayEx<CTransformer*>& GetTransformersDown() { return m_transformersDown; }
    const CArrayEx<CTransformer*>& GetTransformersDown() const { return m_transformersDown; }
    CArrayEx<CTransformer*>& GetTransformersUp() { return m_transformersUp; }
    const CArrayEx<CTransformer*>& GetTransformersUp() const { return m_transformersUp; }
    const CArrayEx<CZuTypeDiscr*>& GetTypeDiscrs() const { return m_typeDiscrs; }
    CArrayEx<CZuPCO*>& GetPCOsWithTransceivers() { return m_pcosWithTransceivers; }
    const CArrayEx<CZuPCO*>& GetPCOsWithTransceivers() const { return m_pcosWithTransceivers; }
    CArrayEx<CZuPCO*>& GetBottomPCOs() { return m_bottomPCOs; }
    const CArrayEx<CZuPCO*>& GetBottomPCOs() const { return m_bottomPCOs; }
    CArrayEx<CPrimitiveMap>& GetPrimitiveMaps() { return m_primitiveMaps; }
    const CArrayEx<CEventSet*>& GetEventSets() const { return m_eventSets; }
    const CArrayEx<CZuSegRules>& GetSegRules() const { return m_segRules; }
    const CArrayEx<CZuSegStreamIdExtender>& GetSegStreamIdExtenders() const { return m_segExtenders; }
    const CArrayEx<int64_t>& GetTypeCodes() const { return m_typeCodes; }

    // Stack relation: 1 the other PCO is not below this one, 2 below only through chains with a
    // transformer of flag 0x80, 3 below through a chain without it. Valid after the registry's
    // finishing pass; one byte per PCO of the registry.
    // Before the pass (or for a PCO added after it) the answer is 0, not yet known.
    BYTE GetRelation(const CZuPCO* other) const
    {
        const int32_t idx = other->m_nRegistryIndex;
        return idx >= 0 && idx < m_relations.GetSize() ? m_relations.GetData()[idx] : relUnknown;
    }
    const CArrayEx<BYTE>& GetRelationRow() const { return m_relations; }
    CArrayEx<BYTE>& GetRelationRow() { return m_relations; }
    // The relation towards another PCO, computed on first request from the transformer graph
    // as reachability (cycles of transformers allowed) and kept in the row.
    BYTE GetStackRelation(const CZuPCO* other);
    // Computes the whole relation row: for every PCO below this one through the transformers
    // down (paths of any length, cycles allowed), 3 when a path without a transformer of flag
    // 0x80 reaches it, else 2; 1 for every other PCO. The row has at least n entries.
    void ComputeRelationRow(int32_t n);

    // Whether the PCO's PDUs are protocol PDUs with a standardized encoding (not the local
    // service primitives of a transceiver layer).
    bool IsUserVisible() const;
    static bool IsUserVisibleId(const char* id);

    // Adds start and every PCO above it (through the transformers up) to out, once; with a limit
    // list only PCOs that are in it or below one of its members.
    static void CollectReachable(const CArrayEx<CZuPCO*>* limit, CZuPCO* start, CArrayEx<CZuPCO*>& out,
                                 CArrayEx<CZuPCO*>& visited);
    static CArrayEx<CZuPCO*> CollectReachableAll(const CArrayEx<CZuPCO*>& pcos, const CArrayEx<CZuPCO*>* limit);

    // The transformer through which captured data enter at this PCO when no registered one fits:
    // no owner, this PCO as its upper, the PCO's decoding mode as its flags. Made once per mode
    // and kept with the PCO; decoded records share it (it holds no decode state).
    std::shared_ptr<CTransformer> GetEntryTransformer() const;

    // The type of received data by the type discriminators; null when none answers.
    CZuDTD* ChooseTypeOfData(const CZuBitString& data) const;

    // Finishing (the registry's finishing pass): binds the type discriminators, computes the
    // type codes, the kind and the several-SDUs flags, then allocates the event codes.
    void Finish();
    // The event part of the finishing step (only when the provider's flags have 0x10).
    void AllocateEventCodes();

    // Set operations of the PCO lists (append unless present).
    static void AddUnique(CArrayEx<CZuPCO*>& set, CZuPCO* pco);
    static void AddAllUnique(CArrayEx<CZuPCO*>& set, const CArrayEx<CZuPCO*>& other);
    // Drops a PCO from both related-PCO lists; answers whether the first one became empty.
    bool ForgetRelatedPCO(const CZuPCO* pco);

private:
    friend class CZuDataTypeRegistry;
    void EnterTypeIndex(const CZuDTD* type, int32_t index) { m_typeIndex[type] = index; }

    int32_t m_nSerialNo;
    int32_t m_nRegistryIndex;
    CArrayEx<CTransceiver*> m_transceivers;
    CArrayEx<CTransformer*> m_transformersDown;
    CArrayEx<CTransformer*> m_transformersUp;
    CArrayEx<CZuTypeDiscr*> m_typeDiscrs;
    CArrayEx<CZuPCO*> m_pcosWithTransceivers;
    CArrayEx<CZuPCO*> m_bottomPCOs;
    CArrayEx<BYTE> m_relations;
    CArrayEx<CEventSet*> m_eventSets;
    CArrayEx<CPrimitiveMap> m_primitiveMaps;
    CString m_strDomain;
    int32_t m_nDecodingMode = 0;
    CEncocoGroupDescr* m_pEncocoGroup;
    CArrayEx<CZuSegRules> m_segRules;
    CArrayEx<CZuSegStreamIdExtender> m_segExtenders;
    CRegisteredTypes m_regTypes;
    std::unordered_map<const CZuDTD*, int32_t> m_typeIndex;
    CArrayEx<int64_t> m_typeCodes; // per registered type, filled by the finishing pass
    std::unique_ptr<CEventSetRegTypes> m_pRegTypesEventSet;
    mutable std::mutex m_entryLock;
    mutable std::vector<std::pair<DWORD, std::shared_ptr<CTransformer>>> m_entryTransformers; // by decoding mode
};

// Joins the ids of the PCOs for messages: hidden ones skipped, ", " between them, " or " before
// the one at the last position of the array unless alwaysComma is set.
CString ZuFormatPCOList(const CArrayEx<CZuPCO*>& pcos, BOOL alwaysComma);
CString ZuFormatPCOList(const CArrayEx<const CZuPCO*>& pcos, BOOL alwaysComma);
