// Choosing a text message kind by the first characters of the received data: the prefix test,
// the structure kind that carries one and the type discriminator over the registered kinds.
#pragma once

#include "datatypes/discrimination/TypeDiscr.h"
#include "text/CompositeKinds.h"

// Prefix pieces compared in order; with a separator, each further piece is compared right after
// the next separator character.
class CZuTextPrefixDiscr
{
public:
    explicit CZuTextPrefixDiscr(BOOL caseInsensitive = FALSE, int32_t separator = 0)
        : m_nSeparator(separator), m_nCaseInsensitive(caseInsensitive)
    {
    }
    CZuTextPrefixDiscr(const CZuTextPrefixDiscr& src) = default;
    CZuTextPrefixDiscr& operator=(const CZuTextPrefixDiscr& src) = default;
    virtual ~CZuTextPrefixDiscr() = default;

    // Whether the octets of the data begin with the prefix.
    virtual BOOL Match(const CZuBitString& data) const;
    // The same on n octets (the discriminator reads the data once for all its tests).
    BOOL MatchOctets(const BYTE* octets, UINT n) const;
    // The head of a test of two or more pieces with a separator: its first piece and the
    // separator after it. Whether this test has one, whether another has the same, and where the
    // data continues after it (-1 when the data does not begin with it).
    bool HasHead() const;
    bool SameHead(const CZuTextPrefixDiscr& other) const;
    int64_t HeadEnd(const BYTE* octets, UINT n) const;
    // The pieces from the given one on, the first of them at the octet position at.
    BOOL MatchFrom(const BYTE* octets, UINT n, size_t first, UINT at) const;
    // Appends a piece (without a separator, only the first counts).
    void AddPrefix(const char* text);

    int32_t GetSeparator() const { return m_nSeparator; }
    BOOL IsCaseInsensitive() const { return m_nCaseInsensitive; }
    const std::vector<CString>& GetPieces() const { return m_pieces; }

protected:
    int32_t m_nSeparator;
    std::vector<CString> m_pieces;
    int32_t m_nCaseInsensitive;
};

// A type that carries a prefix test.
class CZuTextPrefixWrapped
{
public:
    virtual ~CZuTextPrefixWrapped() = default;
    // The type's own prefix test (never null; it may hold no piece).
    virtual const CZuTextPrefixDiscr* GetTextPrefixDiscr() const = 0;
    // The same under the name the HTTP definitions use.
    const CZuTextPrefixDiscr* GetPrefixDiscr() const { return GetTextPrefixDiscr(); }
};

// A text structure with a prefix test; otherwise the structure kind.
template <class Discr = CZuTextPrefixDiscr>
class CZuTextPrefixDiscriminatedStruct : public CZuTextPrefixWrapped, public CZuTextTypeStruct
{
public:
    CZuTextPrefixDiscriminatedStruct() = default;
    CZuTextPrefixDiscriminatedStruct(const CZuTextPrefixDiscriminatedStruct& src)
        : CZuDCMultiple(src), CZuDTD(src), CZuDTDField(src), CZuDTDComplexField(src), CZuTextPrefixWrapped(src),
          CZuTextTypeStruct(src), m_prefix(src.m_prefix)
    {
    }
    const CZuTextPrefixDiscr* GetTextPrefixDiscr() const override { return &m_prefix; }
    void SetTextPrefixDiscr(const Discr& test) { m_prefix = test; }
    ZU_TEXT_KIND_COMMON(CZuTextPrefixDiscriminatedStruct, CZuDTDStruct)

protected:
    Discr m_prefix;
};

// Chooses among registered types by their prefix tests; the lowest index that matches wins.
// Letter case is folded in ASCII only, whatever the process's locale.
class CZuTypeDiscrByTextPrefix : public CZuTypeDiscr
{
public:
    CZuTypeDiscrByTextPrefix() = default;
    CZuTypeDiscrByTextPrefix(const CZuTypeDiscrByTextPrefix& src) = default;
    // The first registered type whose test matches the data, -1 when none ("text prefix" is
    // added to the error text).
    int32_t Get(const CZuBitString& bits, CString* error) override;
    // Binds a registered type (the discriminator's Bind): a type with a prefix test takes the
    // entry at its index, the entries before it that nobody took stay empty; ordinal receives the
    // last index.
    void AddAlternative(CZuDTD* alt, int32_t idx, int64_t* ordinal) override;
    std::unique_ptr<CZuTypeDiscr> Clone() const override { return std::make_unique<CZuTypeDiscrByTextPrefix>(*this); }
    int32_t GetPrefixCount() const { return static_cast<int32_t>(m_prefixes.size()); }
    const CZuTextPrefixDiscr* GetPrefix(int32_t i) const { return m_prefixes[static_cast<size_t>(i)]; }

protected:
    // The tests inside the registered types, which outlive the discriminator; not owned.
    std::vector<const CZuTextPrefixDiscr*> m_prefixes;
    // Per test, the first octet of its first piece as it was bound (with kFirstFolded when the
    // test ignores letter case), -1 when it has no piece.
    static constexpr int32_t kFirstFolded = 0x100;
    std::vector<int32_t> m_firstOctets;
    // Per test, the first test with the same head (its first piece and separator), -1 for none.
    std::vector<int32_t> m_heads;
};
