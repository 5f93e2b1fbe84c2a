// CZuDVRef: a reference to a value that carries a read-only flag to everything reached through
// it (members, elements, path results), with member and element access and the search of the
// values that a value path reaches.
#pragma once

#include "datatypes/model/DVKinds.h"
#include "datatypes/paths/ValPath.h"

#include <vector>

// Flags of the path search.
constexpr DWORD ZU_FIND_NO_COND_CREATE = 0x1;  // do not create absent conditional members
constexpr DWORD ZU_FIND_CACHE_PATTERNS = 0x2;  // compile the path's patterns once, keep them in the path
constexpr DWORD ZU_FIND_FIRST = 0x4;           // stop at the first result
constexpr DWORD ZU_FIND_CACHE_IDXS = 0x8;      // resolve member names once, keep the indexes in the path
constexpr DWORD ZU_FIND_THROUGH_ANY = 0x10;    // an index or name an Any cannot resolve is tried on its content
constexpr DWORD ZU_FIND_APPEND_ALL = 0x20;     // a writable match-all step on an array appends an element
constexpr DWORD ZU_FIND_NO_EXTRA_NAMES = 0x40; // unknown member names yield nothing

class CZuDVRef
{
public:
    CZuDVRef() = default;
    CZuDVRef(CZuDV* val, int32_t readOnly = 0) : m_pVal(val), m_nReadOnly(readOnly ? 1 : 0) {}
    CZuDVRef(const CZuDV* val, int32_t readOnly) : m_pVal(const_cast<CZuDV*>(val)), m_nReadOnly(readOnly ? 1 : 0) {}

    CZuDV* GetVal() const { return m_pVal; }
    CZuDV* operator->() const { return m_pVal; }
    explicit operator bool() const { return m_pVal != nullptr; }
    int32_t IsReadOnly() const { return m_nReadOnly; }

    // Array element (read-only: within the size; writable: grows the array).
    CZuDVRef GetSubValByIdx(int32_t idx) const;
    // Member, alternative or (for Any values) the contained value or an alternative; null
    // reference when a read-only access finds the member absent.
    CZuDVRef GetSubValByName(const char* name) const;
    // The raw 64-bit value of an integer, real or boolean value.
    int64_t GetVal64() const;
    void SetVal(int64_t number) const;
    CZuDVRef& operator=(const CZuDV* other);
    BOOL FromStr(const char* text) const;
    void SetBits(const CZuBitString& bits) const;
    CZuBitString* AsBitString() const;
    // The escaped text of a character-string value.
    CString GetStr() const;
    // Wire encoding of the referenced value appended to the bits, and wire decoding of it in
    // place from the position (which advances past what was read).
    void EncodeSpecific(CZuBitString& bits, DWORD opts) const;
    void DecodeSpecific(const CZuBitString& bits, int32_t& pos, DWORD opts) const;

    // Every value the path reaches, appended to out; values in the exclusion list are left out
    // of the results of pattern steps over arrays.
    void FindAllByPath(std::vector<CZuDV*>& out, const CZuValPath& path, DWORD flags = 0,
                       const std::vector<CZuDV*>* excluded = nullptr) const;
    CZuDV* FindByPath(const CZuValPath& path, DWORD flags = 0, const std::vector<CZuDV*>* excluded = nullptr) const;
    // A writable reference to the first value the path reaches; DISP_E_MEMBERNOTFOUND when none.
    CZuDVRef GetRefByPath(const CZuValPath& path) const;
    CZuDV* FindByPathReadOnly(const CZuValPath& path, DWORD flags = 0) const;
    // Whether one of the paths, searched from the root of the referenced value's tree, reaches
    // the referenced value itself (paths/PathReach).
    BOOL IsReachedByPaths(const std::vector<CZuValPath>& paths) const;
    // The raw value of the first value the path reaches, or the default.
    int64_t GetValByPath(const CZuValPath& path, int64_t defaultVal) const;
    // The value a union holds (its alternative or extension), writable.
    CZuDVRef GetContent() const;

    // The path from the root of the tree to the value.
    void GetAbsPath(CZuValPath& out) const;
    CString ToStr(DWORD dispFlags) const;

    // Validates the value (structured: as a structured value whatever its kind's override) and
    // answers the value error raised, or null; the caller owns it.
    std::unique_ptr<CZuExceptionDV> Validate(DWORD flags, BOOL structured = FALSE) const;

private:
    CZuDV* m_pVal = nullptr;
    int32_t m_nReadOnly = 0;
};

// The name an any value gives a sub-value place: -1 the kind name of the contained value's
// descriptor (when there is one), 0 or more the kind name of the possible type at that index,
// otherwise the names of the pseudo places.
CString ZuAnyPseudoSubValName(const CZuDVAny* any, int32_t idx);
// Creates member idx of a structured value (conditional members are never created: their
// absence raises 61232) or switches a union to alternative idx (idx = member count: the
// extension value of an extensible type).
CZuDV* ZuCreateSubVal(CZuDVMembered* val, int32_t idx);
// Switches an any value to the descriptor (keeps a contained value of that descriptor).
CZuDV* ZuAnySelectAlt(CZuDVAny* any, CZuDTD* dtd);
// The extension value of a structure or union: existing one, or (create) made on first use.
CZuDV* ZuGetExtVal(CZuDVMembered* val, BOOL create);
// A pseudo sub-value (-2 raw data, -3 trailing stray data, -4 stray data past the PDU end),
// made with create when absent.
CZuDV* ZuGetPseudoSubVal(CZuDV* val, int32_t code, BOOL create);
