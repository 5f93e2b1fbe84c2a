// The built-in descriptor kinds: integer, real, boolean, bit, octet and character strings,
// object identifier, empty, generic VARIANT, any, default placeholder, array, structure, union
// and open type.
#pragma once

#include "datatypes/model/DTD.h"

#include <mutex>

// Integer.
class CZuDTDInteger : public virtual CZuDTD, public virtual CZuDTDField, public CZuDCIntegerSubtypeable
{
public:
    // The constraint embedded in every integer descriptor: width, signedness and, when
    // confined, the named values.
    class CImplicitDC : public CZuDC
    {
    public:
        explicit CImplicitDC(const CZuDTDInteger* owner) : m_pOwner(owner) {}
        BOOL Check(const CZuDV* val, DWORD flags) const override;
        void Describe(CZuFormattedList& out) const override;
        const CZuDTDInteger* m_pOwner;
    };
    struct CNamedRange
    {
        CZuIdentified ident;
        DWORD kind = ZU_RANGE_CLOSED;
        int64_t min = 0;
        int64_t max = 0;
    };

    CZuDTDInteger();
    explicit CZuDTDInteger(BOOL confined);
    CZuDTDInteger(BOOL confined, int32_t width, BOOL isUnsigned, int32_t order);
    CZuDTDInteger(const CZuDTDInteger& src);

    static CZuDTDInteger* Default();
    static std::unique_ptr<CZuDTDInteger> CloneFrom(const CZuDTDInteger* src, BOOL deep);

    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDV> NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags, CZuDV* parent,
                                      int32_t idx) const override;
    BOOL IsCompatibleWith(const CZuDTD* other) const override;
    void CheckDef() const override;
    void FinishDef(int32_t opts) override;
    BOOL IsEnumerated() const override;
    CString GetKindDescr() const override;
    CString GetSyntaxDescr() const override;
    CString GetKindName() const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    BOOL GetEncSizeRange(uint32_t& minBits, uint32_t& maxBits) const override;
    CZuDTDInteger* AsInteger() override { return this; }
    // Bounds and random values that the constraints permit.
    BOOL GetMinVal(int64_t& out) const;
    BOOL GetMaxVal(int64_t& out) const;
    BOOL RandomVal(int64_t& n, const CZuRangeInt& window) const;

    // Constraint list with the implicit constraint as set 0.
    int32_t GetCount() const override { return GetSetCount() + 1; }
    CZuDC* GetAt(int32_t i) const override;
    BOOL HasExtMarkerAt(int32_t i) const override { return i > 0 && CZuDCIntegerSubtypeable::HasExtMarkerAt(i - 1); }

    int32_t GetBitWidth() const { return static_cast<int32_t>((GetFlags() & ZU_DTD_WIDTH_MASK) >> 8) + 1; }
    DWORD IsUnsigned() const { return GetFlags() & ZU_DTD_OPTION_B; }
    DWORD IsConfinedToNamed() const { return GetFlags() & ZU_DTD_OPTION_A; }

    // Named values and ranges.
    void AddNamedVal(int64_t number, const CZuIdentified& ident);
    void AddNamedValStr(int64_t number, const char* name);
    void CopyNamedVals(const CZuDTDInteger* other);
    void AddNamedRange(const CZuRangeInt& range, const CZuIdentified& ident);
    int32_t GetNamedRangeCount() const { return m_namedRanges.GetSize(); }
    const CNamedRange& GetNamedRange(int32_t i) const { return m_namedRanges[i]; }
    int32_t GetNamedRangeCapacity() const { return m_namedRanges.GetCapacity(); }
    const CZuIdentified* FindNamedRange(int64_t number) const;

protected:
    CImplicitDC m_implicitDC{this};
    CArrayCompact<CNamedRange, 5, 1> m_namedRanges;
};

// Floating-point number.
class CZuDTDReal : public virtual CZuDTD, public CZuDCRealSubtypeable
{
public:
    CZuDTDReal() { SetKind(ZuDTDKind::real); }
    CZuDTDReal(const CZuDTDReal& src) = default;
    static CZuDTDReal* Default();
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    BOOL IsCompatibleWith(const CZuDTD* other) const override;
    CString GetKindDescr() const override;
    CString GetSyntaxDescr() const override;
    CString GetKindName() const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    CZuDTDReal* AsReal() override { return this; }
};

// Boolean.
class CZuDTDBoolean : public virtual CZuDTD, public virtual CZuDTDField, public CZuDCBooleanSubtypeable
{
public:
    CZuDTDBoolean() { SetKind(ZuDTDKind::boolean); }
    CZuDTDBoolean(const CZuDTDBoolean& src) = default;
    static CZuDTDBoolean* Default();
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDV> NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags, CZuDV* parent,
                                      int32_t idx) const override;
    BOOL IsCompatibleWith(const CZuDTD* other) const override;
    CString GetKindDescr() const override;
    CString GetKindName() const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    BOOL GetEncSizeRange(uint32_t& minBits, uint32_t& maxBits) const override;
    CZuDTDBoolean* AsBoolean() override { return this; }
};

// Bit string.
class CZuDTDBitStr : public virtual CZuDTD,
                     public virtual CZuDTDSized,
                     public CZuDTDFielded,
                     public virtual CZuDTDField,
                     public CZuDCBitStrSubtypeable
{
public:
    using CZuDCBitStrSubtypeable::AddExtMarker;
    using CZuDTDMembered::AddExtMarker;
    struct CNamedBit
    {
        CZuIdentified ident;
        int32_t nBit = 0;
    };
    CZuDTDBitStr() { SetKind(ZuDTDKind::bitStr); }
    CZuDTDBitStr(const CZuDTDBitStr& src) = default;
    static CZuDTDBitStr* Default();
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDV> NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags, CZuDV* parent,
                                      int32_t idx) const override;
    BOOL IsCompatibleWith(const CZuDTD* other) const override;
    CString GetKindDescr() const override;
    CString GetSyntaxDescr() const override;
    CString GetKindName() const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    BOOL IsPrimitive() const override { return TRUE; }
    CZuDTDBitStr* AsBitStr() override { return this; }
    BOOL GetEncSizeRange(uint32_t& minBits, uint32_t& maxBits) const override;
    std::vector<CNamedBit> m_namedBits;

protected:
    CZuDCInnerMultiple* GetNewInnerMultipleSet() override { return &GetNewSetTyped()->GetPart2(); }
};

// Octet string.
class CZuDTDOctetStr : public virtual CZuDTD,
                       public virtual CZuDTDSized,
                       public CZuDTDFielded,
                       public virtual CZuDTDField,
                       public CZuDCOctetStrSubtypeable
{
public:
    using CZuDCOctetStrSubtypeable::AddExtMarker;
    using CZuDTDMembered::AddExtMarker;
    CZuDTDOctetStr() { SetKind(ZuDTDKind::octetStr); }
    CZuDTDOctetStr(const CZuDTDOctetStr& src) = default;
    static CZuDTDOctetStr* Default();
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDV> NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags, CZuDV* parent,
                                      int32_t idx) const override;
    BOOL IsCompatibleWith(const CZuDTD* other) const override;
    BOOL IsOctetOrCharStr() const override { return TRUE; }
    CString GetKindDescr() const override;
    CString GetSyntaxDescr() const override;
    CString GetKindName() const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    BOOL IsPrimitive() const override { return TRUE; }
    BOOL IsFieldOption1() const override { return TRUE; }
    CZuDTDOctetStr* AsOctetStr() override { return this; }
    BOOL GetEncSizeRange(uint32_t& minBits, uint32_t& maxBits) const override;
    // Size bounds: the size part of the last set that constrains the size alone.
    const CZuDCSize* GetSizeSet() const;
    int64_t GetMinSize() const;
    BOOL GetMaxSize(int64_t& out) const;

protected:
    CZuDCInnerMultiple* GetNewInnerMultipleSet() override { return &GetNewSetTyped()->GetPart2(); }
};

// Character string.
class CZuDTDCharStr : public virtual CZuDTD,
                      public virtual CZuDTDSized,
                      public virtual CZuDTDComplexField,
                      public CZuDCCharStrSubtypeable
{
public:
    CZuDTDCharStr() : CZuDTDCharStr(8, FALSE, 0, FALSE) {}
    CZuDTDCharStr(int32_t bitsPerChar, BOOL caseInsensitive, int32_t order, BOOL option);
    CZuDTDCharStr(const CZuDTDCharStr& src);
    static CZuDTDCharStr* Default();
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDV> NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags, CZuDV* parent,
                                      int32_t idx) const override;
    BOOL IsCompatibleWith(const CZuDTD* other) const override;
    void CheckDef() const override;
    BOOL IsOctetOrCharStr() const override { return TRUE; }
    DWORD HasFmtFlag20() const override { return GetFlags() & ZU_DTD_OPTION_B; }
    CString GetKindDescr() const override;
    CString GetSyntaxDescr() const override;
    CString GetKindName() const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    CZuDTDCharStr* AsCharStr() override { return this; }
    BOOL GetEncSizeRange(uint32_t& minBits, uint32_t& maxBits) const override;
    // Size bounds: the size part of the last set that constrains the size alone.
    const CZuDCSize* GetSizeSet() const;
    int64_t GetMinSize() const;
    BOOL GetMaxSize(int64_t& out) const;
    const CZuDCAlphabet* GetAlphabetSet() const;
    // Escape interface.
    virtual void* GetKindExtra() const { return nullptr; }
    virtual CString CharToText(DWORD code, DWORD dispFlags) const;
    virtual int32_t NextCharFromText(const CString& text, int32_t& pos, DWORD& code) const;
    // Escaped text of a whole string and reading it back (bodies in datatypes/text/).
    CString ToText(const CZuCharString& str, DWORD opts) const;
    int32_t FromText(const CString& text, CZuCharString& out) const;
    bool ReadTextChar(const CString& text, int32_t& pos, DWORD& code) const;

    int32_t GetBitsPerChar() const { return static_cast<int32_t>((GetFlags() >> 8) & 0x1F) + 1; }
    DWORD IsCaseInsensitive() const { return GetFlags() & ZU_DTD_OPTION_A; }
    BOOL HasAlphabetIndex() const { return !m_alphabetIndex.empty(); }

protected:
    // Permitted-character index (code to position in the alphabet); built by CheckDef.
    mutable std::unordered_map<DWORD, int32_t> m_alphabetIndex;
};

// Object identifier.
class CZuDTDObjId : public virtual CZuDTDSized, public CZuDCObjIdSubtypeable
{
public:
    explicit CZuDTDObjId(BOOL option = FALSE);
    CZuDTDObjId(const CZuDTDObjId& src) = default;
    static CZuDTDObjId* Default();
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    BOOL IsCompatibleWith(const CZuDTD* other) const override;
    CString GetKindDescr() const override;
    CString GetSyntaxDescr() const override;
    CString GetKindName() const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    CZuDTDObjId* AsObjId() override { return this; }
};

// Empty type: no value.
class CZuDTDEmpty : public virtual CZuDTD
{
public:
    CZuDTDEmpty() { SetKind(ZuDTDKind::empty); }
    CZuDTDEmpty(const CZuDTDEmpty& src) = default;
    static CZuDTDEmpty* Default();
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    BOOL IsCompatibleWith(const CZuDTD* other) const override;
    CString GetKindDescr() const override;
    CString GetKindName() const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    CZuDTDEmpty* AsEmpty() override { return this; }
};

// Any script value (a VARIANT).
class CZuDTDFreeVariant : public virtual CZuDTD
{
public:
    CZuDTDFreeVariant() { SetKind(ZuDTDKind::freeVariant); }
    CZuDTDFreeVariant(const CZuDTDFreeVariant& src) = default;
    static CZuDTDFreeVariant* Default();
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    BOOL IsCompatibleWith(const CZuDTD* other) const override;
    CString GetKindDescr() const override { return CString(); }
    CString GetKindName() const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    // Identity cast of the interface part.
    virtual CZuDTDFreeVariant* AsFreeVariant() { return this; }
};

// Value of any type.
class CZuDTDAny : public virtual CZuDTD
{
public:
    CZuDTDAny() { SetKind(ZuDTDKind::any); }
    CZuDTDAny(const CZuDTDAny& src) = default;
    static CZuDTDAny* Default();
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    BOOL IsCompatibleWith(const CZuDTD*) const override { return TRUE; }
    BOOL AreSubValsMutuallyExclusive() const override { return TRUE; }
    CString GetKindDescr() const override;
    CString GetKindName() const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    BOOL IsPrimitive() const override { return FALSE; }
    void CollectSubDTDs(std::vector<CZuDTD*>& dtds) override;
    CZuDTDAny* AsAny() override { return this; }
    // The descriptor that a script VARIANT maps to.
    virtual CZuDTD* DTDForVariant(const VARIANT& var) const;
    // The descriptors that an any value may take (built once).
    virtual const std::vector<CZuDTD*>& GetRegisteredDTDs() const;
    // Position of a descriptor in the possible-type list, -1 when absent.
    int32_t GetRegisteredIdx(const CZuDTD* dtd) const;
    // The alternative index for a kind name that may be a pattern (body in datatypes/paths/).
    int32_t FindAltIdx(const char* name, const class CZuDVAny* val = nullptr) const;
};

// Placeholder type that stands for the default of a member; one shared instance.
class CZuDTDDefaultPlaceHolder : public CZuDTDAny
{
public:
    CZuDTDDefaultPlaceHolder() { SetKind(ZuDTDKind::defaultPlaceHolder); }
    CZuDTDDefaultPlaceHolder(const CZuDTDDefaultPlaceHolder& src) = default;
    static CZuDTDDefaultPlaceHolder* Instance();
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    CZuDTDDefaultPlaceHolder* AsDefaultPlaceHolder() override { return this; }
    const std::vector<CZuDTD*>& GetRegisteredDTDs() const override;
};

// Sequence of same-type elements.
class CZuDTDArray : public virtual CZuDTD,
                    public virtual CZuDTDSized,
                    public virtual CZuDTDComplexField,
                    public CZuDCArraySubtypeable
{
public:
    explicit CZuDTDArray(CZuDTD* elementDTD, BOOL option = FALSE);
    CZuDTDArray(const CZuDTDArray& src) = default;
    static CZuDTDArray* Default();
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDV> NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags, CZuDV* parent,
                                      int32_t idx) const override;
    BOOL IsCompatibleWith(const CZuDTD* other) const override;
    CString GetKindDescr() const override;
    CString GetKindName() const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    BOOL IsPrimitive() const override { return FALSE; }
    void CollectSubDTDRefs(std::vector<CZuDTD**>& refs) override { refs.push_back(&m_pElementDTD); }
    CZuDTDArray* AsArray() override { return this; }
    // Size bounds: the size part of the last set that constrains the size alone.
    const CZuDCSize* GetSizeSet() const;
    int64_t GetMinSize() const;
    BOOL GetMaxSize(int64_t& out) const;
    CZuDTD* GetElementDTD() const { return m_pElementDTD; }

protected:
    CZuDTD* m_pElementDTD;
};

// Encoded-size cache of structures and unions used as fields.
struct CZuEncSizeCache
{
    CZuEncSizeCache() = default;
    CZuEncSizeCache(const CZuEncSizeCache& src) : nMin(src.nMin), nMax(src.nMax) {}
    CZuEncSizeCache& operator=(const CZuEncSizeCache&) = delete;
    uint16_t nMin = 0;
    uint16_t nMax = 0;
    std::once_flag once; // reset by copies: the range is computed again on the first request
};

// The fixed layout of a structure whose values decode as fixed-layout records
// (datatypes/encoding/FixedLayout.h): every member a mandatory plain integer (of the integer
// descriptor class itself, or of a class that decodes as one, whose values are of the plain
// integer value class) of at most 56 bits, most significant bit first, with no condition, size
// rule, linked member, automatic calculation, field write-back or table constraint, in a structure
// of the class itself, neither extensible nor bound to a table, at most kMaxBits long. Worked out
// when the structure's definition is finished, for the member table and table-constraint
// generation of that moment.
struct CZuFixedLayout
{
    static constexpr int32_t kMaxBits = 512;
    struct CField
    {
        int32_t offset = 0; // from the structure's first bit
        int32_t width = 0;
    };
    uint64_t mbrStamp = 0;        // CZuDTDMembered::GetMbrStamp of the table it describes
    uint64_t tableGeneration = 0; // ZuGetTableDCGeneration when no member had a table constraint
    int32_t totalBits = 0;
    std::vector<CField> fields; // one per member, in member order
};

// Structure of named members.
class CZuDTDStruct : public CZuDTDStructured, public virtual CZuDTDComplexField, public CZuDCStructSubtypeable
{
public:
    using CZuDCStructSubtypeable::AddExtMarker;
    using CZuDTDMembered::AddExtMarker;
    explicit CZuDTDStruct(BOOL option = FALSE);
    CZuDTDStruct(const CZuDTDStruct& src) = default;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDV> NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags, CZuDV* parent,
                                      int32_t idx) const override;
    BOOL IsCompatibleWith(const CZuDTD* other) const override;
    void CheckDef() const override;
    CString GetKindDescr() const override;
    CString GetKindName() const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    BOOL IsPrimitive() const override { return FALSE; }
    BOOL GetEncSizeRange(uint32_t& minBits, uint32_t& maxBits) const override;
    CZuDTDStruct* AsStruct() override { return this; }
    virtual CZuDTD* GetDefaultAltDTD() const { return nullptr; }
    void AddMbr(const CZuIdentified& ident, CZuDTD* dtd, BOOL optional, CZuDV* defaultVal);
    // Also works out the fixed layout (body in datatypes/definition/).
    void FinishDef(int32_t opts) override;
    // The fixed layout worked out when the definition was finished, or null; it holds for this
    // descriptor only while the member table keeps the stamp it records.
    const CZuFixedLayout* GetFixedLayout() const { return m_pFixedLayout.get(); }

protected:
    CZuDCInnerMultiple* GetNewInnerMultipleSet() override { return &GetNewSetTyped()->GetPart1(); }
    mutable CZuEncSizeCache m_encSize;
    // Shared by copies, for which it never holds (their member tables draw stamps of their own).
    std::shared_ptr<const CZuFixedLayout> m_pFixedLayout;
};

// Choice of named alternatives.
class CZuDTDUnion : public CZuDTDMembered, public virtual CZuDTDComplexField, public CZuDCUnionSubtypeable
{
public:
    using CZuDCUnionSubtypeable::AddExtMarker;
    using CZuDTDMembered::AddExtMarker;
    CZuDTDUnion() { SetKind(ZuDTDKind::unionKind); }
    CZuDTDUnion(const CZuDTDUnion& src) = default;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDV> NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags, CZuDV* parent,
                                      int32_t idx) const override;
    BOOL IsCompatibleWith(const CZuDTD* other) const override;
    BOOL AreSubValsMutuallyExclusive() const override { return TRUE; }
    CString GetKindDescr() const override;
    CString GetKindName() const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    BOOL IsPrimitive() const override { return FALSE; }
    BOOL GetEncSizeRange(uint32_t& minBits, uint32_t& maxBits) const override;
    CZuDTDUnion* AsUnion() override { return this; }
    virtual CZuDTD* GetDefaultAltDTD() const { return CZuDTDDefaultPlaceHolder::Instance(); }
    void AddAlt(const CZuIdentified& ident, CZuDTD* dtd);

protected:
    mutable CZuEncSizeCache m_encSize;
};

// Open type: a union whose alternatives are the registered types.
class CZuDTDOpen : public CZuDTDUnion
{
public:
    CZuDTDOpen() { SetKind(ZuDTDKind::open); }
    CZuDTDOpen(const CZuDTDOpen& src) = default;
    std::unique_ptr<CZuDV> CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const override;
    std::unique_ptr<CZuDV> NewFieldDV(CZuBitString* storage, int32_t bitOffset, DWORD creationFlags, CZuDV* parent,
                                      int32_t idx) const override;
    std::unique_ptr<CZuDTD> Clone(BOOL deep) const override;
    CZuDTDOpen* AsOpen() override { return this; }
};

// Kind casts of a descriptor that may be null.
inline CZuDTDInteger* AsInteger(CZuDTD* dtd)
{
    return dtd ? dtd->AsInteger() : nullptr;
}
inline CZuDTDStruct* AsStruct(CZuDTD* dtd)
{
    return dtd ? dtd->AsStruct() : nullptr;
}

// Finishes a descriptor and everything reachable from it, each once.
void ZuFinishDTDTree(CZuDTD* dtd);
// Builds the shared constant objects (also done at static initialisation).
void ZuInitSharedDataTypes();
// The data-type system's global option word (bit 0x10: check definitions when finishing).
DWORD& ZuDataTypeOptions();
