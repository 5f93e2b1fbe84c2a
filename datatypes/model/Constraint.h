// Constraints: the subtype restrictions that a type puts on its values (single values, ranges,
// sizes, alphabets, patterns, inner constraints of members and elements, table constraints) and
// the free-standing combinations (and, or, not, the constant answers).
//
// Checking (Check, CheckParts, CheckComponents, CheckElements), conforming beyond the base and
// description text are supplied by the checking and text layers; here they are seams.
#pragma once

#include "datatypes/model/FoundationLink.h"
#include "datatypes/model/MbrIdxCache.h"
#include "datatypes/model/Range.h"
#include "datatypes/model/TableDCList.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

class CZuDV;
class CZuDTD;
class CZuDTDInteger;
class CZuDCTable;
class CZuDCSimpleTable;
class CZuDCComponentRelation;
class CZuDCSingleVal;
class CZuDCCharStr;
class CZuDCInteger;
class CZuDCMultiple;
class CZuIOClass;
class CZuIOSet;

// Base of every constraint; it has no data.
class CZuDC : public CAutoDeletable
{
public:
    ~CZuDC() override = default;
    // Whether a value satisfies the constraint.
    virtual BOOL Check(const CZuDV* val, DWORD flags) const = 0;
    // Adjusts a value so that it satisfies the constraint where the constraint knows how;
    // answers whether it now does. The base leaves the value alone and answers yes.
    virtual BOOL Conform(CZuDV* val);
    // Without a value: appends the values that the constraint permits (base: none). With a
    // value: appends the values inside it that the constraint designates (the constraint
    // layer's enumeration; the value itself when the constraint names no part of it).
    virtual void EnumVals(std::vector<CZuDV*>& vals, CZuDV* val = nullptr) const;
    // The text of the constraint.
    virtual void Describe(CZuFormattedList& out) const = 0;
    virtual CZuDCTable* AsTable() { return nullptr; }
    virtual CZuDCSimpleTable* AsSimpleTable() { return nullptr; }
    virtual CZuDCComponentRelation* AsComponentRelation() { return nullptr; }
    virtual CZuDCSingleVal* AsSingleVal() { return nullptr; }
    virtual CZuDCCharStr* AsCharStr() { return nullptr; }
    virtual CZuDCInteger* AsInteger() { return nullptr; }
};

// A constraint with a fixed answer.
class CZuDCDontCare : public CZuDC
{
public:
    explicit CZuDCDontCare(int32_t answer) : m_nAnswer(answer) {}
    BOOL Check(const CZuDV*, DWORD) const override { return m_nAnswer; }
    BOOL Conform(CZuDV*) override { return m_nAnswer; }
    // Describes itself with an empty text.
    void Describe(CZuFormattedList&) const override {}
    int32_t GetAnswer() const { return m_nAnswer; }

protected:
    int32_t m_nAnswer;
};

// The constraint that always holds; one shared instance.
class CZuDCTrue : public CZuDCDontCare
{
public:
    CZuDCTrue() : CZuDCDontCare(1) {}
    static CZuDCTrue* Default();
};

// The constraint that never holds; one shared instance.
class CZuDCFalse : public CZuDCDontCare
{
public:
    CZuDCFalse() : CZuDCDontCare(0) {}
    static CZuDCFalse* Default();
};

// Negation; the operand is referenced, not owned.
class CZuDCNot : public CZuDC
{
public:
    explicit CZuDCNot(CZuDC* operand) : m_pOperand(operand) {}
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    void Describe(CZuFormattedList& out) const override;
    CZuDC* GetOperand() const { return m_pOperand; }

protected:
    CZuDC* m_pOperand;
};

// Conjunction; the operand list is owned, the operands are referenced. Null operands given to
// the constructor are skipped.
class CZuDCAnd : public CZuDC
{
public:
    CZuDCAnd(CZuDC* first, CZuDC* second, CZuDC* third = nullptr, CZuDC* fourth = nullptr);
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    BOOL Conform(CZuDV* val) override;
    void Describe(CZuFormattedList& out) const override;
    const CArrayEx<CZuDC*>& GetOperands() const { return m_operands; }

protected:
    CArrayEx<CZuDC*> m_operands;
};

// Disjunction; as the conjunction.
class CZuDCOr : public CZuDC
{
public:
    CZuDCOr(CZuDC* first, CZuDC* second, CZuDC* third = nullptr, CZuDC* fourth = nullptr);
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    BOOL Conform(CZuDV* val) override;
    void Describe(CZuFormattedList& out) const override;
    const CArrayEx<CZuDC*>& GetOperands() const { return m_operands; }

protected:
    CArrayEx<CZuDC*> m_operands;
};

// A pattern that text values must match.
class CZuDCRegExp : public virtual CZuDC
{
public:
    CZuDCRegExp(const char* pattern, int32_t ignoreCase);
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    BOOL Conform(CZuDV* val) override;
    void Describe(CZuFormattedList& out) const override;
    const CString& GetPattern() const { return m_strPattern; }
    const CString& GetExample() const { return m_strExample; }
    void SetExample(const CString& text) { m_strExample = text; }
    int32_t IgnoresCase() const { return m_nIgnoreCase; }

protected:
    CString m_strPattern;
    CString m_strExample;
    int32_t m_nIgnoreCase;
};

// The values that a type permits. The list is owned; the values are referenced, except those
// that the constraint made itself (from numbers), which it deletes with the list.
class CZuDCSingleVal : public virtual CZuDC
{
public:
    CZuDCSingleVal() = default;
    explicit CZuDCSingleVal(CZuDV* val);
    CZuDCSingleVal(const CZuDCSingleVal& src);
    CZuDCSingleVal& operator=(const CZuDCSingleVal&) = delete;
    ~CZuDCSingleVal() override;

    BOOL Check(const CZuDV* val, DWORD flags) const override;
    BOOL Conform(CZuDV* val) override;
    void EnumVals(std::vector<CZuDV*>& vals, CZuDV* val = nullptr) const override;
    void Describe(CZuFormattedList& out) const override;
    CZuDCSingleVal* AsSingleVal() override { return this; }

    int32_t GetValCount() const { return static_cast<int32_t>(m_vals.size()); }
    CZuDV* GetValAt(int32_t i) const { return m_vals[static_cast<size_t>(i)]; }
    // Appends a permitted value held by reference.
    void AddVal(CZuDV* val) { m_vals.push_back(val); }
    // Appends a permitted value that this constraint owns from now on.
    void AddOwnedVal(std::unique_ptr<CZuDV> val);
    BOOL HasSingleVals() const { return !m_vals.empty(); }
    // Appends a new value of the same descriptor holding a deep copy of the given one (owned).
    void AddValCopy(const CZuDV* val);
    // Appends every value of the list in order (held as AddVal holds them).
    void AddVals(const std::vector<CZuDV*>& vals);

protected:
    std::vector<CZuDV*> m_vals;
    std::vector<std::shared_ptr<CZuDV>> m_owned; // values made by the constraint itself
};

// The single-value part of a full constraint set of one value kind.
template <class DV> class CZuDCSingleValTyped : public CZuDCSingleVal
{
public:
    CZuDCSingleValTyped() = default;
};

class CZuDVCharStr;
template <class DV, class P1, class P2> class CZuDCHeterogenous2;
class CZuDCSize;
class CZuDCAlphabet;

// The character-string instance: as an alphabet it also permits the characters of nested
// sets and of code ranges.
template <> class CZuDCSingleValTyped<CZuDVCharStr> : public CZuDCSingleVal
{
public:
    struct CCodeRange
    {
        DWORD kind = 3;
        DWORD first = 0;
        DWORD last = 0;
    };
    CZuDCSingleValTyped() = default;
    CZuDCSingleValTyped(const CZuDCSingleValTyped& src) = default;
    // Appends a character-code range.
    void AddRange(const CCodeRange& range) { m_codeRanges.push_back(range); }
    // Appends the other alternative's code ranges, copies of its strings and its nested sets.
    void Append(const CZuDCSingleValTyped& other);
    // Replaces the code ranges by the runs of lo..hi that they do not cover.
    void InvertRanges(DWORD lo, DWORD hi);

    // Nested character-string sets, referenced.
    std::vector<CZuDCHeterogenous2<CZuDVCharStr, CZuDCSize, CZuDCAlphabet>*> m_nestedSets;
    std::vector<CCodeRange> m_codeRanges;
};

// Integer value ranges.
class CZuDCIntRange : public CZuRangeSetInt, public virtual CZuDC
{
public:
    CZuDCIntRange() = default;
    explicit CZuDCIntRange(const CZuRangeInt& range) { AddRange(range); }
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    BOOL Conform(CZuDV* val) override;
    void Describe(CZuFormattedList& out) const override;
};

// The extension record of extensible objects: the extension place's identification, the member
// count at the first marker, the count at the second marker (-1 until set) and the exception
// value (referenced).
struct CZuExtRecord
{
    CZuIdentified ident;
    int32_t firstMarker = 0;
    int32_t secondMarker = -1;
    CZuDV* exceptionVal = nullptr;
};

// Mixin of objects that can be marked extensible.
class CZuExtensible
{
public:
    CZuExtensible() = default;
    CZuExtensible(const CZuExtensible& src);
    CZuExtensible& operator=(const CZuExtensible& src);
    virtual ~CZuExtensible() = default;
    CZuExtRecord* GetExtRecord() const { return m_pExt.get(); }
    BOOL IsExtensible() const { return m_pExt != nullptr; }
    void SetExtRecord(std::unique_ptr<CZuExtRecord> rec) { m_pExt = std::move(rec); }

protected:
    std::unique_ptr<CZuExtRecord> m_pExt;
};

// Table constraint base: the information object class and field that the set is bound to.
class CZuDCTable : public virtual CZuDC
{
public:
    CZuDCTable() = default;
    CZuDCTable(const CZuDCTable&) = default;
    CZuDCTable* AsTable() override { return this; }
    CZuDCMultiple* GetOwner() const { return m_pOwner; }
    void SetOwner(CZuDCMultiple* owner) { m_pOwner = owner; }
    CZuIOClass* GetIOClass() const { return m_pIOClass; }
    int32_t GetFieldIdx() const { return m_nFieldIdx; }
    void SetTableBinding(CZuIOClass* cls, int32_t field)
    {
        m_pIOClass = cls;
        m_nFieldIdx = field;
    }

protected:
    CZuDCMultiple* m_pOwner = nullptr;
    CZuIOClass* m_pIOClass = nullptr;
    int32_t m_nFieldIdx = -1;
};

// The value must be a value of the indexed field of a row of one of the object sets.
class CZuDCSimpleTable : public virtual CZuDCTable
{
public:
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    BOOL Conform(CZuDV* val) override;
    void Describe(CZuFormattedList& out) const override;
    CZuDCSimpleTable* AsSimpleTable() override { return this; }
    // Appends an object set; a table part of a descriptor's set names the column's values.
    void AddSet(CZuIOSet* set);
    CZuTableDCList<CZuIOSet*> m_objSets;
};

// Contained type of a table constraint.
class CZuDCType : public virtual CZuDCTable
{
public:
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    BOOL Conform(CZuDV* val) override;
    void Describe(CZuFormattedList& out) const override;
    CZuDTD* m_pType = nullptr;
};

// Relations to other components that select the row of a table.
class CZuDCComponentRelation : public virtual CZuDCTable
{
public:
    // One related component: "@" and one "." per level.
    struct CCompRel
    {
        CCompRel() = default;
        CCompRel(int32_t level, const CString& path) : nLevel(level), strPath(path) {}
        CCompRel(const CCompRel& src) : nLevel(src.nLevel), strPath(src.strPath) {}
        CCompRel& operator=(const CCompRel& src)
        {
            nLevel = src.nLevel;
            strPath = src.strPath;
            return *this;
        }
        int32_t nLevel = 0;
        // The referenced component; its parsed form belongs to the value-path layer.
        CString strPath;
        int32_t nLevelsUp = -1;
        std::shared_ptr<void> onceGuard; // fixed on first use by the checking layer
        int32_t nColumn = -1;
    };
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    BOOL Conform(CZuDV* val) override;
    void Describe(CZuFormattedList& out) const override;
    CZuDCComponentRelation* AsComponentRelation() override { return this; }
    // Appends an object set of the table part with the relations that select its rows (the
    // first list given also becomes the relations of sets added without their own), or with
    // one relation at level 0 to the component at a path text.
    void AddSet(CZuIOSet* set, const std::vector<CCompRel>& rels);
    void AddSet(CZuIOSet* set, const char* path);
    // The relations of object set i.
    const std::vector<CCompRel>& GetSetRels(size_t i) const
    {
        return i < m_setRels.size() && !m_setRels[i].empty() ? m_setRels[i] : m_rels.Items();
    }
    CZuTableDCList<CCompRel> m_rels;
    // The relation's own object sets, apart from the simple-table part of the same set (which
    // would otherwise accept any value of the column on its own).
    CZuTableDCList<CZuIOSet*> m_relSets;
    // Per object set, its own relations (empty: those of m_rels).
    std::vector<std::vector<CCompRel>> m_setRels;
};

// A constraint applied to every element of an array.
class CZuDCInnerSingle : public virtual CZuDC
{
public:
    BOOL Check(const CZuDV* val, DWORD flags) const override;
    BOOL Conform(CZuDV* val) override;
    void Describe(CZuFormattedList& out) const override;
    virtual BOOL CheckElements(const CZuDV* val, DWORD flags) const;
    CZuDC* m_pConstraint = nullptr;
};

class CZuValPathStub;

// Inner subtyping of members (WITH COMPONENTS): any one of its component lists must hold.
class CZuDCInnerMultiple : public virtual CZuDC
{
public:
    // Presence of one entry.
    enum EPresence
    {
        present = 0,
        absent = 1,
        optional = 2,
        unconstrained = 3
    };
    struct CEntry
    {
        CString strName;
        int32_t nPresence = present;
        std::shared_ptr<CZuDC> pConstraint; // owned by the entry (shared between copies)
        // The member's index per descriptor, bound on first check.
        CZuMbrIdxCache idx;
    };
    // One component list.
    class CComponents
    {
    public:
        explicit CComponents(int32_t mode = 0) : m_nMode(mode) {}
        // Requires the member at the dotted path to be present.
        explicit CComponents(const char* path);
        // ... and the innermost member to satisfy the constraint (owned from now on).
        CComponents(const char* path, CZuDC* constraint);
        // ... and to equal the number.
        CComponents(const char* path, int64_t number);
        int32_t GetMode() const { return m_nMode; }
        int32_t FindEntry(const char* name) const;
        // Appends an entry (presence 0 present, 1 absent, 2 optional, 3 not stated).
        void AddEntry(const char* name, int32_t presence, std::shared_ptr<CZuDC> constraint);
        // The member at the end of a path of member names, present and constrained.
        void AddPath(const std::vector<CString>& path, std::shared_ptr<CZuDC> constraint = nullptr);
        void AddPath(const std::vector<CString>& path, int64_t number);
        void AddConstraintOnly(const char* name, std::shared_ptr<CZuDC> constraint)
        {
            AddEntry(name, unconstrained, std::move(constraint));
        }
        // Appends an entry: member name, presence code and constraint (referenced, may be null).
        void AddEntry(const char* name, int32_t presence, CZuDC* constraint);
        // An entry that constrains the member's value but not its presence.
        void AddConstraintOnly(const char* name, CZuDC* constraint) { AddEntry(name, unconstrained, constraint); }
        std::vector<CEntry>& Entries() { return m_entries; }
        const std::vector<CEntry>& Entries() const { return m_entries; }

    private:
        void BuildFromPath(const char* path, std::shared_ptr<CZuDC> innermost);
        int32_t m_nMode;
        std::vector<CEntry> m_entries;
    };
    struct CList
    {
        int32_t nMode = 0;
        CComponents components;
    };

    // The checking layer's prepared form of the lists (each entry's constraint classified, the
    // member indices bound per descriptor), made on first check. A copy prepares its own; the
    // lists' owner drops it when they change.
    struct CPrepared;
    class CPreparedHolder
    {
    public:
        CPreparedHolder();
        CPreparedHolder(const CPreparedHolder&) noexcept;
        CPreparedHolder& operator=(const CPreparedHolder&) noexcept
        {
            Reset();
            return *this;
        }
        ~CPreparedHolder();
        // The prepared form of the owner's lists, made on first use.
        const CPrepared& Get(const CZuDCInnerMultiple& owner) const
        {
            if (const CPrepared* p = m_pReady.load(std::memory_order_acquire)) return *p;
            return Make(owner);
        }
        // Drops the prepared form (not while a check runs).
        void Reset() noexcept;

    private:
        const CPrepared& Make(const CZuDCInnerMultiple& owner) const;
        mutable std::unique_ptr<CPrepared> m_pOwned;
        mutable std::atomic<const CPrepared*> m_pReady{nullptr};
    };

    CZuDCInnerMultiple() = default;
    explicit CZuDCInnerMultiple(const CComponents& comps);
    explicit CZuDCInnerMultiple(const char* path);
    CZuDCInnerMultiple(const char* path, int64_t number);

    BOOL Check(const CZuDV* val, DWORD flags) const override;
    BOOL Conform(CZuDV* val) override;
    void Describe(CZuFormattedList& out) const override;
    virtual BOOL CheckComponents(const CZuDV* val, DWORD flags) const;
    // Appends a copy of a component list with the given mode.
    void AddComponent(int32_t mode, const CComponents& comps);
    int32_t GetComponentCount() const { return static_cast<int32_t>(m_lists.size()); }

    void AddComponents(const CComponents& comps)
    {
        m_prepared.Reset();
        m_lists.push_back(CList{comps.GetMode(), comps});
    }
    int32_t GetListCount() const { return static_cast<int32_t>(m_lists.size()); }
    const CComponents& GetListAt(int32_t i) const { return m_lists[static_cast<size_t>(i)].components; }
    BOOL HasComponents() const { return !m_lists.empty(); }
    const CPrepared& GetPrepared() const { return m_prepared.Get(*this); }

protected:
    std::vector<CList> m_lists;
    CPreparedHolder m_prepared;
};

// Permitted alphabets of character strings; not itself a constraint.
class CZuDCAlphabet
{
public:
    CZuDCAlphabet() = default;
    CZuDCAlphabet(const CZuDCAlphabet& src) : m_alphabets(src.m_alphabets) {}
    std::vector<CZuDCSingleValTyped<CZuDVCharStr>> m_alphabets;
    BOOL HasAlphabets() const { return !m_alphabets.empty(); }
    // Appends a copy of the alternative; answers its index.
    int32_t Add(const CZuDCSingleValTyped<CZuDVCharStr>& alt);
    void CollectChars(std::vector<DWORD>& chars) const;
    // The first permitted character (0 when none).
    DWORD GetFirstChar() const;
    // Sorted permitted characters and the map from code to position, built once.
    struct CCharTable
    {
        std::vector<DWORD> chars;
        std::unordered_map<DWORD, int32_t> index;
    };
    const CCharTable& GetCharTable() const;

private:
    mutable std::shared_ptr<CCharTable> m_pCharTable;
    mutable std::shared_ptr<std::once_flag> m_pCharTableOnce = std::make_shared<std::once_flag>();
};
