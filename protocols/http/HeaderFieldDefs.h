// The header-field definitions that several HTTP/2 or HTTP/3 frame types share (the HPACK header
// entries, the QPACK instructions and field-line representations): an identification, a type
// descriptor and whether the field may occur more than once in a message. The list lives only
// while the family builder runs; the descriptors it names belong to the types they are added to.
#pragma once

#include "datatypes/datatypes.h"

#include <string>
#include <unordered_map>
#include <vector>

// A type descriptor (not owned) with its repeated mark: 1 = the field may occur more than once
// and is added wrapped in an array of at least one element, 0 = at most once.
struct CHeaderFieldTypeRef
{
    CZuDTD* pType = nullptr;
    int32_t nRepeated = 0;
};

class CHeaderFieldDef
{
public:
    CHeaderFieldDef(const CZuIdentified& ident, const CHeaderFieldTypeRef& ref) : m_ident(ident), m_ref(ref) {}
    const CZuIdentified& GetIdent() const { return m_ident; }
    const char* GetIdText() const { return m_ident.GetIdText(); }
    CHeaderFieldTypeRef GetTypeRef() const { return m_ref; }
    CZuDTD* GetType() const { return m_ref.pType; }
    int32_t IsRepeated() const { return m_ref.nRepeated; }

private:
    CZuIdentified m_ident;
    CHeaderFieldTypeRef m_ref;
};

class CHeaderFieldDefs
{
public:
    // An empty list with an empty name index; the builder assigns the document reference.
    CHeaderFieldDefs() = default;
    CHeaderFieldDefs(const CHeaderFieldDefs&) = delete;
    CHeaderFieldDefs& operator=(const CHeaderFieldDefs&) = delete;

    // The reference that the identifications made with this list carry.
    CZuDocReference m_docRef;

    // Appends a definition with a copy of the identification and enters its id into the index.
    void Add(const CZuIdentified& ident, const CHeaderFieldTypeRef& ref) { AppendIndexed(CHeaderFieldDef(ident, ref)); }
    // Appends a copy of the definition; answers its position (from 0). Append leaves the index
    // alone, AppendIndexed also records id -> position.
    int32_t Append(const CHeaderFieldDef& def);
    int32_t AppendIndexed(const CHeaderFieldDef& def);
    // The definition with that id (ids compare exactly, letter case included), or null.
    const CHeaderFieldDef* Find(const char* id) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_defs.size()); }
    const CHeaderFieldDef& GetAt(int32_t i) const { return m_defs[static_cast<size_t>(i)]; }

private:
    std::vector<CHeaderFieldDef> m_defs;
    std::unordered_map<std::string, int32_t> m_index;
};
