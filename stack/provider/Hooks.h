// Hooks: each lifts a field out of a decoded PDU into storage that its creator owns (a string, a
// bit string with its position, a byte buffer, an integer, a presence flag, a copy of the whole
// value, or a map entry keyed by the PDU's place in the message). The creator gathers hooks per
// PCO (CZuPCO::CHooks) and per provider (CZuProvider::CHooks) and hands the map to the decoding,
// which applies the hooks of a PCO to each of its PDUs. Hooks never change the PDU.
#pragma once

#include "stack/provider/Provider.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CZuPlainPath;

// The place of a PDU in its message: the pre-order index of its node in the PDU tree and a
// sub-index (-1 for the whole PDU). Packed into 64 bits with the index in the low half.
struct CZuSubPDUIdx
{
    int32_t nIdx = -1;
    int32_t nSubIdx = -1;

    uint64_t Pack() const
    {
        return static_cast<uint32_t>(nIdx) | static_cast<uint64_t>(static_cast<uint32_t>(nSubIdx)) << 32;
    }
    static CZuSubPDUIdx Unpack(uint64_t key)
    {
        return CZuSubPDUIdx{static_cast<int32_t>(static_cast<uint32_t>(key)), static_cast<int32_t>(key >> 32)};
    }
    bool operator==(const CZuSubPDUIdx& o) const { return nIdx == o.nIdx && nSubIdx == o.nSubIdx; }
    bool operator<(const CZuSubPDUIdx& o) const { return Pack() < o.Pack(); }
};

// Where a value lay in the encoding: flags, first and last bit.
struct CZuHookPos
{
    DWORD dwFlags = 0;
    int32_t nStart = -1;
    int32_t nEnd = -1;
};

class CZuPCO::CHook
{
public:
    // allMatches 0: only the first value the path reaches is caught; other: every value.
    CHook(const CZuValPath& path, int32_t allMatches);
    CHook(const CHook&) = delete;
    CHook& operator=(const CHook&) = delete;
    virtual ~CHook();

    // Stores what the hook takes of a reached value; raises a value error when the value does
    // not fit the hook.
    virtual void Catch(CZuDV* val, uint64_t key, int32_t offset) const = 0;
    // Undoes what Catch stored under the key (only the map-filling kinds store per key).
    virtual void Undo(uint64_t /*key*/) const {}

    // Catches the values that the path reaches from the PDU (the first only unless all matches
    // are wanted); a value whose Catch raises is skipped. Answers whether any was caught.
    bool Apply(const CZuDV* pdu, uint64_t key, int32_t offset) const;

    const CZuValPath& GetPath() const { return m_path; }
    int32_t GetAllMatches() const { return m_nAllMatches; }

protected:
    int32_t m_nAllMatches;
    CZuValPath m_path;

private:
    std::unique_ptr<CZuPlainPath> m_plain; // the path walked directly; null when it is not plain
};

// The characters of a character-string value (one byte each; wider codes become '?').
class CZuPCO::CHookCharStr : public CZuPCO::CHook
{
public:
    CHookCharStr(const CZuValPath& path, CString* target) : CHook(path, 0), m_pTarget(target) {}
    void Catch(CZuDV* val, uint64_t key, int32_t offset) const override;

private:
    CString* m_pTarget;
};

// The bits of a bit- or octet-string value and its encoding position moved by the offset.
class CZuPCO::CHookOctetStr : public CZuPCO::CHook
{
public:
    CHookOctetStr(const CZuValPath& path, CZuBitString* bits, CZuHookPos* pos)
        : CHook(path, 0), m_pBits(bits), m_pPos(pos)
    {
    }
    void Catch(CZuDV* val, uint64_t key, int32_t offset) const override;

private:
    CZuBitString* m_pBits;
    CZuHookPos* m_pPos;
};

// The display text of the value (format flags 0x60).
class CZuPCO::CHookOctetStrAsStr : public CZuPCO::CHook
{
public:
    CHookOctetStrAsStr(const CZuValPath& path, CString* target) : CHook(path, 0), m_pTarget(target) {}
    void Catch(CZuDV* val, uint64_t key, int32_t offset) const override;

private:
    CString* m_pTarget;
};

// The first octets of the value's bits, at most the buffer's size.
class CZuPCO::CHookOctets : public CZuPCO::CHook
{
public:
    CHookOctets(const CZuValPath& path, BYTE* buffer, int32_t size) : CHook(path, 0), m_pBuffer(buffer), m_nSize(size)
    {
    }
    void Catch(CZuDV* val, uint64_t key, int32_t offset) const override;

private:
    BYTE* m_pBuffer;
    int32_t m_nSize;
};

// Sets the integer to 1 when the path reaches a value.
class CZuPCO::CHookPresence : public CZuPCO::CHook
{
public:
    CHookPresence(const CZuValPath& path, int32_t* target) : CHook(path, 0), m_pTarget(target) {}
    void Catch(CZuDV* val, uint64_t key, int32_t offset) const override;

private:
    int32_t* m_pTarget;
};

// A deep copy of the value; the target owns it (a copy caught before is replaced).
class CZuPCO::CHookWholeDV : public CZuPCO::CHook
{
public:
    CHookWholeDV(const CZuValPath& path, std::unique_ptr<CZuDV>* target) : CHook(path, 0), m_pTarget(target) {}
    void Catch(CZuDV* val, uint64_t key, int32_t offset) const override;

private:
    std::unique_ptr<CZuDV>* m_pTarget;
};

// The value's raw 64-bit number converted to T.
template <class T> class CZuPCO::CHookInt : public CZuPCO::CHook
{
public:
    CHookInt(const CZuValPath& path, T* target) : CHook(path, 0), m_pTarget(target) {}
    void Catch(CZuDV* val, uint64_t, int32_t) const override
    {
        *m_pTarget = static_cast<T>(CZuDVRef(val, 1).GetVal64());
    }

protected:
    T* m_pTarget;
};

// A number per PDU: the inner integer hook's result stored in a map under the Catch key.
template <class T> class CZuPCO::CHookNewInt : public CZuPCO::CHook
{
public:
    using CMap = std::map<CZuSubPDUIdx, T>;
    CHookNewInt(const CZuValPath& path, CMap* target) : CHook(path, 0), m_pTarget(target) {}
    void Catch(CZuDV* val, uint64_t key, int32_t offset) const override
    {
        T local{};
        CHookInt<T> inner(CZuValPath(), &local);
        if (inner.Apply(val, CZuSubPDUIdx{}.Pack(), offset)) (*m_pTarget)[CZuSubPDUIdx::Unpack(key)] = local;
    }
    void Undo(uint64_t key) const override { m_pTarget->erase(CZuSubPDUIdx::Unpack(key)); }

private:
    CMap* m_pTarget;
};

// A text per PDU: the inner text hook's (CHookCharStr or CHookOctetStrAsStr) result stored in a
// map under the Catch key.
template <class TInner> class CZuPCO::CHookNew : public CZuPCO::CHook
{
public:
    using CMap = std::map<CZuSubPDUIdx, CString>;
    CHookNew(const CZuValPath& path, CMap* target) : CHook(path, 0), m_pTarget(target) {}
    void Catch(CZuDV* val, uint64_t key, int32_t offset) const override
    {
        CString local;
        TInner inner(CZuValPath(), &local);
        if (inner.Apply(val, CZuSubPDUIdx{}.Pack(), offset)) (*m_pTarget)[CZuSubPDUIdx::Unpack(key)] = local;
    }
    void Undo(uint64_t key) const override { m_pTarget->erase(CZuSubPDUIdx::Unpack(key)); }

private:
    CMap* m_pTarget;
};

// A row of texts per caught value: one text per sub-path, each caught as a character string.
class CHookAligner : public CZuPCO::CHook
{
public:
    using CRows = std::vector<std::vector<CString>>;
    CHookAligner(const CZuValPath& path, CRows* rows, const CArrayEx<CZuValPath>& subPaths)
        : CHook(path, 0), m_pRows(rows), m_subPaths(subPaths)
    {
    }
    void Catch(CZuDV* val, uint64_t key, int32_t offset) const override;

private:
    CRows* m_pRows;
    CArrayEx<CZuValPath> m_subPaths;
};

// The hooks of one PCO, in the order they are applied (pointers only; the creator owns them).
class CZuPCO::CHooks : public CArrayEx<const CZuPCO::CHook*>
{
public:
    CHooks() = default;
    // Appends the non-null hooks in argument order (at most 20).
    template <class... H> explicit CHooks(const CZuPCO::CHook* first, H... rest)
    {
        static_assert(sizeof...(rest) < 20, "at most 20 hooks");
        for (const CZuPCO::CHook* h : {first, static_cast<const CZuPCO::CHook*>(rest)...})
            if (h) Add(h);
    }
};

// The hooks per PCO that a decoding applies. Copies share the hook pointers.
class CZuProvider::CHooks : public std::unordered_map<const CZuPCO*, CZuPCO::CHooks>
{
public:
    using CPair = std::pair<const CZuPCO*, CZuPCO::CHooks>;
    CHooks() = default;
    // Each pair with a PCO sets that PCO's list (a later pair of the same PCO replaces it); at
    // most 17 pairs.
    CHooks(std::initializer_list<CPair> pairs);
    // The list of a PCO, or null.
    const CZuPCO::CHooks* Find(const CZuPCO* pco) const;
};

// The pre-order index of a node in its tree (the root is 0).
int32_t ZuGetPreorderIndex(const CZuPDUNode* node);

// The keys of a PDU and (with ancestors) of its parents up to the first node without a value,
// into out (emptied first). Without a node, the first key is {node count of the fallback's tree,
// -1} (the place of a node not yet in the tree) and the walk continues from the fallback node.
void ZuGetSubPDUIdxChain(CArrayEx<CZuSubPDUIdx>& out, CZuPDUNode* node, BOOL ancestors, CZuPDUNode* fallback);
