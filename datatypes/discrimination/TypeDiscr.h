// Type discriminators: they tell from encoded data which alternative of a union of PDU types the
// data starts with, without trying every alternative. The sub-value discriminator decodes a
// discriminating sub-value (a message-type code, a tag, a combination of fields) and looks it up
// in a map that it filled while the alternatives were registered: each alternative type gives
// its key from its own definition (the default value or the single permitted value of the
// discriminating member).
#pragma once

#include "datatypes/model/DVKinds.h"
#include "datatypes/paths/ValPath.h"

#include <unordered_map>

class CZuTypeDiscr : public CAutoDeletable
{
public:
    ~CZuTypeDiscr() override = default;
    // Index of the alternative that the encoded data starts with, -1 when none; error (when
    // given) receives what was found instead.
    virtual int32_t Get(const CZuBitString& bits, CString* error) = 0;
    // Registers an alternative under the key that its type gives; ordinal (when given) receives
    // the key's number.
    virtual void AddAlternative(CZuDTD* alt, int32_t idx, int64_t* ordinal) = 0;
    virtual void DoNothing() {}
    // Number of distinct ordinals (values) the discriminator can produce; base: none.
    virtual int64_t GetOrdinalCount() { return 0; }
    virtual std::unique_ptr<CZuTypeDiscr> Clone() const = 0;

    // The number of values the discriminator distinguishes.
    int64_t GetValCount() { return GetOrdinalCount(); }
};

class CZuTypeDiscrBySubval : public CZuTypeDiscr
{
public:
    CZuTypeDiscrBySubval(const CZuValPath& path, int32_t bitOffset, const CArrayEx<CZuValPath>& furtherPaths,
                         const CArrayEx<int64_t>& multipliers, CZuDTD* ownerDTD, int32_t namedValsOption,
                         const CArrayEx<int64_t>& bases);
    CZuTypeDiscrBySubval(const CZuTypeDiscrBySubval& src);
    CZuTypeDiscrBySubval& operator=(const CZuTypeDiscrBySubval&) = delete;

    int32_t Get(const CZuBitString& bits, CString* error) override;
    void AddAlternative(CZuDTD* alt, int32_t idx, int64_t* ordinal) override;
    int64_t GetOrdinalCount() override;
    std::unique_ptr<CZuTypeDiscr> Clone() const override;

    int32_t GetBitOffset() const { return m_nBitOffset; }
    CZuDTD* GetOwnerDTD() const { return m_pOwnerDTD; }
    const CZuValPath& GetPath() const { return m_path; }
    // The alternative registered under a key value, -1 when none.
    int32_t LookUp(const CZuDV* key) const;
    int32_t GetKeyCount() const { return static_cast<int32_t>(m_keyMap.size()); }

protected:
    struct CKeyEntry
    {
        std::shared_ptr<CZuDV> pKey; // owned; shared with copies of the map
        int32_t nAlt = -1;
    };
    // Walks a path through a type: the value found on the way (a default value, or a sub-value
    // of one found earlier) and the descriptor of the last member; false when a step names no
    // member.
    static BOOL WalkType(CZuDTD* type, const CZuValPath& path, const CZuDV*& found, CZuDTD*& lastDTD);
    // The value of the one constraint set of a type that permits exactly one value, or null.
    static const CZuDV* SinglePermittedVal(const CZuDTD* type);
    // Enters a key (cloned into the map) under an alternative; an equal key is replaced.
    void EnterKey(const CZuDV* key, int32_t alt);
    void EnterOwnedKey(std::shared_ptr<CZuDV> key, int32_t alt);
    // The key from a decoded value: the value at the path (borrowed from the value), or the array
    // of the further values (owned by the key).
    struct CFoundKey
    {
        const CZuDV* pKey = nullptr;
        std::unique_ptr<CZuDV> owned;
    };
    CFoundKey KeyFromVal(CZuDV* val, CString* error) const;

    CZuValPath m_path;
    int32_t m_nBitOffset;
    std::unordered_multimap<uint64_t, CKeyEntry> m_keyMap;
    CArrayEx<CZuValPath> m_furtherPaths;
    CArrayEx<int64_t> m_multipliers;
    CArrayEx<int64_t> m_bases;
    CZuDTD* m_pOwnerDTD;
    int32_t m_nNamedValsOption;
    int64_t m_nOrdinalCount = -1;
};

// The ordinal variant: the ordinal of an alternative is its index, and the ordinal count the
// number of alternatives registered so far (highest index + 1).
class CZuTypeDiscrBySubvalOrdinal : public CZuTypeDiscrBySubval
{
public:
    CZuTypeDiscrBySubvalOrdinal(const CZuValPath& path, int32_t bitOffset, const CArrayEx<CZuValPath>& furtherPaths,
                                CZuDTD* ownerDTD);
    CZuTypeDiscrBySubvalOrdinal(const CZuTypeDiscrBySubvalOrdinal& src) = default;

    void AddAlternative(CZuDTD* alt, int32_t idx, int64_t* ordinal) override;
    int64_t GetOrdinalCount() override { return m_nOrdinalCount < 0 ? 0 : m_nOrdinalCount; }
    std::unique_ptr<CZuTypeDiscr> Clone() const override;
};

// The hash and equality under which discriminator keys are compared (arrays element by element).
uint64_t ZuKeyHash(const CZuDV* key);
BOOL ZuKeyEqual(const CZuDV* a, const CZuDV* b);
