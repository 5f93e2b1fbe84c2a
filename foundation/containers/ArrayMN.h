// CZuArrayMN: a compact array of elements that carry a name, with an optional index from name to
// position. Without an index a look-up compares the name with every element in order (the first
// equal one wins); once GetIndexMap has made the index, look-ups go through it alone. The code
// that adds, removes or renames elements keeps the index in step itself.
//
// Names are compared in the form the instance chooses: as script identifiers (ZuVBizeId: equal
// when they mean the same identifier) or as plain names without regard to case (ZuDoNothingId).
#pragma once

#include "foundation/containers/ArrayCompact.h"
#include "foundation/containers/Map2012.h"
#include "foundation/script/Identified.h"
#include "foundation/script/ScriptIds.h"
#include "platform/String.h"

#include <concepts>
#include <type_traits>

// The normaliser of a name table: ZuVBizeId or ZuDoNothingId.
using ZuIdNormaliser = CString (*)(const char*);

// Whether a normaliser compares names as script identifiers (else as plain names, ignoring case).
template <ZuIdNormaliser NORM> struct CZuIdNormaliserTraits
{
    static constexpr bool kScriptIds = false;
};
template <> struct CZuIdNormaliserTraits<&ZuVBizeId>
{
    static constexpr bool kScriptIds = true;
};

// A name as a map key, compared and hashed the way the normaliser sees names. A key made from a
// text refers to it (for look-ups); copies own their text (for the map).
template <ZuIdNormaliser NORM> class CZuPolymorhicString
{
public:
    CZuPolymorhicString() = default;
    CZuPolymorhicString(const char* name) : m_psz(name ? name : "") {}
    CZuPolymorhicString(const CZuPolymorhicString& src) : m_owned(src.GetString()), m_bOwned(true) {}
    CZuPolymorhicString& operator=(const CZuPolymorhicString& src)
    {
        if (this != &src) {
            m_owned = CString(src.GetString());
            m_bOwned = true;
        }
        return *this;
    }

    const char* GetString() const { return m_bOwned ? m_owned.GetString() : m_psz; }

    UINT GetHash() const
    {
        if constexpr (CZuIdNormaliserTraits<NORM>::kScriptIds)
            return ZuVBizeIdHash(GetString());
        else
            return ZuHashStrNoCase(GetString());
    }
    friend bool operator==(const CZuPolymorhicString& a, const CZuPolymorhicString& b)
    {
        if constexpr (CZuIdNormaliserTraits<NORM>::kScriptIds)
            return ZuVBizeIdEqual(a.GetString(), b.GetString());
        else
            return ZuStrICmp(a.GetString(), b.GetString()) == 0;
    }

private:
    const char* m_psz = "";
    CString m_owned;
    bool m_bOwned = false;
};

namespace zu_detail {
template <typename U>
concept HasIdentMember = requires(const U& u)
{
    {
        u.ident.GetIdText()
        } -> std::convertible_to<const char*>;
};
template <typename U>
concept HasIdText = requires(const U& u)
{
    {
        u.GetIdText()
        } -> std::convertible_to<const char*>;
};
} // namespace zu_detail

// Reads an element's name directly from the element (or the object it points to): its
// identification record (a CZuIdentified base or an "ident" member) or its GetIdText().
struct CZuIdAccessDirect
{
    template <typename T> static const char* GetId(const T& element)
    {
        if constexpr (std::is_pointer_v<T>) {
            return element ? GetId(*element) : "";
        } else if constexpr (zu_detail::HasIdentMember<T>) {
            return element.ident.GetIdText();
        } else {
            static_assert(zu_detail::HasIdText<T>, "the element type needs a name (GetIdText or an ident member)");
            return element.GetIdText();
        }
    }
};

template <typename T, ZuIdNormaliser NORM, typename ACCESS = CZuIdAccessDirect>
class CZuArrayMNBase : public CArrayCompact<T>
{
public:
    using CIndexKey = CZuPolymorhicString<NORM>;
    using CIndexMap = CMapEx<CIndexKey, const CIndexKey&, int32_t, int32_t>;

    CZuArrayMNBase() = default;
    // A copy has the elements and no index.
    CZuArrayMNBase(const CZuArrayMNBase& src) : CArrayCompact<T>(src) {}
    ~CZuArrayMNBase() { delete m_pIndex; }

    // Copies the elements; an index that this array has is rebuilt for them.
    CZuArrayMNBase& operator=(const CZuArrayMNBase& src)
    {
        if (this == &src) return *this;
        CArrayCompact<T>::operator=(src);
        if (m_pIndex) {
            m_pIndex->RemoveAll();
            for (int32_t i = 0; i < this->GetSize(); ++i)
                (*m_pIndex)[CIndexKey(ACCESS::GetId((*this)[i]))] = i;
        }
        return *this;
    }

    // The name index, made empty (17 buckets, node blocks of 10) when there is none yet.
    CIndexMap& GetIndexMap()
    {
        if (!m_pIndex) m_pIndex = new CIndexMap();
        return *m_pIndex;
    }
    bool HasIndexMap() const { return m_pIndex != nullptr; }

    // The position of the element with that name, or -1.
    int32_t GetIdxById(const char* name) const
    {
        const CIndexKey key(name);
        if (m_pIndex) {
            int32_t position = -1;
            return m_pIndex->Lookup(key, position) ? position : -1;
        }
        for (int32_t i = 0; i < this->GetSize(); ++i)
            if (CIndexKey(ACCESS::GetId((*this)[i])) == key) return i;
        return -1;
    }

    // GetIdxById, then (when nothing was found and tryScriptForm is set) once more with the
    // script form of the name.
    int32_t GetIdxByIdOrVBized(const char* name, bool tryScriptForm) const
    {
        const int32_t position = GetIdxById(name);
        if (position >= 0 || !tryScriptForm) return position;
        return GetIdxById(ZuVBizeId(name));
    }

private:
    CIndexMap* m_pIndex = nullptr;
};

template <typename T, ZuIdNormaliser NORM, int N = 1> class CZuArrayMN : public CZuArrayMNBase<T, NORM>
{
public:
    CZuArrayMN() = default;
    CZuArrayMN(const CZuArrayMN& src) = default;
    CZuArrayMN& operator=(const CZuArrayMN& src) = default;

    int32_t FindIndex(const char* name) const { return this->GetIdxById(name); }
};
