// Type discriminators: they tell from encoded data which alternative of a union of PDU types the
// data starts with, without trying every alternative. The sub-value discriminator decodes a
// discriminating sub-value (a message-type code, a tag, a combination of fields) and looks it up
// in a map that it filled while the alternatives were registered: each alternative type gives
// its key from its own definition (the default value or the single permitted value of the
// discriminating member).
#pragma once

#include "datatypes/model/DVKinds.h"
#include "datatypes/paths/ValPath.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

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
    // The alternative found by reading the key field's bits alone, where the owner type shows
    // that the full decode would find the same key (see CKeyPlan); -2 where the bits are not
    // enough to tell, or where the key found no alternative, for the full decode to answer.
    int32_t GetByKeyBits(const CZuBitString& bits);
    // Whether the key field is read by its bits alone (its bit offset and width when so).
    bool HasKeyBitsRead(int32_t* offset = nullptr, int32_t* width = nullptr);
    // The full decode of the owner type and the look-up of its key (what Get answers when the
    // key's bits alone cannot tell).
    int32_t GetByFullDecode(const CZuBitString& bits, CString* error);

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

private:
    // The key read from its bits: a key field at a fixed bit offset, behind fixed-width plain
    // fields of plain structures, whose value the full decode takes from exactly those bits. The
    // alternative of every bit pattern of the key is answered once by the full decode itself.
    struct CKeyPlan
    {
        int32_t nOffset = 0;
        int32_t nWidth = 0;
        int32_t nLevels = 0;                                   // the structures on the way (their decode depth)
        std::vector<std::pair<const CZuDTD*, int32_t>> shapes; // member counts the plan was made for
        std::vector<int32_t> alts;                             // by the key's raw bits; -1: no alternative
    };
    const CKeyPlan* KeyPlan();
    std::unique_ptr<CKeyPlan> MakeKeyPlan();
    void DropKeyPlan();
    // 0: not made yet, 1: made (m_pKeyPlan, null when the key cannot be read by its bits).
    std::atomic<int> m_nKeyPlanState{0};
    std::unique_ptr<CKeyPlan> m_pKeyPlan;
    std::mutex m_keyPlanLock;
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
