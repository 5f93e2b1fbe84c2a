// The type descriptor base CZuDTD and the intermediate kinds (field, complex field, sized,
// membered, structured, fielded) with the member records of membered kinds.
//
// Every descriptor kind derives from CZuDTD as a shared (virtual) base, so an object contains
// exactly one CZuDTD part (flags word, named-value table, serial number) and one CZuDCMultiple
// part however many kind classes it combines. C++ lets only the most derived class construct
// the virtual bases, which is the construction rule of every kind.
#pragma once

#include "datatypes/model/ConstraintSets.h"

#include <unordered_map>

class CZuBitString;
class CZuExceptions;
class CZuDV;
class CZuDTDMembered;
class CZuDTDStructured;
class CZuDTDSized;
class CZuDTDFielded;
class CZuDTDField;
class CZuDTDComplexField;
class CZuDTDStruct;
class CZuDTDUnion;
class CZuDTDArray;
class CZuDTDInteger;
class CZuDTDReal;
class CZuDTDBoolean;
class CZuDTDBitStr;
class CZuDTDOctetStr;
class CZuDTDCharStr;
class CZuDTDEmpty;
class CZuDTDAny;
class CZuDTDObjId;
class CZuDTDOpen;
class CZuDTDDefaultPlaceHolder;
class CZuTextType;

// The kind of a descriptor, kept in the descriptor base so that the encoders and decoders choose
// a kind's layout with one switch (a class of another layer derived from a kind keeps its
// base's code).
enum class ZuDTDKind : uint8_t
{
    other,
    integer,
    real,
    boolean,
    bitStr,
    octetStr,
    charStr,
    objId,
    empty,
    freeVariant,
    any,
    defaultPlaceHolder,
    array,
    structure,
    unionKind,
    open,
};

// Flags word of a descriptor.
constexpr DWORD ZU_DTD_OPTION_A = 0x10;      // kind option A (integers: confined to the named values)
constexpr DWORD ZU_DTD_OPTION_B = 0x20;      // kind option B (integers: unsigned; structures: size bounded)
constexpr DWORD ZU_DTD_ORDER_MASK = 0xC0;    // bit order code 0..3
constexpr DWORD ZU_DTD_WIDTH_MASK = 0x3F00;  // integers: width - 1; character strings: bits per char - 1
constexpr DWORD ZU_DTD_CONSECUTIVE = 0x4000; // named values were added in consecutive order
constexpr DWORD ZU_DTD_FINISHED = 0x8000;    // definition finished

// Draws the next number of the process-wide serial counter that numbers descriptors and the
// other definition objects (PCOs); the first number drawn is 1.
int32_t ZuDrawSerialNo();

// Identifies a script identifier for comparisons: lower case, non-identifier characters '_'.
std::string ZuNormalizeScriptId(const char* name);
bool ZuScriptIdEqual(const char* a, const char* b);

class CZuDTD : public virtual CZuDCMultiple, public CZuIDispatchImplWoTI
{
public:
    // One named value: its identification and the value object that holds it. The value object
    // is shared with copies of the table and released with the last of them.
    struct CNamedVal
    {
        CZuIdentified ident;
        std::shared_ptr<CZuDV> pVal;
        CZuDV* GetVal() const { return pVal.get(); }
    };
    // How a value is to be encoded when sent again; kinds of other subsystems derive from it.
    class CXSenderOpts
    {
    public:
        virtual ~CXSenderOpts() = default;
        // Writes the options into the generic encoding, and reads them back (base: nothing).
        virtual void EncodeGeneric(CZuBitString& /*bits*/) const {}
        virtual void DecodeGeneric(const CZuBitString& /*bits*/, int32_t& /*pos*/, int32_t /*version*/) {}
        virtual std::unique_ptr<CXSenderOpts> Clone() const = 0;
    };
    // One encoding method of a descriptor.
    struct CEncMethodDescr
    {
        CString strName;
        int32_t nCode = 0;
    };

    explicit CZuDTD(DWORD flags = 0);
    CZuDTD(const CZuDTD& src);
    CZuDTD& operator=(const CZuDTD&) = delete;
    ~CZuDTD() override;

    // 2-4: script access.
    DISPID GetDispID(const char* name) override;
    HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;
    // Script accessors of descriptors: the meta accessor "zu_", the list of enumerable values and
    // one enumerable value (defined by the script layer).
    class C21;
    class CSVsAccessor;
    class CSVAccessor;
    // 5-10: encodings.
    virtual void EncodeValSpecific(const CZuDV* val, CZuBitString& bits, DWORD opts) const;
    virtual void DecodeValSpecific(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts) const;
    virtual void EncodeValGeneric(const CZuDV* val, CZuBitString& bits, DWORD opts) const;
    virtual void DecodeValGeneric(CZuDV* val, const CZuBitString& bits, int32_t& pos, DWORD opts,
                                  int32_t version) const;
    virtual void Encode(const CZuDV* val, CZuBitString& bits, DWORD opts) const;
    virtual void Decode(CZuDV* val, const CZuBitString& bits, int32_t& pos, CZuExceptions* errors, DWORD opts) const;
    // 11: appends the encoding positions and the named value's name to a display line.
    virtual void FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const;
    // 12: the places of the member or element descriptor references.
    virtual void CollectSubDTDRefs(std::vector<CZuDTD**>& refs);
    // 13: a new value of this type, handed to the caller.
    virtual std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const = 0;
    // 14: whether a value of the other descriptor may be assigned to a value of this one.
    virtual BOOL IsCompatibleWith(const CZuDTD* other) const = 0;
    // 15: self-check of a finished definition.
    virtual void CheckDef() const {}
    // 16: ends the definition (option bit 0: trims the tables).
    virtual void FinishDef(int32_t opts);
    // 17-21.
    virtual BOOL IsEnumerated() const;
    virtual BOOL AreSubValsMutuallyExclusive() const { return FALSE; }
    virtual BOOL IsOctetOrCharStr() const { return FALSE; }
    virtual DWORD HasFmtFlag20() const { return 0; }
    virtual DWORD GetPDUOptionBits() const { return 0; }
    // 22-25.
    virtual CString GetKindDescr() const = 0;
    virtual CString GetSyntaxDescr() const { return CString(); }
    virtual CString GetKindName() const = 0;
    virtual std::unique_ptr<CZuDTD> Clone(BOOL deep) const = 0;
    // 26-28.
    virtual BOOL IsPrimitive() const { return TRUE; }
    virtual BOOL HasTextForm() const { return FALSE; }
    virtual std::unique_ptr<CXSenderOpts> NewXSenderOpts() const { return nullptr; }
    // A descriptor is the constraint list of its sets.
    CZuDTD* AsDescriptor() override { return this; }
    using CZuDCMultiple::AsDescriptor;
    // 29-51: kind casts.
    virtual CZuDTDMembered* AsMembered() { return nullptr; }
    virtual CZuDTDStructured* AsStructured() { return nullptr; }
    virtual CZuDTDSized* AsSized() { return nullptr; }
    virtual CZuDTDFielded* AsFielded() { return nullptr; }
    virtual CZuDTDField* AsField() { return nullptr; }
    virtual CZuDTDComplexField* AsComplexField() { return nullptr; }
    virtual void* AsReservedKind1() { return nullptr; }
    virtual CZuDTDStruct* AsStruct() { return nullptr; }
    virtual CZuDTDUnion* AsUnion() { return nullptr; }
    virtual CZuDTDArray* AsArray() { return nullptr; }
    virtual CZuDTDInteger* AsInteger() { return nullptr; }
    virtual CZuDTDReal* AsReal() { return nullptr; }
    virtual CZuDTDBoolean* AsBoolean() { return nullptr; }
    virtual CZuDTDBitStr* AsBitStr() { return nullptr; }
    virtual CZuDTDOctetStr* AsOctetStr() { return nullptr; }
    virtual CZuDTDCharStr* AsCharStr() { return nullptr; }
    virtual CZuDTDEmpty* AsEmpty() { return nullptr; }
    virtual CZuDTDAny* AsAny() { return nullptr; }
    virtual CZuDTDObjId* AsObjId() { return nullptr; }
    virtual CZuDTDOpen* AsOpen() { return nullptr; }
    virtual CZuDTDDefaultPlaceHolder* AsDefaultPlaceHolder() { return nullptr; }
    virtual void* AsReservedKind2() { return nullptr; }
    virtual CZuTextType* AsTextType() { return nullptr; }
    // 52-56.
    virtual void CollectSubDTDs(std::vector<CZuDTD*>& dtds);
    virtual CZuDTD* GetDefaultPlaceHolder() const;
    virtual BOOL HasLengthWrapper() const { return FALSE; }
    virtual BOOL CheckTableColumn(const CZuDV* table, int32_t column, CString* error) const;
    virtual void GetEncMethods(std::vector<CEncMethodDescr>& methods) const;
    // Whether the members of a value may arrive in any order (TLV PDUs with free member order,
    // text PDUs with a header block): listings then show them by encoding position.
    virtual BOOL HasUnorderedMbrs() const { return FALSE; }

    // Const forms of the casts.
    const CZuDTDMembered* AsMembered() const { return const_cast<CZuDTD*>(this)->AsMembered(); }
    const CZuDTDStructured* AsStructured() const { return const_cast<CZuDTD*>(this)->AsStructured(); }
    const CZuDTDSized* AsSized() const { return const_cast<CZuDTD*>(this)->AsSized(); }
    const CZuDTDFielded* AsFielded() const { return const_cast<CZuDTD*>(this)->AsFielded(); }
    const CZuDTDField* AsField() const { return const_cast<CZuDTD*>(this)->AsField(); }
    const CZuDTDStruct* AsStruct() const { return const_cast<CZuDTD*>(this)->AsStruct(); }
    const CZuDTDUnion* AsUnion() const { return const_cast<CZuDTD*>(this)->AsUnion(); }
    const CZuDTDArray* AsArray() const { return const_cast<CZuDTD*>(this)->AsArray(); }
    const CZuDTDInteger* AsInteger() const { return const_cast<CZuDTD*>(this)->AsInteger(); }
    const CZuDTDReal* AsReal() const { return const_cast<CZuDTD*>(this)->AsReal(); }
    const CZuDTDBoolean* AsBoolean() const { return const_cast<CZuDTD*>(this)->AsBoolean(); }
    const CZuDTDBitStr* AsBitStr() const { return const_cast<CZuDTD*>(this)->AsBitStr(); }
    const CZuDTDOctetStr* AsOctetStr() const { return const_cast<CZuDTD*>(this)->AsOctetStr(); }
    const CZuDTDCharStr* AsCharStr() const { return const_cast<CZuDTD*>(this)->AsCharStr(); }
    const CZuDTDEmpty* AsEmpty() const { return const_cast<CZuDTD*>(this)->AsEmpty(); }
    const CZuDTDAny* AsAny() const { return const_cast<CZuDTD*>(this)->AsAny(); }
    const CZuDTDObjId* AsObjId() const { return const_cast<CZuDTD*>(this)->AsObjId(); }
    const CZuDTDOpen* AsOpen() const { return const_cast<CZuDTD*>(this)->AsOpen(); }

    // The kind code.
    ZuDTDKind Kind() const { return m_kind; }
    bool IsUnionKind() const { return m_kind == ZuDTDKind::unionKind || m_kind == ZuDTDKind::open; }
    bool IsAnyKind() const { return m_kind == ZuDTDKind::any || m_kind == ZuDTDKind::defaultPlaceHolder; }

    // The flags word.
    DWORD GetFlags() const { return m_dwFlags | m_dwComputedFlags; }
    void SetFlags(DWORD flags)
    {
        m_dwFlags = flags;
        m_dwComputedFlags = 0;
    }
    void AddFlags(DWORD flags) { m_dwFlags |= flags; }
    void ClearFlags(DWORD flags)
    {
        m_dwFlags &= ~flags;
        m_dwComputedFlags &= ~flags;
    }
    // Flag bits that a const query computes and caches (structures and unions: size bounded).
    void SetComputedFlag(DWORD flag, bool on) const
    {
        m_dwComputedFlags = on ? (m_dwComputedFlags | flag) : (m_dwComputedFlags & ~flag);
    }
    BOOL IsDefFinished() const { return (m_dwFlags & ZU_DTD_FINISHED) != 0; }
    DWORD GetOrderCode() const { return (m_dwFlags & ZU_DTD_ORDER_MASK) >> 6; }
    int32_t GetSerialNo() const { return m_nSerialNo; }

    // Named values.
    int32_t GetNamedValCount() const { return m_namedVals.GetSize(); }
    const CNamedVal& GetNamedVal(int32_t i) const { return m_namedVals[i]; }
    int32_t GetNamedValCapacity() const { return m_namedVals.GetCapacity(); }
    BOOL HasNamedValIndex() const { return m_pNamedValIndex != nullptr; }
    // The record whose value equals the value, or null.
    const CNamedVal* FindNamedVal(const CZuDV* val) const;
    int32_t GetNamedValIdx(const CZuDV* val) const;
    // Enumerable values: the single values of the last set (without integer ranges), else the
    // named values, else true and false for booleans.
    int32_t GetEnumValCount() const;
    // The value at index (owned by the type, its constraint or the shared booleans) and, for
    // named values only, the name's identification.
    CZuDV* GetEnumVal(int32_t index, const CZuIdentified** ident = nullptr) const;
    // The display text of the enumerable value at index as a value of this type.
    CString GetEnumValText(int32_t index) const;
    // The one-line description of the constraint sets, last set first, separated by "; ";
    // false with the empty text when a description is a tree.
    BOOL GetSubtypeDescrLine(CString& text) const;
    // The record whose id equals the name as a script identifier, or null.
    const CNamedVal* FindNamedValByName(const char* name) const;
    // Adds a named value of any kind; the value object is handed over.
    void AddNamedValDV(std::unique_ptr<CZuDV> val, const CZuIdentified& ident);

    // The shared default placeholder descriptor.
    static CZuDTD* GetDefaultPlaceHolderShared();
    // The type that a value path reaches from this type (body in datatypes/paths/).
    CZuDTD* GetSubDTDByPath(const class CZuValPath& path, DWORD flags, int32_t* stoppedOpen = nullptr) const;
    // The descriptor behind a script's dispatch object, or null.
    static CZuDTD* FromDispatch(IDispatch* disp);
    // Replaces the member and element descriptors of a fresh copy by deep clones of them.
    static void CloneSubDTDs(CZuDTD* dtd);
    // Marks a descriptor as being deep-cloned (into copy) for the scope's lifetime.
    class CCloneScope
    {
    public:
        CCloneScope(const CZuDTD* original, CZuDTD* copy);
        ~CCloneScope();
        CCloneScope(const CCloneScope&) = delete;
        CCloneScope& operator=(const CCloneScope&) = delete;
    };
    // Keeps an object that this descriptor made for itself (a clone of a member descriptor, a
    // condition, a value) until the descriptor and every copy of it are destroyed (copies share
    // the member records that refer to these objects).
    template <class T> T* Adopt(T* obj)
    {
        m_owned.emplace_back(static_cast<CAutoDeletable*>(obj));
        return obj;
    }
    template <class T> T* Adopt(std::unique_ptr<T> obj)
    {
        T* kept = obj.get();
        m_owned.emplace_back(std::shared_ptr<CAutoDeletable>(std::move(obj)));
        return kept;
    }

    // The constraint that governs table look-ups: the table part of the last set that has an
    // object set; and the component relation of the trailing table sets. Both are worked out
    // once per table-constraint generation (every change of the sets' tables counts in it) and
    // kept; change marking asks for them for every value it marks.
    CZuDCSimpleTable* GetLastTableDC() const
    {
        if (m_nTableDCsGen.load(std::memory_order_acquire) != ZuGetTableDCGeneration()) FindTableDCs();
        return m_pLastTableDC.load(std::memory_order_relaxed);
    }
    CZuDCComponentRelation* GetLastCompRelDC() const
    {
        if (m_nTableDCsGen.load(std::memory_order_acquire) != ZuGetTableDCGeneration()) FindTableDCs();
        return m_pLastCompRelDC.load(std::memory_order_relaxed);
    }
    // The same two, worked out from the sets now (what the kept answers must equal).
    CZuDCSimpleTable* FindLastTableDC() const;
    CZuDCComponentRelation* FindLastCompRelDC() const;

protected:
    // Set by each kind's constructor.
    void SetKind(ZuDTDKind kind) { m_kind = kind; }
    void AppendNamedVal(CNamedVal&& rec);
    void BuildNamedValIndex();
    void IndexNamedVal(int32_t pos);
    // Trims a compact array to its count.
    template <class A> static void TrimArray(A& arr);

    CArrayCompact<CNamedVal, 5, 1> m_namedVals;
    std::unique_ptr<std::unordered_multimap<uint64_t, int32_t>> m_pNamedValIndex;
    int32_t m_nSerialNo;
    ZuDTDKind m_kind = ZuDTDKind::other;
    mutable DWORD m_dwComputedFlags = 0;
    std::vector<std::shared_ptr<CAutoDeletable>> m_owned;

private:
    // Works the table constraints out and keeps them with the generation they belong to. Threads
    // that decode with the same finished definitions all store the same answers.
    void FindTableDCs() const;
    mutable std::atomic<uint64_t> m_nTableDCsGen{0};
    mutable std::atomic<CZuDCSimpleTable*> m_pLastTableDC{nullptr};
    mutable std::atomic<CZuDCComponentRelation*> m_pLastCompRelDC{nullptr};
};

template <class A> void CZuDTD::TrimArray(A& arr)
{
    const int32_t n = arr.GetSize();
    if (arr.GetCapacity() == n) return;
    A exact;
    if (n > 0) {
        exact.SetSize(n, n);
        for (int32_t i = 0; i < n; ++i)
            exact[i] = std::move(arr[i]);
    }
    arr = std::move(exact);
}

// Field interface: a type usable as a field of a bit-exact layout.
class CZuDTDField : public virtual CZuDTD
{
public:
    CZuDTDField* AsField() override { return this; }
    // Minimum and maximum encoded size in bits; answers whether the size is bounded.
    virtual BOOL GetEncSizeRange(uint32_t& minBits, uint32_t& maxBits) const;
    // The bits a field of this type occupies from a start bit (smallest and largest size).
    void GetBitRanges(uint32_t start, CZuRangeSize& minRange, CZuRangeSize& maxRange) const;
    virtual BOOL IsFieldOption1() const { return FALSE; }
    virtual BOOL IsComplexForField() const { return FALSE; }
    // The value of this type living at a bit offset of its fielded parent's bits.
    virtual std::unique_ptr<CZuDV> NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags,
                                              CZuDV* parent, int32_t idx) const = 0;
};

// Field kinds made of parts.
class CZuDTDComplexField : public virtual CZuDTDField
{
public:
    CZuDTDComplexField* AsComplexField() override { return this; }
};

// Kinds whose values have a size.
class CZuDTDSized : public virtual CZuDTD
{
public:
    CZuDTDSized* AsSized() override { return this; }
};

// Attribute record of a member.
struct CZuMbrAttrs
{
    DWORD dwAttrs = 0;
    int16_t nCtrlMbr = -1;
    int16_t nSizeHolder = -1;
    CZuDV* pDefault = nullptr;
    CZuDC* pCond = nullptr;
    class CZuDTDMembered_CSizeDep* pSizeDep = nullptr;
    std::vector<int32_t> linked;
    // The shared record of defaults that members without a record read.
    static const CZuMbrAttrs& Empty();
};

// Member attribute bits.
constexpr DWORD ZU_MBR_AUTOCALC = 0x1;
constexpr DWORD ZU_MBR_SAMPLE_OPTIONAL = 0x2;
constexpr DWORD ZU_MBR_FIELD_WRITEBACK = 0x4;
constexpr DWORD ZU_MBR_ATTR8 = 0x8;
constexpr DWORD ZU_MBR_ATTR10 = 0x10;
constexpr DWORD ZU_MBR_ATTR20 = 0x20;
constexpr DWORD ZU_MBR_FIELD_WRITEBACK_EMPTY = 0x40;

// Member kinds.
constexpr int32_t ZU_MBR_MANDATORY = 0;
constexpr int32_t ZU_MBR_OPTIONAL = 1;
constexpr int32_t ZU_MBR_CONDITIONAL = 2;

// Rule between a member's size and the value of its size holder.
class CZuDTDMembered_CSizeDep : public CAutoDeletable
{
public:
    virtual int64_t ValToSize(uint32_t val) const = 0;
    virtual int64_t SizeToVal(uint32_t size) const = 0;
};

class CZuDTDMembered : public virtual CZuDTD, public CZuExtensible
{
public:
    using CSizeDep = CZuDTDMembered_CSizeDep;
    // size = value * multiplier / divisor + addend.
    class CSizeDepLinear : public CSizeDep
    {
    public:
        // A zero multiplier or divisor is refused here (invalid argument): the size and the
        // value could not be computed from each other.
        CSizeDepLinear(int64_t multiplier, int64_t divisor, int64_t addend)
            : m_nMultiplier(multiplier), m_nDivisor(divisor), m_nAddend(addend)
        {
            if (multiplier == 0 || divisor == 0) AfxThrowInvalidArgException();
        }
        int64_t ValToSize(uint32_t val) const override;
        int64_t SizeToVal(uint32_t size) const override;
        int64_t m_nMultiplier;
        int64_t m_nDivisor;
        int64_t m_nAddend;
    };
    // One member, alternative or field.
    struct CMbr
    {
        CMbr() = default;
        CMbr(const CZuIdentified& id, CZuDTD* dtd, int32_t kind) : ident(id), pDTD(dtd), nKind(kind) {}
        // Conditional: controlling member, condition, default value.
        CMbr(const CZuIdentified& id, CZuDTD* dtd, int32_t ctrlMbr, CZuDC* cond, CZuDV* defaultVal);
        // Mandatory or optional, with a default value.
        CMbr(const CZuIdentified& id, CZuDTD* dtd, BOOL optional, CZuDV* defaultVal);
        // Sized: size holder and size dependency.
        CMbr(const CZuIdentified& id, CZuDTD* dtd, int32_t sizeHolder, CSizeDep* sizeDep);
        // Conditional and sized.
        CMbr(const CZuIdentified& id, CZuDTD* dtd, int32_t ctrlMbr, CZuDC* cond, int32_t sizeHolder, CSizeDep* sizeDep);
        CMbr(const CMbr& src);
        CMbr& operator=(const CMbr& src);
        CMbr(CMbr&&) noexcept = default;
        CMbr& operator=(CMbr&&) noexcept = default;

        const CZuMbrAttrs& GetAttrs() const { return pAttrs ? *pAttrs : CZuMbrAttrs::Empty(); }
        CZuMbrAttrs& GetOrMakeAttrs();
        CString GetId() const { return ident.GetId(); }

        CZuIdentified ident;
        CZuDTD* pDTD = nullptr;
        int32_t nKind = ZU_MBR_MANDATORY;
        std::unique_ptr<CZuMbrAttrs> pAttrs;
    };

    CZuDTDMembered() = default;
    CZuDTDMembered(const CZuDTDMembered& src);
    CZuDTDMembered* AsMembered() override { return this; }
    void CollectSubDTDRefs(std::vector<CZuDTD**>& refs) override;
    void FinishDef(int32_t opts) override;
    virtual void* GetKindExtra() const { return nullptr; }
    // Name of the extension place: 0 script form, 1 display form, 2 display form with the
    // exception value.
    virtual CString GetExtPlaceName(int32_t form) const;
    // The member index for a name that may be a pattern (body in datatypes/paths/).
    int32_t FindMbrIdx(const char* name, const CZuDV* val = nullptr) const;

    // Member table.
    int32_t GetMbrCount() const { return m_mbrs.GetSize(); }
    const CMbr& GetMbr(int32_t i) const { return m_mbrs[i]; }
    CMbr& GetMbr(int32_t i) { return m_mbrs[i]; }
    int32_t GetMbrCapacity() const { return m_mbrs.GetCapacity(); }
    int32_t GetMbrIdxByName(const char* name) const;
    const CMbr& GetMbrByName(const char* name) const;
    BOOL HasMbrNameIndex() const { return m_pNameIndex != nullptr; }
    void RemoveMbr(int32_t pos);
    // The stamp of the member table as it stands: drawn from one counter of the process when the
    // descriptor is made (copies too) and again by InsertMbr, RemoveMbr and AddMbrAlias (a member
    // is renamed by removing it and inserting it again), so no two descriptors and no two states
    // of one member table share a stamp. Caches that bind member names to indexes, or keep what
    // they work out from the members, are keyed on it (never 0; it stays below 2^48 for any
    // process's life).
    uint64_t GetMbrStamp() const { return m_nMbrStamp; }

    // Definition-building calls.
    void InsertMbr(const CMbr& rec, int32_t pos);
    void CopyMbrs(const CZuDTDMembered* src, int32_t first, int32_t last, DWORD flags);
    void AddMbrAlias(const char* name, const char* alias);
    // An extension marker among the members (the constraint list's own marker stays visible).
    using CZuDTD::AddExtMarker;
    void AddExtMarker(CZuDV* exceptionVal, const CZuIdentified& ident);
    BOOL HasSameMbrs(const CZuDTDMembered* other) const;

protected:
    void BuildNameIndex();
    static uint64_t DrawMbrStamp();

    CArrayCompact<CMbr, 5, 1> m_mbrs;
    std::unique_ptr<std::unordered_map<std::string, int32_t>> m_pNameIndex;
    uint64_t m_nMbrStamp = DrawMbrStamp();
};

// Kinds whose members are present together.
class CZuDTDStructured : public CZuDTDMembered
{
public:
    CZuDTDStructured() = default;
    CZuDTDStructured(const CZuDTDStructured&) = default;
    CZuDTDStructured* AsStructured() override { return this; }

    void AddConstrainedMbr(const CZuIdentified& ident, CZuDTD* dtd, CZuDC* constraint, BOOL optional);
    void AddCondMbr(const CZuIdentified& ident, CZuDTD* dtd, const CString& ctrlName, CZuDC* cond, CZuDV* defaultVal);
    void AddCondMbrIfOneOf(const CZuIdentified& ident, CZuDTD* dtd, const CString& ctrlName,
                           const std::vector<CZuDV*>& vals);
    void AddCondMbrIfDV(const CZuIdentified& ident, CZuDTD* dtd, const CString& ctrlName, CZuDV* val);
    void AddCondMbrIfVal(const CZuIdentified& ident, CZuDTD* dtd, const CString& ctrlName, int64_t number,
                         CZuDV* defaultVal);
    void AddSizedMbr(const CZuIdentified& ident, CZuDTD* dtd, const CString& sizeHolderName, CSizeDep* sizeDep);
    void AddCondSizedMbr(const CZuIdentified& ident, CZuDTD* dtd, const CString& ctrlName, CZuDC* cond,
                         const CString& sizeHolderName, CSizeDep* sizeDep);

protected:
    // The inner-subtyping part of a new constraint set (kinds with such sets).
    virtual CZuDCInnerMultiple* GetNewInnerMultipleSet() { return nullptr; }
};

// Strings whose bits are also read as named fields.
class CZuDTDFielded : public CZuDTDStructured
{
public:
    CZuDTDFielded() = default;
    CZuDTDFielded(const CZuDTDFielded&) = default;
    CZuDTDFielded* AsFielded() override { return this; }

    void AddFieldAt(const CZuIdentified& ident, CZuDTD* fieldType, int32_t startBit);
    void AddField(const CZuIdentified& ident, CZuDTD* fieldType);
    void AddFieldFlagged(const CZuIdentified& ident, CZuDTD* fieldType, int32_t flag);
    int32_t GetFieldOffset(int32_t i) const { return m_fieldOffsets[static_cast<size_t>(i)]; }
    // Field extents: the first free bit, and whether every field's end is bounded (then the end
    // of the last field in lastEnd).
    int32_t GetFirstFreeBit() const;
    BOOL GetFieldExtent(int32_t& firstFree, int32_t& lastEnd) const;
    // Bit ranges of member idx at its field offset; the ends of all fields (smallest and
    // largest sizes), answering whether every field is bounded.
    void GetMbrBitRanges(int32_t idx, CZuRangeSize& minRange, CZuRangeSize& maxRange) const;
    BOOL GetFieldExtents(uint32_t& minEnd, uint32_t& maxEnd) const;
    void CheckDef() const override;

protected:
    std::vector<int32_t> m_fieldOffsets;
};
