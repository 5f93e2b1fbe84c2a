// The information-element bookkeeping shared by TLV PDUs and one-of-IEs unions: which members
// are IEs and their identifiers (IEIs), the IE range, the IEI map, the shape of a model IE and
// the generic IE type built from it for elements that no member recognizes.
//
// An IE is an identifier-wrapped structure with an identifier member (its IEI is that member's
// default), or a type that decides by itself whether it is present at a position
// (CIEWithComplexIEI). Array members stand for their element type.
#pragma once

#include "fieldtypes/wrappers/Padded.h"
#include "fieldtypes/wrappers/WrappedInId.h"

#include <memory>
#include <unordered_map>
#include <vector>

// TLV format bits (bits 16 to 27 of the descriptor's format word).
constexpr DWORD ZU_TLV_ANY_ORDER = 0x10000;        // the IE range is decoded by IEI in any order
constexpr DWORD ZU_TLV_REORDER = 0x20000;          // IEs reordered when random-filled or preserved
constexpr DWORD ZU_TLV_INTERLEAVED = 0x40000;      // repeated IEs take one occurrence per step
constexpr DWORD ZU_TLV_IEI_MAP = 0x80000;          // IEI peeked once and looked up in the IEI map
constexpr DWORD ZU_TLV_GENERIC_NO_IEI = 0x400000;  // generic IE: IEI then "LV" for IEIs 0 to 127
constexpr DWORD ZU_TLV_REPEAT_ENDS = 0x800000;     // a repeated IE ends the TLV section
constexpr DWORD ZU_TLV_NO_ABSENT_GAPS = 0x1000000; // offers the "same IEI" constraint
constexpr DWORD ZU_TLV_MODEL_NAMES = 0x2000000;    // generic IE takes the model's member names
constexpr DWORD ZU_TLV_LAST_NOT_TLV = 0x4000000;   // decoding leaves the last member out
constexpr DWORD ZU_TLV_OPTIONS = 0xFFF0000;

// An IE that decides by itself whether it is present at a position.
class CIEWithComplexIEI
{
public:
    virtual ~CIEWithComplexIEI() = default;
    virtual BOOL IsIEAt(const CZuBitString& in, int32_t pos) const = 0;
};

class CTLVIEContainer
{
public:
    // What the container knows of one member's type.
    struct CIEInfo
    {
        const CWrappedInId* pIdIE = nullptr;           // identifier-wrapped IE
        const CIEWithComplexIEI* pComplexIE = nullptr; // complex-IEI IE
        int64_t nIEI = -1;
        int32_t nIEIBitOffset = 0;
        const CZuDTDInteger* pIEIType = nullptr;
        int8_t nRegistered = 0; // 0 not registered, 1 registered as no IE, 2 registered as IE
    };

    CTLVIEContainer() = default;
    CTLVIEContainer(const CTLVIEContainer& src);
    virtual ~CTLVIEContainer();
    CTLVIEContainer& operator=(const CTLVIEContainer&) = delete;

    // 0: whether the type can serve as an IE.
    virtual BOOL IsIEType(const CZuDTD* type) const;
    // 1: whether the IE of member idx is present at the position.
    virtual BOOL IsMbrIEAt(int32_t idx, const CZuBitString& in, int32_t pos) const;
    // 2: records the member about to be appended (its index is the current member count).
    virtual void RegisterMbr(CZuDTDMembered* owner, CZuDTD* type, BOOL isIE);
    // 3: the member index of the IE present at the position, or -1; iei receives the peeked IEI
    // (or -1). seen: the member indexes decoded so far (this implementation ignores it).
    virtual int32_t FindIEMbr(const CZuDTDMembered* owner, const CZuBitString& in, int32_t pos, int64_t& iei,
                              const std::vector<int32_t>* seen) const;
    // 4: the generic IE type, built once from the model IE (null when there is none).
    virtual CZuDTD* GetGenericIEDTD(const CZuDTDMembered* owner, DWORD fmtBits) const;

    // The IEI of a type (an array stands for its element type); -1 for none.
    static int64_t IEIOf(const CZuDTD* type);
    // The format word of the container's descriptor.
    virtual DWORD GetTLVFormat() const = 0;

    int32_t GetFirstIEIdx() const { return m_nFirstIE; }
    int32_t GetLastIEIdx() const { return m_nLastIE; }
    const CIEInfo* GetIEInfo(int32_t idx) const
    {
        return idx >= 0 && static_cast<size_t>(idx) < m_ieInfo.size() ? &m_ieInfo[static_cast<size_t>(idx)] : nullptr;
    }
    // Reads an integer of the type at pos without moving (61265 past the end).
    static int64_t PeekInt(const CZuDTDInteger* type, const CZuBitString& in, int64_t pos);

protected:
    void SetGenericIEDTD(CZuDTD* type);
    // Whether the member's identifier type reads an identifier as the IEI map's type does (same
    // offset, width, bit order and sign), so that both read the same value at any position.
    bool ReadsAlike(const CIEInfo& info) const;
    // Records member d of the owner (RegisterMbr for the member about to be appended).
    void RegisterAt(CZuDTDMembered* owner, int32_t d, CZuDTD* type, BOOL isIE);
    // After a deep clone the member types are the clone's own: the tables, the model and the
    // generic IE type (unless a definition gave it) are made again from them, so that nothing
    // refers to the original's descriptors.
    void ReRegister(CZuDTDMembered* owner);

    int32_t m_nFirstIE = -1;
    int32_t m_nLastIE = -1;
    int32_t m_nCoveredFrom = -1;
    int32_t m_nLenMbrIdx = -1;
    const CZuDTDInteger* m_pIEIType = nullptr;
    const CZuDTDInteger* m_pLenType = nullptr;
    CZuDTDMembered::CSizeDep* m_pLenCallback = nullptr;
    const CZuDTDMembered* m_pModelMbrs = nullptr;
    const CPaddingParms* m_pModelPad = nullptr;
    int32_t m_nIEIBitOffset = -1;
    std::unordered_map<int64_t, std::vector<int32_t>> m_ieiMap;
    std::vector<CIEInfo> m_ieInfo;
    // The generic IE type: built on first request under a one-time guard (decoding may run on
    // several threads); copies of the container share it.
    mutable std::shared_ptr<CZuDTD> m_pGenericIE;
    bool m_bGenericGiven = false;
};

namespace fieldtypes {

// The shared empty identification of the extension place of TLV PDUs and one-of-IEs unions.
std::unique_ptr<CZuExtRecord> NewTLVExtRecord();

} // namespace fieldtypes
