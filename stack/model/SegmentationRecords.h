// The segmentation records that a PCO holds beside its transformers: the rules that tell a
// segment of an SDU from a whole one, and the value paths that identify a segment stream.
// They are declared here, outside the transformer, so that a PCO can hold them by value; the
// transformer names them CZuPCO::CTransformer::CSegRules, CSegStreamIdPaths and
// CSegStreamIdExtender.
#pragma once

#include "datatypes/paths/ValPath.h"

#include <initializer_list>

class CZuPCO;
class CZuDC;
class CZuDTD;

// The values that identify a segment stream.
class CZuSegStreamIdPaths : public CArrayEx<CZuValPath>
{
public:
    CZuSegStreamIdPaths() = default;
    // Appends the path unless it is empty.
    void AddIfNotEmpty(const CZuValPath& path)
    {
        if (!path.IsEmpty()) Add(path);
    }
};

// Paths applied to a PDU of another PCO that stands below the segment in the same message.
class CZuSegStreamIdExtender
{
public:
    CZuSegStreamIdExtender() = default;
    // Path 1 is always kept, even when empty; paths 2 to 4 only when they are not empty.
    CZuSegStreamIdExtender(const CZuPCO* pco, const CZuValPath& path1, const CZuValPath& path2 = CZuValPath(),
                           const CZuValPath& path3 = CZuValPath(), const CZuValPath& path4 = CZuValPath())
        : m_pPCO(pco)
    {
        m_paths.Add(path1);
        m_paths.AddIfNotEmpty(path2);
        m_paths.AddIfNotEmpty(path3);
        m_paths.AddIfNotEmpty(path4);
    }

    // Restricts the extender to PDUs of some of its PCO's registered types (by their
    // descriptors); without a restriction it applies to every registered type of the PCO.
    CZuSegStreamIdExtender& OnlyForTypes(std::initializer_list<const CZuDTD*> types)
    {
        for (const CZuDTD* t : types)
            if (t) m_types.Add(t);
        return *this;
    }
    // Whether the extender applies to a PDU of a registered type of its PCO with the descriptor.
    bool AppliesToType(const CZuDTD* type) const
    {
        if (m_types.IsEmpty()) return true;
        for (const CZuDTD* t : m_types)
            if (t == type) return true;
        return false;
    }

    const CZuSegStreamIdPaths& GetPaths() const { return m_paths; }
    const CZuPCO* GetPCO() const { return m_pPCO; }

    CZuSegStreamIdPaths m_paths;
    const CZuPCO* m_pPCO = nullptr;
    CArrayEx<const CZuDTD*> m_types;
};

// One segmentation rule of a PCO.
class CZuSegRules
{
public:
    CZuSegRules() = default;
    // Every non-empty identity path is appended, in order, to the paths applied to the host;
    // the paths applied to the whole lower PDU start empty.
    CZuSegRules(CZuDC* segCond, CZuDC* firstCond, CZuDC* lastCond, const CZuValPath& seqPath, int32_t kind,
                const CZuValPath& id1 = CZuValPath(), const CZuValPath& id2 = CZuValPath(),
                const CZuValPath& id3 = CZuValPath(), const CZuValPath& id4 = CZuValPath())
        : m_nKind(kind), m_pSegCond(segCond), m_pFirstCond(firstCond), m_pLastCond(lastCond), m_seqPath(seqPath)
    {
        m_hostIdPaths.AddIfNotEmpty(id1);
        m_hostIdPaths.AddIfNotEmpty(id2);
        m_hostIdPaths.AddIfNotEmpty(id3);
        m_hostIdPaths.AddIfNotEmpty(id4);
    }

    // Sequence numbers that count data: the bits that one unit of the sequence number stands
    // for (TCP sequence numbers: 8; IPv4 fragment offsets: 64), so that the stream knows the
    // next number it expects; with placeByOffset every piece is placed at its offset, whatever
    // the order in which pieces arrive. Rules without a unit compare plain counters.
    CZuSegRules& SetSeqUnit(int32_t unitBits, bool placeByOffset = false)
    {
        m_nSeqUnitBits = unitBits;
        m_bPlaceByOffset = placeByOffset;
        return *this;
    }

    int32_t m_nSeqUnitBits = 0;
    bool m_bPlaceByOffset = false;
    int32_t m_nKind = 0;           // flag bits of the reassembly kind
    CZuDC* m_pSegCond = nullptr;   // the host is a segment (not owned)
    CZuDC* m_pFirstCond = nullptr; // the host is the first segment (not owned)
    CZuDC* m_pLastCond = nullptr;  // the host is the last segment (not owned)
    CZuValPath m_seqPath;          // the segment's sequence number or offset
    CZuSegStreamIdPaths m_hostIdPaths;
    CZuSegStreamIdPaths m_pduIdPaths;
};
