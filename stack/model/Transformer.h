// CZuPCO::CTransformer: the link between a lower PCO (its owner) and an upper PCO. It says
// where, inside a PDU of the lower PCO, the SDU lies that carries an upper PDU (the host paths
// and the SDU maps), which lower PDUs it applies to (type check, value check, upper-type
// constraints), how a byte stream splits into SDUs (the length callback) and which values it
// copies into the decoded upper PDU (the direction maps).
//
// Terms: a host is a value inside the lower PDU that contains one SDU; the SDU parts are the
// values inside a host that together make up the SDU.
#pragma once

#include "datatypes/paths/ValRef.h"
#include "stack/model/PCO.h"

#include <atomic>
#include <mutex>
#include <vector>

class CZuPlainPath;

struct CZuReassembleIn;
struct CZuReassembleOut;
struct CZuReassembledSDU;
struct CZuDiscrIn;
struct CZuDiscrOut;
class CZuSegStream;

class CZuPCO::CTransformer : public CZuIDispatchImplWoTI
{
public:
    using CSegRules = CZuSegRules;
    using CSegStreamIdPaths = CZuSegStreamIdPaths;
    using CSegStreamIdExtender = CZuSegStreamIdExtender;
    // The hosts already given to an upper PDU.
    using CUsedHosts = std::vector<CZuDV*>;
    // Splits a byte stream: 0 no complete SDU at pos (pos unchanged), 1 the bits up to the new
    // pos are skipped, 2 the bits from the old to the new pos are one SDU.
    using CLengthCallback = int32_t (*)(const CTransformer* transformer, const CZuBitString& stream, int32_t& pos);

    // Flags word.
    static constexpr DWORD flagModeMask = 0xF;
    static constexpr DWORD flagInsertable = 0x10;
    static constexpr DWORD flagMutex = 0x20;
    static constexpr DWORD flagNoDirMaps = 0x40;
    static constexpr DWORD flagWeak = 0x80;
    static constexpr DWORD flagSharedHost = 0x100;
    static constexpr DWORD flagDiscrHint = 0x200;
    static constexpr DWORD flagNeverImplicit = 0x400;
    static constexpr DWORD flagWildcardHosts = 0x800;
    static constexpr DWORD flagSeveralSDUs = 0x1000;
    // The pieces of its byte stream carry their offset (the sequence path of their segmentation
    // rule, in its units): they are placed by it whatever the order in which they arrive, data
    // the stream has already is a retransmission, and a piece beyond the data so far waits for
    // the data before it; the length callback cuts the data in offset order.
    static constexpr DWORD flagPlaceByOffset = 0x2000;

    // One SDU part: its path relative to the host, and the value inside the upper PDU that it
    // carries (empty: the whole upper PDU).
    struct CEncMap
    {
        CZuValPath partPath;
        CZuValPath sourcePath;
    };
    // A value copied from the lower PDU into the decoded upper PDU: the target path in the
    // upper PDU and the source path relative to the first host (empty: a fresh default value).
    struct CDirMap
    {
        CZuValPath targetPath;
        CZuValPath sourcePath;
    };
    // The key of shared reassembly state: the owner PCO and the length callback.
    struct CSDUCacheKey
    {
        const CZuPCO* pOwner = nullptr;
        CLengthCallback pCallback = nullptr;
        bool operator==(const CSDUCacheKey& o) const { return pOwner == o.pOwner && pCallback == o.pCallback; }
        uint32_t GetHash() const;
    };

    // Arguments in the definitions' order; the path arguments are taken by value.
    CTransformer(const CZuPCO* owner, CZuValPath sduPath1, CZuDC* valueCheck, DWORD flags,
                 const CArrayEx<CZuValPath>& hostPaths, const CArrayEx<CZuDC*>& upperTypeConstraints,
                 const CArrayEx<CDirMap>& dirMaps, CLengthCallback lengthCallback, const CTransformer* probe,
                 CZuDC* sendCheck, CZuDC* sendCheckWithHosts, CZuDC* typeCheck, const CZuBitString& pattern,
                 CZuDC* sduDataCheck, CZuValPath sduPath2 = CZuValPath(), CZuValPath sduPath3 = CZuValPath(),
                 CZuValPath sduPath4 = CZuValPath(), int32_t ancestorLevels = 0);
    CTransformer(const CTransformer&) = delete;
    CTransformer& operator=(const CTransformer&) = delete;
    ~CTransformer() override;

    // Script face (members of the script layer: "lower", "upper", "mutex").
    DISPID GetDispID(const char* name) override;
    HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;

    // Decoding: whether the transformer applies to a received lower PDU.
    bool AppliesTo(const CZuDV* lower, CUsedHosts* used) const;
    // Sending: whether it applies to a lower PDU under construction (existing hosts only; the
    // value check may adjust them).
    bool CanApplyToExisting(CZuDV* lower, CUsedHosts* used) const;
    // Sending: whether it can be applied, creating the host where needed.
    bool CanApplyTo(CZuDV* lower, CUsedHosts* used, BOOL choose) const;
    // Decoding: per host, its SDU parts (read-only). Hosts taken are appended to used.
    CArrayEx<CArrayEx<CZuDV*>> GetSDUs(const CZuDV* lower, CUsedHosts* used) const;
    // The same into a caller's list (cleared first); answers the number of hosts. applicable:
    // the caller found the transformer applicable to lower just now (AppliesTo), so a host that
    // is the lower value itself passed the type and value checks already.
    int32_t GetSDUs(const CZuDV* lower, CUsedHosts* used, CArrayEx<CArrayEx<CZuDV*>>& result,
                    bool applicable = false) const;
    // The same as one run appended to parts: each host's parts in turn, as many as the SDU maps
    // (GetSDUMaps); answers the number of hosts.
    int32_t GetSDUParts(const CZuDV* lower, CUsedHosts* used, std::vector<CZuDV*>& parts,
                        bool applicable = false) const;
    // Sending: the SDU parts of one host, created where needed; empty when nothing fits.
    CArrayEx<CZuDV*> GetSDUs4TX(CZuDV* lower, CUsedHosts* used, BOOL choose) const;
    // The same into a caller's list (emptied first, its storage kept).
    void GetSDUs4TX(CZuDV* lower, CUsedHosts* used, BOOL choose, CArrayEx<CZuDV*>& parts) const;
    // Sending: narrows the candidate hosts; reused tells that the last used host was taken again.
    void FilterSDUHosts(std::vector<CZuDV*>& hosts, const CUsedHosts* used, BOOL choose, bool& reused) const;

    // The values that the transformer reads in a lower PDU (its checks' values, hosts, SDU
    // parts, direction-map sources); with sduPartsOnly only hosts and SDU parts.
    CArrayEx<CZuDV*> CollectGovernedVals(CZuDV* lower, BOOL sduPartsOnly) const;
    // The same for the children of a PDU-tree node (or one of them).
    CArrayEx<CZuDV*> CollectGovernedValsOfNode(CZuDV* lower, CZuPDUNode* node, CZuPDUNode* onlyChild,
                                               BOOL sduPartsOnly) const;

    void SetReachablePCOs(const CArrayEx<const CZuPCO*>& pcos) { m_reachablePCOs = pcos; }
    CArrayEx<const CZuPCO*> GetReachablePCOs() const { return m_reachablePCOs; }
    const CArrayEx<const CZuPCO*>& GetReachablePCOsRef() const { return m_reachablePCOs; }

    // Fields.
    const CZuPCO* GetOwner() const { return m_pOwner; }
    const CTransformer* GetProbe() const { return m_pProbe; }
    const CZuPCO* GetUpper() const { return m_pUpper; }
    void SetUpper(const CZuPCO* upper) { m_pUpper = upper; }
    CZuDC* GetValueCheck() const { return m_pValueCheck; }
    CZuDC* GetTypeCheck() const { return m_pTypeCheck; }
    CZuDC* GetSendCheck() const { return m_pSendCheck; }
    CZuDC* GetSendCheckWithHosts() const { return m_pSendCheckWithHosts; }
    CZuDC* GetSDUDataCheck() const { return m_pSDUDataCheck; }
    int32_t GetAncestorLevels() const { return m_nAncestorLevels; }
    const CArrayEx<CZuValPath>& GetHostPaths() const { return m_hostPaths; }
    const CArrayEx<CEncMap>& GetSDUMaps() const { return m_sduMaps; }
    const CArrayEx<CZuDC*>& GetUpperTypeConstraints() const { return m_upperTypeConstraints; }
    // Entry k of the upper-type constraints, null when there is none.
    CZuDC* GetUpperTypeConstraint(int32_t k) const
    {
        return k >= 0 && k < m_upperTypeConstraints.GetSize() ? m_upperTypeConstraints[k] : nullptr;
    }
    CLengthCallback GetLengthCallback() const { return m_pLengthCallback; }
    const CArrayEx<CDirMap>& GetDirMaps() const { return m_dirMaps; }
    DWORD GetFlags() const { return m_dwTransformerFlags; }
    int32_t GetMode() const { return static_cast<int32_t>(m_dwTransformerFlags & flagModeMask); }
    const CZuBitString& GetPattern() const { return m_pattern; }
    CSDUCacheKey GetSDUCacheKey() const { return CSDUCacheKey{m_pOwner, m_pLengthCallback}; }
    // The direction-mapped prefix length: -1 until worked out; compute runs once (under the
    // once-flag) on the first request and its answer is kept.
    int32_t GetDirMappedPrefixLength() const { return m_nDirMappedPrefixBits; }
    template <class F> int32_t GetDirMappedPrefixBitsOnce(F compute) const
    {
        std::call_once(m_prefixOnce, [&] { m_nDirMappedPrefixBits = compute(this); });
        return m_nDirMappedPrefixBits;
    }

    // The number of leading bits of the upper PDU type that the direction maps carry (worked
    // out once, then kept).
    int32_t GetDirMappedPrefixBits() const;
    // Discrimination of one SDU (stack/decode/Discriminate.cpp): the message type of the upper
    // PCO is chosen, the bits are decoded into upper PDU values and the direction maps applied.
    // With an offset, one PDU from there and the next offset (-1 when nothing follows); without,
    // every PDU of the SDU. Decoding problems go to the error flag and text, never raised.
    void DiscriminateAndDecode(const CZuDiscrIn& in, CZuDiscrOut& out, int32_t* offset) const;
    // Reassembly followed by the discrimination of every resulting SDU (the trial decode of the
    // choice of upper transformers): the decoded upper values in SDU order; a copy of the SDUs
    // goes to sdus when given.
    std::vector<std::unique_ptr<CZuDV>> ReassembleAndDecode(const CZuReassembleIn& in, const CZuDiscrIn& ctx,
                                                            std::vector<CZuReassembledSDU>* sdus) const;
    // Sending (stack/send): places the upper PDU u into the lower PDU l (nodes U above L): its
    // encoding goes into the SDU parts of a free host (hosts: the sibling host list, or null),
    // direction-mapped fields into the first host. Without encode only the checks and the maps run.
    // The texts of the transfer go to text when given. Throws on failure.
    void PutSDU(CZuDV* u, CZuDV* l, CZuPDUNode* L, CZuPDUNode* U, CUsedHosts* hosts, DWORD encOpts,
                CZuTree<CZuFormatted>* text, BOOL encode, CZuDV* upperCtx, CZuDV* lowerCtx) const;

    // Whether the host (or its ancestor at the ancestor levels) passes the value check's test.
    bool HostPassesValueCheck(const CZuDV* host) const;

    // Reassembly (stack/reassembly/Reassemble.cpp): turns the SDUs of a lower PDU into the SDUs
    // handed to the upper PCO, across messages through the caches of the request.
    void Reassemble(const CZuReassembleIn& in, CZuReassembleOut& out) const;
    // The segment stream of a host by the owner's rule at ruleIdx, and the piece's sequence
    // number (-1 none) with the width of its field; false when a component is undefined.
    bool ComputeSegStream(int32_t ruleIdx, int32_t key, const CZuDV* host, const CZuDV* lower, CZuPDUNode* chain,
                          CZuSegStream& stream, int64_t& seq, int32_t& seqWidth) const;

private:
    // The value check in the form that AppliesTo answers by one member read and a compare.
    struct CQuickCheck;
    // The value check over a value (not null) as that form answers it: 1 holds, 0 fails, -1 not
    // answered there (the general check decides).
    int QuickValueCheck(const CZuDV* val) const;

    // The first value that a path reaches read-only (fast walk for plain paths), or null.
    static CZuDV* FindFirstReadOnly(const CZuDV* from, const CZuValPath& path, const CZuPlainPath* plain);

    // The one host path is empty: the lower PDU is the host.
    bool HostIsLower() const { return m_hostPaths.GetSize() == 1 && m_hostPaths[0].IsEmpty(); }
    // The hosts that the host paths reach in the lower PDU, in host-path order.
    void CollectHosts(const CZuDV* lower, BOOL readOnly, DWORD flags, const CUsedHosts* used,
                      std::vector<CZuDV*>& out) const;
    // The SDU parts of a host; false when one is missing (j = the missing entry).
    bool FindParts(const CZuDV* host, BOOL readOnly, CArrayEx<CZuDV*>& parts, int32_t& missing) const;
    bool HostPassesEnforcing(CZuDV* host) const;
    // The segmentation rule that applies to a host (as the reassembly selects it).
    const CZuSegRules* SelectSegRule(const CZuDV* host) const;

    const CZuPCO* m_pOwner;
    const CTransformer* m_pProbe;
    const CZuPCO* m_pUpper = nullptr;
    CZuDC* m_pValueCheck;
    CZuDC* m_pTypeCheck;
    CZuDC* m_pSendCheck;
    CZuDC* m_pSendCheckWithHosts;
    CZuDC* m_pSDUDataCheck;
    int32_t m_nAncestorLevels;
    CArrayEx<CZuValPath> m_hostPaths;
    CArrayEx<CEncMap> m_sduMaps;
    mutable int32_t m_nDirMappedPrefixBits = -1;
    mutable std::once_flag m_prefixOnce;
    CArrayEx<CZuDC*> m_upperTypeConstraints;
    CArrayEx<const CZuPCO*> m_reachablePCOs;
    CLengthCallback m_pLengthCallback;
    CArrayEx<CDirMap> m_dirMaps;
    DWORD m_dwTransformerFlags;
    CZuBitString m_pattern;
    std::vector<std::unique_ptr<CZuPlainPath>> m_plainHostPaths; // per host path, null when not plain
    std::vector<std::unique_ptr<CZuPlainPath>> m_plainPartPaths; // per SDU map
    mutable std::unique_ptr<CQuickCheck> m_pQuick;               // made on the first AppliesTo (under the once-flag)
    mutable std::atomic<CQuickCheck*> m_pQuickReady{nullptr};
    mutable std::once_flag m_quickOnce;
};

// The ancestor n parent levels up (null when the chain of parents ends first).
CZuDVRef ZuGetAncestor(const CZuDVRef& ref, int32_t levels);

// Finds the transformer between two PDU values: the upper PCO's transformers down whose owner
// is the lower PCO; one is taken without a test, of several the first that applies. PCOs not
// given are those of each value's registered type in the current registry.
CZuPCO::CTransformer* ZuFindTransformerTo(const CZuDV* upper, const CZuDV* lower, const CZuPCO* upperPCO = nullptr,
                                          const CZuPCO* lowerPCO = nullptr);

// Makes a lower PDU able to carry the upper PDUs of the nodes (one node, or the list); answers
// whether every one fits.
bool ZuPrepareSDUs(const CArrayEx<CZuPDUNode*>& upperNodes, CZuDV* lower, BOOL tryAppliesFirst);
bool ZuPrepareSDUs(CZuPDUNode* upperNode, CZuDV* lower, BOOL tryAppliesFirst);
