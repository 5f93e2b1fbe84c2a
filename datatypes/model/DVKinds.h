// The built-in value kinds: scalars (integer, size, real, boolean and their field variants),
// object identifier, empty, generic VARIANT, any, array and the membered kinds (structure,
// union, open type and their field variants).
#pragma once

#include "datatypes/model/DV.h"
#include "datatypes/model/DeferredMbrs.h"

// Interface classes without data. Sized values offer the sized-collection interface; item access
// for scripts is supplied by the script layer.
class CZuDVSized : public CZuSized
{
public:
    // The value that this sized face belongs to.
    virtual CZuDV* SizedDV() = 0;
    virtual int32_t GetSize() const = 0;
    int32_t GetSize() override { return static_cast<const CZuDVSized*>(this)->GetSize(); }
    void SetSize(int32_t size) override = 0;
    void GetItem(VARIANT& result, int32_t index) override;
    // Items written from scripts and ranges removed (arrays and bit strings; the other kinds
    // keep the collection default).
    void SetItem(const VARIANT& value, int32_t index) override;
    void RemoveAt(int32_t index, int32_t count) override;
    // Inserts count empty items at index (0 <= index <= size).
    void InsertAt(int32_t index, int32_t count) override;
};
// A value living at a bit offset inside the bit storage of its fielded parent.
class CZuDVField
{
public:
    virtual ~CZuDVField() = default;
    CZuDVField(CZuBitString* storage, int32_t bitOffset) : m_pStorage(storage), m_nBitOffset(bitOffset) {}
    CZuBitString* GetStorage() const { return m_pStorage; }
    int32_t GetBitOffset() const { return m_nBitOffset; }

protected:
    CZuBitString* m_pStorage;
    int32_t m_nBitOffset;
};
class CZuDVComplexField : public CZuDVField
{
public:
    using CZuDVField::CZuDVField;
};

// Field variants of composed kinds write their new encoding back into their container when they
// change (MarkChanged, defined by the wire layer).
// Integer.
class CZuDVInteger : public CZuDV
{
public:
    // A number of the shared default integer descriptor (dtd null) or of the given one.
    explicit CZuDVInteger(int32_t number, CZuDTDInteger* dtd = nullptr);
    CZuDVInteger(int64_t number, CZuDTDInteger* dtd);
    // A member of a decoded message: made inline, a sample only when the flags ask for one.
    CZuDVInteger(CZuDTDInteger* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
        : CZuDV(creationFlags, parent, idx), m_pDTD(dtd ? dtd : CZuDTDInteger::Default())
    {
        SetKind(ZuDVKind::integer);
        SetTypeDTD(m_pDTD);
        if ((creationFlags & ZU_DV_SAMPLE) && !(creationFlags & ZU_DV_NOSAMPLE)) [[unlikely]]
            FillSampleFor(creationFlags);
    }

    void CopyValFrom(const CZuDV* src, DWORD copyFlags) override;
    BOOL IsEqualTo(const CZuDV* other, DWORD eqFlags) const override;
    CZuDTD* DoGetDTD() const override { return m_pDTD; }
    uint64_t GetHash() const override;
    virtual void DoSetVal(int64_t number);
    // Inline, so that the checks that call this class's own reading directly (after telling the
    // class) read the number in place; an unset value raises the undefined-value error.
    virtual int64_t DoGetVal() const
    {
        if (!(m_dwFlags & ZU_DV_DEFINED)) [[unlikely]]
            ThrowUndefined();
        return m_nVal;
    }
    virtual BOOL IsUndefined() const { return (m_dwFlags & ZU_DV_DEFINED) == 0; }

    // Stores the number and marks the value changed (deep unless it already held it).
    void SetVal(int64_t number);
    void SetValAlways(int64_t number);
    int64_t GetVal() const { return DoGetVal(); }
    CZuDTDInteger* GetIntegerDTD() const { return m_pDTD; }
    // What this class's own DoSetVal does, inline (for the decoders' fast paths, which check
    // the class first).
    void StorePlainVal(int64_t number)
    {
        m_nVal = number;
        m_dwFlags |= ZU_DV_DEFINED;
    }

protected:
    void FillSample();
    // The sample layer's content, else FillSample.
    void FillSampleFor(DWORD creationFlags);
    [[noreturn, gnu::cold, gnu::noinline]] void ThrowUndefined() const;
    int64_t m_nVal = 0;
    CZuDTDInteger* m_pDTD;
};

// Integer field of a fielded string.
class CZuDVIntegerField : public CZuDVField, public CZuDVInteger
{
public:
    CZuDVIntegerField(CZuDTDInteger* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx, CZuBitString* storage,
                      int32_t bitOffset);
    void DoSetVal(int64_t number) override;
    int64_t DoGetVal() const override;
    BOOL IsUndefined() const override { return FALSE; }
};

// An integer that holds the size of the members it governs.
class CZuDVSize : public CZuDVInteger
{
public:
    CZuDVSize(CZuDTDInteger* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
        : CZuDVInteger(dtd, creationFlags, parent, idx)
    {
        SetKind(ZuDVKind::size);
    }
    void DoSetVal(int64_t number) override;
    // What DoSetVal does, the holder's member record (GetMbrRecord) given.
    void SizeGovernedMbrs(int64_t number, const CZuDTDMembered::CMbr* self);
    int64_t DoGetVal() const override;
    BOOL IsUndefined() const override { return FALSE; }
};

// Floating-point number kept as text.
class CZuDVReal : public CZuDV
{
public:
    CZuDVReal(CZuDTDReal* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx);
    void CopyValFrom(const CZuDV* src, DWORD copyFlags) override;
    BOOL IsEqualTo(const CZuDV* other, DWORD eqFlags) const override;
    CZuDTD* DoGetDTD() const override { return m_pDTD; }
    uint64_t GetHash() const override;
    // Stores the shortest text that reads back to the same number.
    virtual void DoSetVal(double number);
    virtual double DoGetVal() const;
    void SetVal(double number);
    double GetVal() const { return DoGetVal(); }
    const CString& GetText() const { return m_strVal; }
    // Stores a number's text as it is (readers of text and of the generic encoding); drops the
    // cached encodings.
    void SetText(const CString& text);
    BOOL IsUndefined() const { return m_strVal.IsEmpty(); }

protected:
    CString m_strVal;
    CZuDTDReal* m_pDTD;
};

// Boolean.
class CZuDVBoolean : public CZuDV
{
public:
    explicit CZuDVBoolean(BOOL value);
    CZuDVBoolean(CZuDTDBoolean* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx);
    static CZuDVBoolean* SharedFalse();
    static CZuDVBoolean* SharedTrue();
    void CopyValFrom(const CZuDV* src, DWORD copyFlags) override;
    BOOL IsEqualTo(const CZuDV* other, DWORD eqFlags) const override;
    CZuDTD* DoGetDTD() const override { return m_pDTD; }
    uint64_t GetHash() const override;
    virtual void DoSetVal(int64_t value);
    virtual int64_t DoGetVal() const;
    void SetVal(int64_t value);
    BOOL GetVal() const { return static_cast<BOOL>(DoGetVal()); }
    BOOL IsUndefined() const { return (m_dwFlags & ZU_DV_DEFINED) == 0; }

protected:
    BYTE m_bVal = 0;
    CZuDTDBoolean* m_pDTD;
};

// Boolean field of a fielded string.
class CZuDVBooleanField : public CZuDVField, public CZuDVBoolean
{
public:
    CZuDVBooleanField(CZuDTDBoolean* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx, CZuBitString* storage,
                      int32_t bitOffset);
    void DoSetVal(int64_t value) override;
    int64_t DoGetVal() const override;
};

// Object identifier.
class CZuDVObjId : public CZuDV, public CZuDVSized
{
public:
    CZuDV* SizedDV() override { return this; }
    struct CComponent
    {
        CZuIdentified ident; // the arc name
        uint64_t nArc = 0;
    };
    CZuDVObjId(CZuDTDObjId* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx);
    void CopyValFrom(const CZuDV* src, DWORD copyFlags) override;
    BOOL IsEqualTo(const CZuDV* other, DWORD eqFlags) const override;
    CZuDTD* DoGetDTD() const override { return m_pDTD; }
    int32_t GetSize() const override { return static_cast<int32_t>(m_components.size()); }
    void SetSize(int32_t size) override;
    // Mutable access: the arcs may change, so the cached encodings up to the root are dropped.
    std::vector<CComponent>& Components()
    {
        DropEncCachesToRoot();
        return m_components;
    }
    const std::vector<CComponent>& Components() const { return m_components; }
    // Appends a component, resolving a missing number by name; checks the arcs against the
    // registered ones (bodies in datatypes/text/).
    void AddComponent(const CComponent& comp);
    void CheckArcs() const;

protected:
    std::vector<CComponent> m_components;
    CZuDTDObjId* m_pDTD;
};

// Empty type.
class CZuDVEmpty : public CZuDV
{
public:
    CZuDVEmpty();
    CZuDVEmpty(CZuDTDEmpty* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx);
    void CopyValFrom(const CZuDV*, DWORD) override {}
    BOOL IsEqualTo(const CZuDV* other, DWORD) const override { return other && other->GetDTD()->AsEmpty() != nullptr; }
    CZuDTD* DoGetDTD() const override { return m_pDTD; }
    uint64_t GetHash() const override { return 0; }

protected:
    CZuDTDEmpty* m_pDTD;
};

// Any script value.
class CZuDVFreeVariant : public CZuDV
{
public:
    CZuDVFreeVariant(CZuDTDFreeVariant* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx);
    ~CZuDVFreeVariant() override;
    BOOL IsVariantHolder() const override { return TRUE; }
    void CopyValFrom(const CZuDV* src, DWORD copyFlags) override;
    CZuDTD* DoGetDTD() const override { return m_pDTD; }
    const VARIANT& GetVariant() const { return m_var; }
    void SetVariant(const VARIANT& var);

protected:
    VARIANT m_var;
    CZuDTDFreeVariant* m_pDTD;
};

// Value of any type: holds a contained value of one of the possible types.
class CZuDVAny : public CZuDV
{
public:
    CZuDVAny(CZuDTDAny* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx);
    BOOL IsVariantHolder() const override { return TRUE; }
    void CopyValFrom(const CZuDV* src, DWORD copyFlags) override;
    CZuDTD* DoGetDTD() const override { return m_pDTD; }
    int32_t GetSubValCount() const override;
    CZuDV* GetSubValAt(int32_t idx) const override;
    CString GetPseudoSubValName(int32_t idx) const override;
    CZuDV* GetContained() const { return m_pContained.get(); }
    // Replaces the contained value (taken over; null empties the value).
    void SetContained(std::unique_ptr<CZuDV> val);
    // Contains a copy of the value in the alternative of its type (null empties the value).
    void SetContainedCopy(const CZuDV* val);

protected:
    std::unique_ptr<CZuDV> m_pContained;
    CZuDTDAny* m_pDTD;
};

// Sequence of same-type elements.
class CZuDVArray : public CZuDV, public CZuDVSized
{
public:
    CZuDV* SizedDV() override { return this; }
    CZuDVArray(CZuDTDArray* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx);
    ~CZuDVArray() override;
    void CopyValFrom(const CZuDV* src, DWORD copyFlags) override;
    CZuDTD* DoGetDTD() const override { return m_pDTD; }
    CString GetPseudoSubValName(int32_t idx) const override;
    int32_t GetSubValCount() const override;
    CZuDV* GetSubValAt(int32_t idx) const override;
    CZuDTD* GetSubValDTD(int32_t idx) const override;
    BOOL _21_SetSubValPresence(int32_t idx, BOOL present, CString* message = nullptr) override;
    int32_t GetSize() const override { return static_cast<int32_t>(m_elements.GetSize()); }
    void SetSize(int32_t size) override;
    CZuDV* GetElement(int32_t i) const { return m_elements[i].get(); }
    // The owned element list, for the layers that insert and remove elements (they keep each
    // element's parent and index in step).
    CArrayEx<std::unique_ptr<CZuDV>>& Elements() { return m_elements; }
    // Creation flags that new elements get.
    DWORD GetChildFlags() const { return GetFlags() & ZU_DV_CHILD_FLAGS; }

protected:
    void Resize(int32_t size, DWORD creationFlags);
    CArrayEx<std::unique_ptr<CZuDV>> m_elements;
    CZuDTDArray* m_pDTD;
};

// Array field of a fielded string.
class CZuDVArrayField : public CZuDVComplexField, public CZuDVArray
{
public:
    CZuDVArrayField(CZuDTDArray* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx, CZuBitString* storage,
                    int32_t bitOffset)
        : CZuDVComplexField(storage, bitOffset), CZuDVArray(dtd, creationFlags, parent, idx)
    {
        SetKind(ZuDVKind::arrayField);
    }
    void MarkChanged(BOOL deep) override;
};

// Kinds with named members.
class CZuDVMembered : public CZuDV
{
public:
    using CZuDV::CZuDV;
    // The script-visible object that makes a member present when assigned to it.
    class CPresenceIndicator : public CZuIDispatchImplWoTI
    {
    public:
        static CPresenceIndicator* Get();
        DISPID GetDispID(const char*) override { return DISPID_UNKNOWN; }
        HRESULT Invoke(DISPID, WORD, DISPPARAMS*, VARIANT*, UINT*) override { return DISP_E_MEMBERNOTFOUND; }
    };
    CZuDTDMembered* GetMemberedDTD() const { return GetDTD()->AsMembered(); }
    CString GetPseudoSubValName(int32_t idx) const override;
    CString GetSubValName(int32_t idx, BOOL scriptForm) const override;
    int32_t GetSubValIdxByName(const char* name) const override;
    BOOL IsSubValOptional(int32_t idx) const override;
    BOOL IsSubValControlling(int32_t idx) const override;
    BOOL IsSubValConditional(int32_t idx) const override;
    CZuDV* GetSubValDefault(int32_t idx) const override;
    CZuDTD* GetSubValDTD(int32_t idx) const override;
    DWORD IsSubValAttr8Set(int32_t idx) const override;
};

// Kinds whose members are present together: one place per member.
class CZuDVStructured : public CZuDVMembered
{
public:
    // One empty place per member.
    CZuDVStructured(CZuDTDStructured* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
        : CZuDVMembered(creationFlags, parent, idx), m_pDTD(dtd)
    {
        SetKind(ZuDVKind::structured);
        SetTypeDTD(m_pDTD);
        if (const int32_t n = dtd->GetMbrCount(); n > 0) m_mbrVals.SetSize(n, n);
    }
    ~CZuDVStructured() override;
    CZuDTD* DoGetDTD() const override { return m_pDTD; }
    // The descriptor as a membered kind (what the membered face answers through the descriptor's
    // kind cast), read without a call.
    CZuDTDMembered* GetMemberedDTD() const { return m_pDTD; }
    void CopyValFrom(const CZuDV* src, DWORD copyFlags) override;
    int32_t GetSubValCount() const override;
    CZuDV* GetSubValAt(int32_t idx) const override;

    // Member access.
    virtual CZuDV* GetSubVal(int32_t idx) const;
    // The member places themselves, read without the virtual access (what GetSubVal answers
    // for idx below the count in the classes of this layer); idx must be below the count.
    int32_t GetMbrPlaceCount() const { return m_mbrVals.GetSize(); }
    CZuDV* GetMbrPlace(int32_t idx) const
    {
        MakeDeferredMbrs();
        return m_mbrVals.GetData()[idx].get();
    }
    CZuDV* GetSubValByName(const char* name) const;
    // Sets member place idx to a copy of v, or removes the member when v is null (61249 for a
    // mandatory or conditional member); the extension place of an extensible structure too.
    void SetSubVal(int32_t idx, const CZuDV* v);
    void SetSubValByName(const char* name, const CZuDV* v);
    // The member index of a name, the extension place for its names; -1 when none.
    int32_t FindMbrIdx(const char* name) const;
    // The member in place idx, made first when the place is empty (DISP_E_MEMBERNOTFOUND for
    // an index outside the places).
    CZuDV* GetOrCreateSubVal(int32_t idx, DWORD creationFlags)
    {
        MakeDeferredMbrs();
        if (static_cast<uint32_t>(idx) < static_cast<uint32_t>(m_mbrVals.GetSize()))
            if (CZuDV* had = m_mbrVals.GetData()[idx].get()) return had;
        return MakeSubVal(idx, creationFlags);
    }
    CZuDV* CreateSubValByName(const char* name, DWORD creationFlags);
    // The mandatory members (by dtd's member kinds) of the empty places first .. end-1 made in
    // order, each as GetOrCreateSubVal makes it with the value's child flags less the sample
    // flag (what decoders give new members); first and end must lie within the places.
    void CreateMandatoryMbrs(const CZuDTDStructured* dtd, int32_t first, int32_t end);
    void DeleteSubVal(int32_t idx);
    // Makes the value object of a member without attaching it.
    virtual std::unique_ptr<CZuDV> CreateMbrDV(int32_t idx, DWORD creationFlags);
    // Whether the condition of a conditional member holds for its controlling member's value.
    BOOL IsCondMet(int32_t idx) const;
    // Brings the conditional members that member idx controls (and those its size holder
    // controls) in step with their conditions; true when a member's presence changed.
    BOOL UpdateCondMbrs(int32_t idx, DWORD creationFlags);
    // A changed member re-evaluates the members it controls; the value is marked changed.
    void OnSubValChanged(int32_t idx) override;

    // Deferred members (datatypes/model/DeferredMbrs.h): while the value holds a deferral its
    // places are empty, and every access to them makes the members first.
    bool HasDeferredMbrs() const { return m_pDeferred != nullptr; }
    const CZuDeferredMbrs* GetDeferredMbrs() const { return m_pDeferred.get(); }
    // The number of member idx read from the deferral without making the members, when the value
    // holds one that can tell it (CZuDeferredMbrs::ReadMbrNumber); false otherwise, also when no
    // member is deferred: the reader then reads the member place.
    bool ReadDeferredMbrNumber(int32_t idx, int64_t& number) const
    {
        return m_pDeferred && m_pDeferred->ReadMbrNumber(*this, idx, number);
    }
    // Makes the deferred members now (nothing when none are deferred).
    void MakeDeferredMbrs() const
    {
        if (m_pDeferred) [[unlikely]]
            MakeDeferredMbrsNow();
    }
    // Hands a deferral to the value; every member place must be empty and none deferred (an
    // invalid argument otherwise).
    void DeferMbrs(std::unique_ptr<CZuDeferredMbrs> deferred);
    // Takes the deferral off the value without making its members: the places stay empty.
    std::unique_ptr<CZuDeferredMbrs> TakeDeferredMbrs() { return std::move(m_pDeferred); }
    // Makes the members of the empty mandatory places as the member creation of the plain
    // structure classes makes them when no member defaults are asked for, with the given
    // creation flags (a deferral made with those of the value at the time).
    void MakeMandatoryMbrsWith(DWORD creationFlags);

protected:
    // The member places, for the classes of other layers that read or fill them directly (the
    // deferred members made first).
    CArrayCompact<std::unique_ptr<CZuDV>, 5, 1>& MbrPlaces()
    {
        MakeDeferredMbrs();
        return m_mbrVals;
    }
    // GetOrCreateSubVal of a place that is empty or outside the places.
    CZuDV* MakeSubVal(int32_t idx, DWORD creationFlags);
    // What this class's CreateMbrDV makes, handed over as a plain pointer.
    CZuDV* NewMbrDV(int32_t idx, DWORD creationFlags);
    // Creates the members that a new value of this kind starts with (none unless the flags ask
    // for a sample).
    void CreateInitialMbrs(DWORD creationFlags)
    {
        if ((creationFlags & ZU_DV_SAMPLE) && !(creationFlags & ZU_DV_NOSAMPLE)) [[unlikely]]
            CreateSampleMbrs(creationFlags);
    }
    void CreateSampleMbrs(DWORD creationFlags);
    CZuDTDStructured* m_pDTD;

private:
    // MakeDeferredMbrs when a deferral is held: the members are made into the places of a value
    // that is const only to its reader.
    [[gnu::noinline]] void MakeDeferredMbrsNow() const;
    // Read and filled by this class's own members only, each of which makes the deferred
    // members first where it reaches a place's value.
    CArrayCompact<std::unique_ptr<CZuDV>, 5, 1> m_mbrVals;
    std::unique_ptr<CZuDeferredMbrs> m_pDeferred;
};

// Structure.
class CZuDVStruct : public CZuDVStructured
{
public:
    CZuDVStruct(CZuDTDStruct* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx)
        : CZuDVStructured(dtd, creationFlags, parent, idx), m_pStructDTD(dtd)
    {
        SetKind(ZuDVKind::structure);
        CreateInitialMbrs(creationFlags);
    }
    ~CZuDVStruct() override;
    void CopyValFrom(const CZuDV* src, DWORD copyFlags) override;
    // The members, and the extension place after them when the descriptor is extensible.
    int32_t GetSubValCount() const override;
    CZuDV* GetSubValAt(int32_t idx) const override;
    CZuDV* GetSubVal(int32_t idx) const override;
    CZuDV* GetExtVal() const { return m_pExtVal.get(); }
    void SetExtVal(std::unique_ptr<CZuDV> val);
    void DeleteExtVal();
    CZuDTDStruct* GetStructDTD() const { return m_pStructDTD; }

protected:
    std::unique_ptr<CZuDV> m_pExtVal;
    CZuDTDStruct* m_pStructDTD;
};

// Structure field of a fielded string.
class CZuDVStructField : public CZuDVComplexField, public CZuDVStruct
{
public:
    CZuDVStructField(CZuDTDStruct* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx, CZuBitString* storage,
                     int32_t bitOffset)
        : CZuDVComplexField(storage, bitOffset), CZuDVStruct(dtd, creationFlags, parent, idx)
    {
        SetKind(ZuDVKind::structField);
    }
    void MarkChanged(BOOL deep) override;
};

// Union: one chosen alternative.
class CZuDVUnion : public CZuDVMembered
{
public:
    CZuDVUnion(CZuDTDUnion* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx);
    ~CZuDVUnion() override;
    CZuDTD* DoGetDTD() const override { return m_pDTD; }
    // The descriptor as a membered kind (what the membered face answers through the descriptor's
    // kind cast), read without a call.
    CZuDTDMembered* GetMemberedDTD() const { return m_pDTD; }
    void CopyValFrom(const CZuDV* src, DWORD copyFlags) override;
    int32_t GetSubValCount() const override;
    CZuDV* GetSubValAt(int32_t idx) const override;
    // The chosen place (m for an extension value); with none, m when extensible, else 0.
    int32_t GetChosenAltIdx() const override;
    int32_t GetLastSubValIdx() const override;
    int32_t GetChosen() const { return m_nChosen; }
    CZuDV* GetChosenVal() const { return m_pChosenVal.get(); }
    // Makes alternative idx present with a new value of its descriptor.
    CZuDV* SelectAlt(int32_t idx, DWORD creationFlags);
    // Chooses alternative idx and holds a new value of its descriptor (the former alternative is
    // already gone); the union itself is not marked, the new value is (deep).
    static CZuDV* MakeAlt(CZuDVUnion* u, int32_t idx, DWORD creationFlags);
    // Replaces the content (taken over): alternative idx, or -1 for the extension alternative.
    void SetChosenVal(int32_t idx, std::unique_ptr<CZuDV> val) { SetChosen(idx, std::move(val)); }
    CZuDTDUnion* GetUnionDTD() const { return m_pUnionDTD; }

protected:
    void SetChosen(int32_t idx, std::unique_ptr<CZuDV> val);
    CZuDTDUnion* m_pDTD;
    int32_t m_nChosen = -1;
    std::unique_ptr<CZuDV> m_pChosenVal;
    CZuDTDUnion* m_pUnionDTD;
};

class CZuDVUnionField : public CZuDVComplexField, public CZuDVUnion
{
public:
    CZuDVUnionField(CZuDTDUnion* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx, CZuBitString* storage,
                    int32_t bitOffset)
        : CZuDVComplexField(storage, bitOffset), CZuDVUnion(dtd, creationFlags, parent, idx)
    {
        SetKind(ZuDVKind::unionField);
    }
    void MarkChanged(BOOL deep) override;
};

// Open type.
class CZuDVOpen : public CZuDVUnion
{
public:
    CZuDVOpen(CZuDTDOpen* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx);
    CZuDTDOpen* GetOpenDTD() const { return m_pOpenDTD; }

protected:
    CZuDTDOpen* m_pOpenDTD;
};

class CZuDVOpenField : public CZuDVComplexField, public CZuDVOpen
{
public:
    CZuDVOpenField(CZuDTDOpen* dtd, DWORD creationFlags, CZuDV* parent, int32_t idx, CZuBitString* storage,
                   int32_t bitOffset)
        : CZuDVComplexField(storage, bitOffset), CZuDVOpen(dtd, creationFlags, parent, idx)
    {
        SetKind(ZuDVKind::openField);
    }
    void MarkChanged(BOOL deep) override;
};
