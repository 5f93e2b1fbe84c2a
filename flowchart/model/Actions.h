// The sequence actions that flowchart nodes embed, as far as the model copies and keeps them:
// every copy, assignment and clone is independent of its source.
#pragma once

#include "engine/records/UserVariables.h"
#include "platform/String.h"
#include "stack/pdutree/PDUTree.h"
#include "stack/pdutypes/GnrlzdPDUType.h"

#include <memory>

class CZuPCO;
class CZuSDLNodeProcStart;

// A value and a string list carried by every action.
struct CZuMSStreakoza
{
    int32_t m_nValue = 0;
    CArrayEx<CString> m_strings;
};

class CZuMSAction
{
public:
    CZuMSAction() = default;
    CZuMSAction(const CZuMSAction& src) = default;
    virtual ~CZuMSAction() = default;
    // The base part: streak value and strings, settings words, integer list and variables.
    void AssignBase(const CZuMSAction& src);
    virtual std::unique_ptr<CZuMSAction> Clone() const { return std::make_unique<CZuMSAction>(*this); }

    // The first settings word: 0 new, 1 prepared, 2 complete.
    DWORD GetEditState() const { return m_dwSettings[0]; }
    void SetEditState(DWORD s) { m_dwSettings[0] = s; }

    CZuMSStreakoza m_streak;
    DWORD m_dwSettings[5] = {0, 0, 0, 0, 0};
    CArrayEx<int> m_ints;
    CZuEngineRecords::CUDVars m_vars;

protected:
    CZuMSAction& operator=(const CZuMSAction& src)
    {
        AssignBase(src);
        return *this;
    }
};

class CZuMSActionOperations : public CZuMSAction
{
public:
    CZuMSActionOperations() = default;
    CZuMSActionOperations(const CZuMSActionOperations&) = default;
    CZuMSActionOperations& operator=(const CZuMSActionOperations& src);
    std::unique_ptr<CZuMSAction> Clone() const override { return std::make_unique<CZuMSActionOperations>(*this); }

    CZuEngineRecords::CUDVarOps m_ops;
};

class CZuMSActionProcess : public CZuMSAction
{
public:
    CZuMSActionProcess() { SetEditState(1); }
    CZuMSActionProcess(const CZuMSActionProcess&) = default;
    CZuMSActionProcess& operator=(const CZuMSActionProcess& src);
    std::unique_ptr<CZuMSAction> Clone() const override { return std::make_unique<CZuMSActionProcess>(*this); }

    CZuEngineRecords::CUDVarOps m_ops;
    CString m_strDelay = "0";
    CString m_strPeriod = "1000";
    CString m_strRepeat = "10";
};

class CZuMSActionProcStart : public CZuMSAction
{
public:
    explicit CZuMSActionProcStart(CZuSDLNodeProcStart* owner) : m_pOwner(owner) {}
    CZuMSActionProcStart(const CZuMSActionProcStart&) = default;
    // Takes the base part; the owner stays.
    CZuMSActionProcStart& operator=(const CZuMSActionProcStart& src)
    {
        AssignBase(src);
        return *this;
    }
    std::unique_ptr<CZuMSAction> Clone() const override { return std::make_unique<CZuMSActionProcStart>(*this); }

    CZuSDLNodeProcStart* m_pOwner;
};

class CZuMSActionReceive : public CZuMSAction
{
public:
    CZuMSActionReceive() = default;
    CZuMSActionReceive(const CZuMSActionReceive& src);
    CZuMSActionReceive& operator=(const CZuMSActionReceive& src);
    std::unique_ptr<CZuMSAction> Clone() const override { return std::make_unique<CZuMSActionReceive>(*this); }

    CZuGnrlzdPDUTypes m_types;
    int32_t m_nValue = 0;
    CString m_strText;
    CArrayEx<CZuPCO*> m_pcos; // shared with the provider, which keeps them for the whole process
    CArrayEx<CString> m_strings;
    CZuEngineRecords::CUDVarAsses m_asses1;
    CZuEngineRecords::CUDVarAsses m_asses2;
    CZuObjectPDUTree m_tree;
};

class CZuMSActionSend : public CZuMSAction
{
public:
    CZuMSActionSend() = default;
    // The value-to-text map starts empty: its keys are values of the source's own tree.
    CZuMSActionSend(const CZuMSActionSend& src);
    // Takes the base part, tree and assignments; every entry of the value-to-text map is keyed
    // anew by the value at the same place of this action's own tree.
    CZuMSActionSend& operator=(const CZuMSActionSend& src);
    std::unique_ptr<CZuMSAction> Clone() const override { return std::make_unique<CZuMSActionSend>(*this); }

    CZuObjectPDUTree m_tree;
    std::vector<std::pair<const CZuDV*, CString>> m_valueTexts;
    CZuEngineRecords::CUDVarAsses m_asses;
};
