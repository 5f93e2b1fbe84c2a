// The change records that a step editor makes while the user edits one block, so that the same
// edit can be repeated in the other blocks (CZuMSAction::ApplyChange): a message type, a PDU, an
// assignment or an additional PCO replaced, added or removed, variables or procedure starts
// renamed. They live in memory only and are never archived.
#pragma once

#include "engine/records/UserVariables.h"
#include "stack/pdutree/PDUTree.h"
#include "stack/pdutypes/GnrlzdPDUType.h"

#include <memory>
#include <vector>

class CZuPCO;

// A change that a content editor made and that other blocks may have to follow.
class CZuMSChange
{
public:
    virtual ~CZuMSChange() = default;
    virtual std::unique_ptr<CZuMSChange> Clone() const = 0;
};

// One renamed identifier: the old name and the new one.
struct CZuMSChangeIdBase
{
    CString m_Old;
    CString m_New;
};

// An expected message type of a Receive replaced; an empty old type means added, an empty new
// type removed.
class CZuMSChangeMsgType : public CZuMSChange
{
public:
    CZuMSChangeMsgType() = default;
    CZuMSChangeMsgType(const CZuGnrlzdPDUType& oldType, const CZuGnrlzdPDUType& newType)
        : m_OldType(oldType), m_NewType(newType)
    {
    }
    std::unique_ptr<CZuMSChange> Clone() const override { return std::make_unique<CZuMSChangeMsgType>(*this); }

    CZuGnrlzdPDUType m_OldType;
    CZuGnrlzdPDUType m_NewType;
};

// A PDU of a Send added, edited or deleted. The record owns copies of the old value, the new value
// and the anchor value (the PDU an added one goes under), each of which may be absent.
class CZuMSChangePDU : public CZuMSChange
{
public:
    static constexpr int kOld = 0, kNew = 1, kAnchor = 2;

    // Keeps a copy of each value that is given.
    CZuMSChangePDU(int32_t treeMode, const CZuDV* oldValue, const CZuDV* newValue, const CZuDV* anchor);
    CZuMSChangePDU(const CZuMSChangePDU&) = default;
    std::unique_ptr<CZuMSChange> Clone() const override { return std::make_unique<CZuMSChangePDU>(*this); }
    // Replaces the new value by a copy of the given one (none: no new value).
    void SetNewValue(const CZuDV* value);

    const CZuDV* GetOld() const { return m_Values[kOld]; }
    const CZuDV* GetNew() const { return m_Values[kNew]; }
    const CZuDV* GetAnchor() const { return m_Values[kAnchor]; }

    CZuObjectDVs m_Values;
    CString m_Text;         // the text the editor used for the new PDU
    int32_t m_TreeMode = 0; // non-zero: the editor showed the packet as a tree
};

// An assignment or instance-key condition added, edited or removed (an empty old variable name
// means added, an empty new one removed).
class CZuMSChangeVarAss : public CZuMSChange
{
public:
    CZuMSChangeVarAss(int32_t forSend, int32_t singleType, int32_t keyList)
        : m_ForSend(forSend), m_SingleType(singleType), m_KeyList(keyList)
    {
    }
    std::unique_ptr<CZuMSChange> Clone() const override { return std::make_unique<CZuMSChangeVarAss>(*this); }

    int32_t m_ForSend = 0;    // non-zero: an entry of a Send
    int32_t m_SingleType = 0; // the edited Receive had a single expected type
    int32_t m_KeyList = 0;    // non-zero: the instance key, else the assignments
    CZuEngineRecords::CUDVarAss m_Old;
    CZuEngineRecords::CUDVarAss m_New;
};

// Variables renamed.
class CZuMSChangeVarId : public CZuMSChange
{
public:
    CZuMSChangeVarId() = default;
    CZuMSChangeVarId(const CString& oldName, const CString& newName) { m_Ids.push_back({oldName, newName}); }
    std::unique_ptr<CZuMSChange> Clone() const override { return std::make_unique<CZuMSChangeVarId>(*this); }
    std::vector<CZuMSChangeIdBase> m_Ids;
};

// An additional PCO of a Receive replaced (the provider's PCOs, not owned); no old PCO means
// added, no new one removed.
class CZuMSChangeXPCO : public CZuMSChange
{
public:
    CZuMSChangeXPCO(CZuPCO* oldPCO, CZuPCO* newPCO) : m_OldPCO(oldPCO), m_NewPCO(newPCO) {}
    std::unique_ptr<CZuMSChange> Clone() const override { return std::make_unique<CZuMSChangeXPCO>(*this); }

    CZuPCO* m_OldPCO = nullptr;
    CZuPCO* m_NewPCO = nullptr;
};

// Procedures renamed.
class CZuMSChangeProcIds : public CZuMSChange
{
public:
    CZuMSChangeProcIds() = default;
    CZuMSChangeProcIds(const CString& oldName, const CString& newName) { m_Ids.push_back({oldName, newName}); }
    std::unique_ptr<CZuMSChange> Clone() const override { return std::make_unique<CZuMSChangeProcIds>(*this); }
    std::vector<CZuMSChangeIdBase> m_Ids;
};

// The change list of one edit; it owns its changes.
class CZuMSChanges
{
public:
    CZuMSChanges() = default;
    CZuMSChanges(const CZuMSChanges& src) { *this = src; }
    // Deletes every change, then takes a clone of each change of the source, in order.
    CZuMSChanges& operator=(const CZuMSChanges& src)
    {
        if (this == &src) return *this;
        m_Items.clear();
        AppendClones(src);
        return *this;
    }
    void AppendClones(const CZuMSChanges& src)
    {
        const size_t n = src.m_Items.size(); // the source may be this list
        for (size_t i = 0; i < n; ++i)
            if (src.m_Items[i]) m_Items.push_back(src.m_Items[i]->Clone());
    }
    void Add(std::unique_ptr<CZuMSChange> c) { m_Items.push_back(std::move(c)); }
    std::vector<std::unique_ptr<CZuMSChange>> m_Items;
};
