// Encoding contexts: structured values whose members are encoding-context groups (one per
// protocol family that keeps per-connection state, such as TLS keys or header-compression
// tables). A run has a send-side and a receive-side context; the capture decoding keeps receive
// contexts per PCO and key in a split. The choosers find the group value of a PCO in them.
#pragma once

#include "stack/model/EncocoGroup.h"

#include <map>
#include <memory>
#include <unordered_map>

// An encoding context value: of the current registry's send-side (side 1) or receive-side
// (side 0) context structure.
class CZuEncoco : public CZuDVStruct
{
public:
    explicit CZuEncoco(int32_t side);
    // A value of the same structure and a deep copy of the source, with its encoding caches and
    // positions, made without change notifications.
    CZuEncoco(const CZuEncoco& src);
    CZuEncoco& operator=(const CZuEncoco&) = delete;
    int32_t GetSide() const { return m_nSide; }

private:
    int32_t m_nSide;
};

// Receive contexts per PCO and per integer key (derived from the PDU's place among the PDUs of
// the same PCO in its message). The split owns its values.
class CZuPCO::CEncocoSplit
{
public:
    using CPerKey = std::map<int32_t, std::unique_ptr<CZuDV>>;

    CEncocoSplit() = default;
    CEncocoSplit(const CEncocoSplit&) = delete;
    CEncocoSplit& operator=(const CEncocoSplit&) = delete;
    ~CEncocoSplit() { RemoveAll(); }

    // The value stored for the PCO and key, or null.
    CZuDV* Find(const CZuPCO* pco, int32_t key) const;
    // Stores a value (the split takes it over; a value stored before under the key is deleted).
    void Set(const CZuPCO* pco, int32_t key, std::unique_ptr<CZuDV> val);
    // The map of one PCO, or null.
    const CPerKey* FindPCO(const CZuPCO* pco) const;
    bool IsEmpty() const { return m_map.empty(); }
    int64_t GetCount() const { return static_cast<int64_t>(m_map.size()); }
    void RemoveAll() { m_map.clear(); }
    // Exchanges the values of the two splits.
    void Swap(CEncocoSplit& other) noexcept { m_map.swap(other.m_map); }
    const std::unordered_map<const CZuPCO*, CPerKey>& GetMap() const { return m_map; }

private:
    std::unordered_map<const CZuPCO*, CPerKey> m_map;
};

// The group value of the PCO for encoding: from the send-side context ctx (or, with group flag
// 0x4, from the receive-side context other when given), else from the split under the key.
// reallyRX tells that ctx is in truth a receive-side context. With create, an absent group member
// is created. fromSplit (when given) tells where the answer came from. Null when the PCO has no
// send-side group or nothing is found.
CZuDV* ChooseEncocoGroup4TX(CZuDV* ctx, int32_t reallyRX, CZuDV* other, const CZuPCO* pco, int32_t* fromSplit,
                            int32_t create, const CZuPCO::CEncocoSplit* split, int32_t splitKey);
// The same for decoding: receive-side context ctx, send-side context other; a group's reject
// callback may refuse the value found.
CZuDV* ChooseEncocoGroup4RX(CZuDV* ctx, CZuDV* other, const CZuPCO* pco, int32_t* fromSplit, int32_t create,
                            const CZuPCO::CEncocoSplit* split, int32_t splitKey);

// The process-wide lock of the choosers' member look-up (created disabled; nothing enables it).
CZuCriticalSection& ZuGetEncocoLock();
