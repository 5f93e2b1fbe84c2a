// The value base CZuDV: values form trees under their descriptors; every value knows its parent
// and its index in the parent and answers the descriptor of its type.
#pragma once

#include "datatypes/model/DTDKinds.h"
#include "foundation/containers/BlockPool.h"

// The hint that ends messages about values that their type does not allow.
inline constexpr char ZU_SEE_TYPE_DEFINITION[] = "See type definition in the specification";

// The concrete kind of a value, kept in the value base so that kind tests on hot paths are one
// compare (a class of another layer derived from a kind keeps its base's code).
enum class ZuDVKind : uint8_t
{
    other,
    integer,
    integerField,
    size,
    real,
    boolean,
    booleanField,
    objId,
    empty,
    freeVariant,
    any,
    array,
    arrayField,
    structured,
    structure,
    structField,
    unionKind,
    unionField,
    open,
    openField,
    charStr,
    charStrField,
    bitStr,
    octetStr,
};

// Value flags (low 16 bits of the flags word).
constexpr DWORD ZU_DV_NOSAMPLE = 0x4;      // creation flag: no sample even with 0x10
constexpr DWORD ZU_DV_CHANGED = 0x8;       // set by MarkChanged
constexpr DWORD ZU_DV_SAMPLE = 0x10;       // creation flag: fill with a sample
constexpr DWORD ZU_DV_MBR_DEFAULTS = 0x20; // creation flag: structures give members their defaults
constexpr DWORD ZU_DV_RANDOM = 0x40;       // creation flag: random sample
constexpr DWORD ZU_DV_READONLY = 0x80;     // constant (named values)
constexpr DWORD ZU_DV_FULL_ENCPOS = 0x100; // the encoding position is a full record
constexpr DWORD ZU_DV_SUSPENDED = 0x200;   // change notification suspended
constexpr DWORD ZU_DV_DEFINED = 0x2000;    // integer or boolean has been set
constexpr DWORD ZU_DV_RECALC_PENDING = 0x4000;
constexpr DWORD ZU_DV_SENDER_OPTS = 0x8000; // creation flag members inherit: pass sender options
constexpr DWORD ZU_DV_CHILD_FLAGS = 0x80F6; // creation flags passed on to members, alternatives, elements
constexpr DWORD ZU_DV_NOT_STORED = 0x104;   // creation flags that are not stored in the value

// Index codes of pseudo sub-values.
constexpr int32_t ZU_IDX_NONE = -1;
constexpr int32_t ZU_IDX_RAW_DATA = -2;
constexpr int32_t ZU_IDX_STRAY = -3;
constexpr int32_t ZU_IDX_STRAY_PAST_END = -4;

// Copy flags of CopyValFrom and CopyFrom.
constexpr DWORD ZU_COPY_EXACT = 0x1;          // undefined state, positions and caches travel
constexpr DWORD ZU_COPY_KEEP_UNDEFINED = 0x2; // keep the destination where the source is undefined
constexpr DWORD ZU_COPY_OTHER_DTD = 0x4;      // between different descriptors, honouring member defaults

// A range of bit positions in an encoding.
struct CZuEncRange
{
    DWORD kind = 3;
    int32_t first = -1;
    int32_t last = -1;
};

class CZuEncCacheBitStr;

class CZuDV : public CZuIDispatchImplWoTI
{
public:
    // The full encoding position of a value.
    struct EncPos
    {
        EncPos() = default;
        EncPos(int32_t first, int32_t last) : valuePos{3, first, last} {}
        std::vector<CZuEncRange> tagPos;
        std::vector<CZuEncRange> lenPos;
        CZuEncRange valuePos;
        int32_t extraOffset = -1;
    };
    // The cached wire encoding of a value.
    class CEncCache
    {
    public:
        explicit CEncCache(DWORD code) : m_dwCode(code) {}
        virtual ~CEncCache() = default;
        virtual const CZuBitString* GetBits() const = 0;
        virtual std::unique_ptr<CEncCache> Clone() const = 0;
        DWORD GetCode() const { return m_dwCode; }

    protected:
        DWORD m_dwCode;
    };

    // One node of a value's skeleton: the sub-value's index, the parent node, the children;
    // the descriptor only where the index does not tell the type (raw data, an Any's value of a
    // type outside its list).
    struct CSkeletonNode
    {
        int32_t nIdx = -1;
        CZuDTD* pDTD = nullptr;
        CSkeletonNode* pParent = nullptr;
        std::vector<std::unique_ptr<CSkeletonNode>> children;
    };

    // Made and freed by the thousand while decoding: both inline.
    CZuDV(DWORD creationFlags, CZuDV* parent, int32_t idx)
        : CZuIDispatchImplWoTI(0), m_pParent(parent), m_nIdx(idx), m_dwPackedEncPos(0xFFFFFFFFu)
    {
        m_dwFlags = creationFlags & 0xFFFF & ~ZU_DV_NOT_STORED;
    }
    CZuDV(const CZuDV&) = delete;
    // Values are made in blocks of their thread's free lists (foundation/containers/BlockPool.h).
    static void* operator new(size_t size) { return ZuAllocPooledBlock(size); }
    static void operator delete(void* p, size_t size) noexcept { ZuFreePooledBlock(p, size); }
    CZuDV& operator=(const CZuDV&) = delete;
    ~CZuDV() override = default;

    // 2-4: script access.
    DISPID GetDispID(const char* name) override;
    HRESULT Invoke(DISPID dispId, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argErr) override;
    // Sized values: identifiers 2 to 5 ("getsize", "setsize", "insert", "remove") are methods.
    bool IsPropertyDispID(DISPID dispId) override;
    // The meta accessor of values ("zu_"), defined by the script layer.
    class C21;
    // 5-16.
    virtual BOOL IsVariantHolder() const { return FALSE; }
    // Copies the kind's own value from a compatible value.
    virtual void CopyValFrom(const CZuDV* src, DWORD copyFlags) = 0;
    virtual BOOL IsEqualTo(const CZuDV* other, DWORD eqFlags) const;
    virtual void FormatVal(CString& text, DWORD dispFlags) const;
    virtual CZuDTD* DoGetDTD() const = 0;
    virtual void OnSubValChanged(int32_t /*idx*/) { MarkChanged(1); }
    virtual void FromVariant(const VARIANT& var);
    virtual void ToVariant(VARIANT& var) const;
    using CZuIDispatchImplWoTI::ToVariant;
    virtual void Validate(DWORD flags, void* reserved = nullptr) const;
    virtual BOOL FromStr(const char* text, CString* error);
    virtual CString GetPseudoSubValName(int32_t idx) const;
    virtual void MarkChanged(BOOL deep);
    virtual void SetEncPos(const EncPos& pos);
    // 18-43.
    virtual BOOL IsPrimitive() const;
    virtual CString GetTextEx(BOOL detailed) const;
    virtual BOOL TryFromStr(const char* text, CString* error, BOOL validate);
    virtual BOOL HasLongText(int32_t* prefixLen, int32_t* lineCount) const;
    virtual BOOL GetLongText(CString* prefix, std::vector<CString>* lines) const;
    virtual CString GetKindName() const;
    virtual DWORD IsAutoCalc() const;
    virtual DWORD IsMbrAttr20Set() const;
    virtual DWORD IsMbrAttr10Set() const;
    virtual int32_t GetSubValCount() const;
    // Makes place idx present or absent; false (with the reason in message) when refused.
    virtual BOOL _21_SetSubValPresence(int32_t idx, BOOL present, CString* message = nullptr);
    virtual CString GetSubValName(int32_t idx, BOOL scriptForm) const;
    virtual int32_t GetSubValIdxByName(const char* name) const;
    virtual BOOL IsSubValOptional(int32_t idx) const;
    virtual BOOL IsAbsentExtension(int32_t idx) const;
    virtual CString GetSubValPresenceCond(int32_t idx) const;
    virtual BOOL IsSubValControlling(int32_t) const { return FALSE; }
    virtual BOOL IsSubValConditional(int32_t) const { return FALSE; }
    virtual CZuDV* GetSubValDefault(int32_t) const { return nullptr; }
    virtual CZuDV* GetSubValAt(int32_t idx) const;
    virtual CZuDTD* GetSubValDTD(int32_t idx) const;
    virtual int32_t GetChosenAltIdx() const { return 0; }
    virtual int32_t GetLastSubValIdx() const { return GetSubValCount() - 1; }
    virtual DWORD IsSubValAttr8Set(int32_t) const { return 0; }
    virtual void BuildSkeleton(CSkeletonNode& node) const;
    virtual uint64_t GetHash() const;

    // The descriptor of the value's type: the one the kind's constructor recorded (what its
    // DoGetDTD answers), read without a call; else the class's own answer.
    CZuDTD* GetDTD() const { return m_pTypeDTD ? m_pTypeDTD : DoGetDTD(); }

    // The value's kind code and the kind tests over it.
    ZuDVKind Kind() const { return m_kind; }
    bool IsIntegerKind() const
    {
        return m_kind == ZuDVKind::integer || m_kind == ZuDVKind::integerField || m_kind == ZuDVKind::size;
    }
    bool IsBooleanKind() const { return m_kind == ZuDVKind::boolean || m_kind == ZuDVKind::booleanField; }
    bool IsArrayKind() const { return m_kind == ZuDVKind::array || m_kind == ZuDVKind::arrayField; }
    bool IsStructKind() const { return m_kind == ZuDVKind::structure || m_kind == ZuDVKind::structField; }
    bool IsUnionKind() const
    {
        return m_kind == ZuDVKind::unionKind || m_kind == ZuDVKind::unionField || m_kind == ZuDVKind::open ||
               m_kind == ZuDVKind::openField;
    }
    bool IsFieldedKind() const { return m_kind == ZuDVKind::bitStr || m_kind == ZuDVKind::octetStr; }
    // Structures and everything with members present together (fielded strings too).
    bool IsStructuredKind() const { return m_kind == ZuDVKind::structured || IsStructKind() || IsFieldedKind(); }
    // Kinds with named members (structured kinds and unions).
    bool IsMemberedKind() const { return IsStructuredKind() || IsUnionKind(); }
    bool IsCharStrKind() const { return m_kind == ZuDVKind::charStr || m_kind == ZuDVKind::charStrField; }
    bool IsAnyKind() const { return m_kind == ZuDVKind::any; }
    bool IsRealKind() const { return m_kind == ZuDVKind::real; }
    bool IsObjIdKind() const { return m_kind == ZuDVKind::objId; }
    bool IsEmptyKind() const { return m_kind == ZuDVKind::empty; }
    bool IsFreeVariantKind() const { return m_kind == ZuDVKind::freeVariant; }
    bool IsOpenKind() const { return m_kind == ZuDVKind::open || m_kind == ZuDVKind::openField; }
    // Kinds with the sized-collection interface.
    bool IsSizedKind() const
    {
        return m_kind == ZuDVKind::objId || IsArrayKind() || IsCharStrKind() || IsFieldedKind();
    }
    // Values living at a bit offset of their fielded parent's bits.
    bool IsFieldKind() const
    {
        switch (m_kind) {
        case ZuDVKind::integerField:
        case ZuDVKind::booleanField:
        case ZuDVKind::arrayField:
        case ZuDVKind::structField:
        case ZuDVKind::unionField:
        case ZuDVKind::openField:
        case ZuDVKind::charStrField: return true;
        default: return false;
        }
    }

    // Wire and generic encoding and decoding (datatypes/encoding).
    using CEncCacheBitStr = CZuEncCacheBitStr;
    CZuBitString& Encode(CZuBitString& out, DWORD opts) const;
    void EncodeInto(CZuBitString& bits, DWORD opts) const;
    void EncodeAt(CZuBitString& bits, int32_t& pos, DWORD opts) const;
    void EncodeSpecific(CZuBitString& bits, DWORD opts) const;
    void EncodeGeneric(CZuBitString& bits, DWORD opts) const;
    void Decode(const CZuBitString& bits, int32_t& pos, CZuExceptions* errors, DWORD opts);
    void Decode(const CZuBitString& bits, CZuExceptions* errors, DWORD opts);
    void DecodeSpecific(const CZuBitString& bits, int32_t& pos, DWORD opts);
    void DecodeGeneric(const CZuBitString& bits, int32_t& pos, DWORD opts);
    void DecodeOrThrow(const CZuBitString& bits, int32_t& pos, DWORD opts);
    CEncCache* GetEncCache(DWORD opts) const;
    BOOL CountForEncCache(DWORD opts);
    BOOL CanHaveStrayler(int32_t idx) const;
    CZuDV* GetOrMakeStrayler(int32_t idx);
    CZuDV* SetStraylerBits(const CZuBitString& bits, int32_t pos, BOOL adjust, int32_t idx, int32_t base);
    void StampExceptionPath(CExceptionEx& e) const;

    // Flags word and place in the parent (ZU_DV_FULL_ENCPOS tells whether the encoding position
    // is kept as a full record; it is not set or cleared through the flags).
    DWORD GetFlags() const { return (m_dwFlags & 0xFFFF) | (m_pEncPos ? ZU_DV_FULL_ENCPOS : 0); }
    void AddFlags(DWORD f) { m_dwFlags |= (f & 0xFFFF & ~ZU_DV_FULL_ENCPOS); }
    void ClearFlags(DWORD f) { m_dwFlags &= ~(f & 0xFFFF & ~ZU_DV_FULL_ENCPOS); }
    BOOL IsSuspended() const { return (m_dwFlags & ZU_DV_SUSPENDED) != 0; }
    BOOL IsChanged() const { return (m_dwFlags & ZU_DV_CHANGED) != 0; }
    // The parent, and the index in it (-1 none, -2..-4 the pseudo places, else any element or
    // member index).
    CZuDV* GetParent(int32_t* idx = nullptr) const
    {
        if (idx) *idx = m_nIdx;
        return m_pParent;
    }
    int32_t GetIdxInParent() const { return m_nIdx; }
    void SetParent(CZuDV* parent, int32_t idx)
    {
        m_pParent = parent;
        m_nIdx = idx;
    }
    CZuDV* GetRoot() const;

    // Sender flags (bits 4-11 of the sender-options word, kept shifted down by 4).
    void SetOptFlags(DWORD senderOpts) { m_dwFlags2 = (m_dwFlags2 & ~0xFFu) | ((senderOpts >> 4) & 0xFF); }
    DWORD GetSenderFlags() const { return m_dwFlags2 & 0xFF; }
    CZuDTD::CXSenderOpts* GetXSenderOpts() const { return m_pSenderOpts.get(); }
    void SetXSenderOpts(std::unique_ptr<CZuDTD::CXSenderOpts> opts) { m_pSenderOpts = std::move(opts); }
    // The sender options become a clone of the source's (none when it has none).
    void CopySenderOpts(const CZuDV* src);

    // Encoding position. Encoding a value (a const operation) records where its bits went: the
    // position is encoding state, kept in mutable members and stored by StoreEncPos.
    EncPos GetEncPos() const;
    BOOL HasEncPos() const { return m_pEncPos ? HasFullEncPos() : m_dwPackedEncPos != 0xFFFFFFFFu; }
    void StoreEncPos(const EncPos& pos) const;
    // StoreEncPos of the plain range [first, last] without building a record: false (nothing
    // stored) when the value keeps a full record or a bound does not fit the packed word. Only
    // for classes that keep the base's SetEncPos (the decode fast paths check the class).
    bool StorePackedEncPos(int32_t first, int32_t last) const
    {
        if (m_pEncPos || static_cast<uint32_t>(first) > 0xFFFEu || static_cast<uint32_t>(last) > 0xFFFEu) return false;
        m_dwPackedEncPos = static_cast<uint32_t>(first) | static_cast<uint32_t>(last) << 16;
        return true;
    }
    // The packed bounds, -1 for none; false when the value keeps a full record.
    bool GetPackedEncPos(int32_t& first, int32_t& last) const
    {
        if (m_pEncPos) return false;
        const uint32_t lo = m_dwPackedEncPos & 0xFFFF;
        const uint32_t hi = m_dwPackedEncPos >> 16;
        first = lo == 0xFFFF ? -1 : static_cast<int32_t>(lo);
        last = hi == 0xFFFF ? -1 : static_cast<int32_t>(hi);
        return true;
    }
    // Clears a packed position (the same as StoreEncPos of an empty record); false when the
    // value keeps a full record.
    bool ClearPackedEncPos() const
    {
        if (m_pEncPos) return false;
        m_dwPackedEncPos = 0xFFFFFFFFu;
        return true;
    }

    // Encoding cache: an owned cache object, or else a count of encodings made (0 to 256). Both
    // are encoding state that a const encode fills.
    CEncCache* GetEncCache() const { return m_pEncCache.get(); }
    void SetEncCache(std::unique_ptr<CEncCache> cache) const;
    uint32_t GetEncCount() const { return m_pEncCache ? 0 : m_nEncCount; }
    void SetEncCount(uint32_t n) const;
    void DropEncCache() const
    {
        if (m_pEncCache) m_pEncCache.reset();
        m_nEncCount = 0;
    }
    // Drops the cached encodings of this value and of every ancestor up to the root (ancestors
    // from the value of the innermost marking decoding up hold none). Every setter that changes
    // a value without MarkChanged calls it, so no stale bytes are sent.
    void DropEncCachesToRoot() const;

    // Pseudo sub-values (raw data, trailing stray data, stray data past the PDU end).
    CZuDV* GetPseudoSubVal(int32_t code) const
    {
        if (!m_pPseudo || code > ZU_IDX_RAW_DATA || code < ZU_IDX_STRAY_PAST_END) return nullptr;
        return m_pPseudo->places[ZU_IDX_RAW_DATA - code].get();
    }
    // Takes the value over (null removes the place's value).
    void SetPseudoSubVal(int32_t code, std::unique_ptr<CZuDV> val);
    CZuDV* GetRawData() const { return GetPseudoSubVal(ZU_IDX_RAW_DATA); }
    BOOL HoldsRawData() const { return GetRawData() != nullptr; }

    // Sets the value from a script VARIANT: read-only values refuse (61230); a dispatch argument
    // holding a value object is assigned; other dispatch objects only reach kinds that hold
    // foreign objects; anything else goes to the kind's FromVariant.
    void SetFromVariant(const VARIANT& var);

    // Creating, cloning, copying and assigning.
    std::unique_ptr<CZuDV> Clone(DWORD creationFlags, DWORD copyFlags) const;
    void CopyFrom(const CZuDV* src, DWORD copyFlags);
    void Assign(const CZuDV* other);

    // Display text and value trees and text input (bodies in datatypes/text/; the equality
    // entry is ZuIsEqual, datatypes/values/Equality.h).
    void ToStr(CString& out, DWORD dispFlags, const void* fmtOpts = nullptr, int32_t* prefixLen = nullptr) const;
    void ToFormattedLine(CZuFormatted& out, DWORD dispFlags, const char* name, const void* fmtOpts = nullptr) const;
    CString GetDisplayText(BOOL detailed, const void* fmtOpts = nullptr) const;
    CString GetText() const;
    void CollectPlaceHolderVals(std::vector<CZuDV*>& out) const;
    BOOL SetValueFromText(const char* text, CString* error, BOOL validate);
    static CZuDV* FromDispatch(IDispatch* disp);

    // Member record of this value in its structured parent, or null.
    const CZuDTDMembered::CMbr* GetMbrRecord() const;

    // Collects under this value the values whose type carries a component relation.
    void CollectCompRelVals(const CZuDV* excluded, std::vector<CZuDV*>& out);

protected:
    static constexpr uint32_t kEncCountMax = 0x100;
    // Copies the encoding cache (when the source has one) and the encoding position.
    void CopyEncState(const CZuDV* src);
    struct CPseudoSubVals
    {
        std::unique_ptr<CZuDV> places[3];
    };

    // Set by each kind's constructor.
    void SetKind(ZuDVKind kind) { m_kind = kind; }
    // Recorded by the constructor of each kind that keeps its descriptor for its life (the
    // pointer its DoGetDTD answers).
    void SetTypeDTD(CZuDTD* dtd) { m_pTypeDTD = dtd; }
    BOOL HasFullEncPos() const;

    CZuDV* m_pParent;
    // The descriptor that GetDTD answers; null: ask DoGetDTD.
    CZuDTD* m_pTypeDTD = nullptr;
    int32_t m_nIdx;
    ZuDVKind m_kind = ZuDVKind::other;
    // The encoding position: both bounds packed in one word (0xFFFF for -1), or a full record.
    mutable uint32_t m_dwPackedEncPos;
    mutable uint16_t m_nEncCount = 0;
    mutable std::unique_ptr<EncPos> m_pEncPos;
    mutable std::unique_ptr<CEncCache> m_pEncCache;
    std::unique_ptr<CPseudoSubVals> m_pPseudo;
    std::unique_ptr<CZuDTD::CXSenderOpts> m_pSenderOpts;
};

// The wire decodings running on this thread that mark their value changed once when they end.
// Such a decoding drops the cached encodings of its value and of every ancestor up to the root
// when it starts, and while one runs no encoding is cached on this thread (SetEncCache keeps
// none): so the innermost one's value and its ancestors hold no cached encoding until it ends,
// and a change below it need not drop them again. A scope of a null value (a nested decoding
// that does not mark at its end) hides the ones outside it.
class CZuMarkedDecodeScope
{
public:
    explicit CZuMarkedDecodeScope(const CZuDV* val) : m_pSaved(s_pInnermost), m_bHides(!val && m_pSaved)
    {
        s_pInnermost = val;
        if (m_bHides) ++s_nHiding;
    }
    ~CZuMarkedDecodeScope()
    {
        if (m_bHides) --s_nHiding;
        s_pInnermost = m_pSaved;
    }
    CZuMarkedDecodeScope(const CZuMarkedDecodeScope&) = delete;
    CZuMarkedDecodeScope& operator=(const CZuMarkedDecodeScope&) = delete;

    // The value of the innermost scope (null: none, or a null scope).
    static const CZuDV* Innermost() { return s_pInnermost; }
    // Whether a marking decoding runs on this thread: the innermost scope has a value, or a null
    // scope hides one.
    static bool AnyRunning() { return s_pInnermost || s_nHiding > 0; }

private:
    const CZuDV* m_pSaved;
    // A null scope entered while a marking decoding was innermost: it hides that one.
    bool m_bHides;
    // The libraries are linked into executables: the initial-exec model reads these without a call.
    static inline thread_local const CZuDV* s_pInnermost __attribute__((tls_model("initial-exec"))) = nullptr;
    // The null scopes that hide a marking decoding.
    static inline thread_local int32_t s_nHiding __attribute__((tls_model("initial-exec"))) = 0;
};

// Scope object that suspends change notification of a value; the end marks the value changed
// once when this guard suspended it and mark-at-end is set.
class CZuChangeGuard
{
public:
    // Both ends inline: most guards meet a value suspended already (a value that decodes), which
    // they leave as it is.
    CZuChangeGuard(CZuDV* val, BOOL markAtEnd)
        : m_nMarkAtEnd(markAtEnd), m_nWasSuspended(val->IsSuspended()), m_pVal(val), m_nUncaught(0)
    {
        if (!m_nWasSuspended) Suspend();
    }
    // Marking at the end may raise; while an error unwinds the scope it is swallowed.
    ~CZuChangeGuard() noexcept(false)
    {
        if (!m_nWasSuspended) End();
    }
    CZuChangeGuard(const CZuChangeGuard&) = delete;
    CZuChangeGuard& operator=(const CZuChangeGuard&) = delete;

private:
    // The two ends of a guard that suspended the value itself.
    void Suspend();
    void End();
    int32_t m_nMarkAtEnd;
    int32_t m_nWasSuspended;
    CZuDV* m_pVal;
    int m_nUncaught;
};

// A value error: the offending value (not owned) and the octet of encoded data at which a
// decoding failed (-1 none). The value path is recorded from the root down to the value.
class CZuExceptionDV : public CExceptionEx
{
public:
    ZU_DECLARE_EXCEPTION(CZuExceptionDV)
    CZuExceptionDV() = default;
    // The error of a named code about a value; the arguments are checked against the code's
    // message format when the call is compiled.
    template <int32_t N, class... A> CZuExceptionDV(const CZuDV* val, ZuErrorCode<N> code, const A&... args)
    {
        SetMessage(code, args...);
        SetVal(val);
    }
    const CZuDV* GetVal() const { return m_pVal; }
    void SetVal(const CZuDV* val);
    int32_t GetOctetPos() const { return m_nOctetPos; }
    void SetOctetPos(int32_t pos) { m_nOctetPos = pos; }

protected:
    void RecordPath(const CZuDV* val);
    const CZuDV* m_pVal = nullptr;
    int32_t m_nOctetPos = -1;
};

// A constraint violation: code 61220 "value not in specified subset (%s)".
class CZuExceptionConstraintViolation : public CZuExceptionDV
{
public:
    ZU_DECLARE_EXCEPTION(CZuExceptionConstraintViolation)
    CZuExceptionConstraintViolation() = default;
    CZuExceptionConstraintViolation(const CZuDV* val, const char* text, int32_t weak);
    int32_t IsWeak() const { return m_nWeak; }

protected:
    int32_t m_nWeak = 0;
};

// Message codes used by values (names of the codes in ZuErr).
inline constexpr auto ZU_ERR_UNDEFINED_VALUE = ZuErr::undefinedValue;
inline constexpr auto ZU_ERR_CONSTRAINT_VIOLATION = ZuErr::constraintViolation;
inline constexpr auto ZU_ERR_READ_ONLY = ZuErr::readOnly;
inline constexpr auto ZU_ERR_TOO_BIG_SIZE = ZuErr::tooBigSize;

// The large-value check: nothing when the new size is at most the limit; else the host's hook
// "AreHugeDVsAllowed" may accept it, else the largest size that the size constraint permits;
// otherwise value error 62015.
using ZuAreHugeDVsAllowedFn = BOOL (*)(const CZuDV* val, int64_t newSize);
void ZuSetAreHugeDVsAllowedHook(ZuAreHugeDVsAllowedFn fn);
void ZuCheckHugeDV(const CZuDV* val, int64_t newSize, int64_t limit, const CZuDCSize* sizeDC);
// The smallest and largest size that a size constraint permits; answers whether it has any.
BOOL ZuGetSizeBounds(const CZuDCSize& size, int64_t& lo, int64_t& hi);

// Gives a new value made with sample flags the sample content of the sample layer (defined in
// datatypes/values/); answers whether the flags asked for a sample.
bool ZuFillSampleByLayer(CZuDV* val, DWORD creationFlags);

// A new value handed over as its concrete kind (the caller knows the kind the descriptor makes).
template <class T> std::unique_ptr<T> ZuDowncast(std::unique_ptr<CZuDV> val)
{
    return std::unique_ptr<T>(static_cast<T*>(val.release()));
}

// Raises the automation error with the given status.
[[noreturn]] void ZuThrowDispError(HRESULT hr);
