// The steps of a message sequence, which are also the content of flowchart blocks: a Send block
// holds a CZuMSActionSend, a Receive block a CZuMSActionReceive, an Operations or Decision block a
// CZuMSActionOperations, a Trigger or Delay block a CZuMSActionProcess, a procedure-start block a
// CZuMSActionProcStart. Every copy, assignment and clone is independent of its source.
//
// The behaviour (descriptions, adjusting, archive forms, conversion, checks and changes) lives in
// flowchart/sequence/.
//
// Earlier names of these members, for readers of older code: m_streak.m_nValue/m_strings became
// m_Value/m_Texts of the CZuMSStreakoza base; the settings words m_dwSettings[0..3] became
// m_State (GetEditState/SetEditState), m_Aux1, m_Aux2 and m_Tag, with m_Number new; m_ints became
// m_IntList and m_vars m_Vars. Send: m_tree -> m_PDUTree, m_valueTexts -> m_ValueMap, m_asses ->
// m_Assignments. Receive: m_types -> m_ExpectedTypes, m_nValue -> m_Timeout, m_strText ->
// m_AuxText, m_pcos -> m_AdditionalPCOs, m_strings -> m_AuxTexts, m_asses1 -> m_InstanceKey,
// m_asses2 -> m_Assignments, m_tree -> m_ReceivedTree. Operations and Process: m_ops -> m_Ops;
// Process: m_strDelay/m_strPeriod/m_strRepeat -> m_Delay/m_Period/m_Count. Procedure start:
// m_pOwner -> m_Node.
#pragma once

#include "engine/records/UserVariables.h"
#include "platform/Object.h"
#include "platform/String.h"
#include "stack/pdutree/PDUTree.h"
#include "stack/pdutypes/GnrlzdPDUType.h"
#include "stack/pdutypes/RegTypeConds.h"

#include <memory>
#include <vector>

class CZuPCO;
class CZuPDUDefaults;
class CZuSDLNodeProcStart;
class CZuMSChange;
class CZuMSAction;
template <class T> class CZuTIDArray;

// New steps that a change split off (the Send actions of PDU trees that a layer replacement
// separated from their step).
using CZuMSActionList = std::vector<std::unique_ptr<CZuMSAction>>;

// The process-wide defaults of new steps (ZuGetMSOptions).
struct CZuMSOptions
{
    int32_t m_ReceiveTimeout = 10000; // ms, the time-out of a new Receive step
    int32_t m_SleepTime = 1000;       // ms, the time of a new Sleep step
    int32_t m_CheckAmbiguities = 0;   // propose additional PCOs for new Receive steps
};
CZuMSOptions& ZuGetMSOptions();

// A value and a list of texts that the sequence and every action carry, copy and archive.
class CZuMSStreakoza
{
public:
    virtual ~CZuMSStreakoza() = default;
    virtual CString GetStreakText(int32_t, int32_t, const CString&) const { return CString(); }

    int32_t m_Value = 1;
    CArrayEx<CString> m_Texts;
};

// What Adjust brings a step in line with.
struct CZuMSAdjustContext
{
    const CZuMSOptions* options = nullptr; // null: ZuGetMSOptions()
    CZuPDUDefaults* defaults = nullptr;    // null: ZuGetPDUDefaults()
    const CZuEngineRecords::CUDVars* vars = nullptr;
    // The procedure-start nodes of the flowchart, for the unique names of procedure starts.
    const CZuTIDArray<CZuSDLNodeProcStart>* procStarts = nullptr;
    bool clearAuxTexts = false; // Receive: empty m_AuxText and m_AuxTexts
};

class CZuMSAction : public CObject, public CZuMSStreakoza
{
    DECLARE_DYNAMIC(CZuMSAction)

public:
    // m_State values.
    static constexpr int32_t kStateNew = 0;      // defaults still to be applied
    static constexpr int32_t kStateGiven = 1;    // content given explicitly
    static constexpr int32_t kStateAdjusted = 2; // adjusted and confirmed

    CZuMSAction() = default;
    CZuMSAction(const CZuMSAction& src) = default;
    ~CZuMSAction() override = default;
    // The base part: streak value and texts, state, number, aux values, tag, integer list and
    // variables.
    void AssignBase(const CZuMSAction& src);
    virtual std::unique_ptr<CZuMSAction> Clone() const { return std::make_unique<CZuMSAction>(*this); }

    int32_t GetEditState() const { return m_State; }
    void SetEditState(int32_t s) { m_State = s; }

    void Serialize(CArchive& ar) override;
    virtual BOOL IsProcedureStart() const { return FALSE; }
    // The text of the step in lists and captions, decorated or plain.
    virtual CString GetDescription(BOOL decorated) const;
    virtual void Adjust(const CZuMSAdjustContext& ctx);
    // Records the step's choices as defaults for new steps; answers the stored time where one is.
    virtual int32_t StoreDefaults(CZuMSOptions& options, CZuPDUDefaults* defaults) const;
    virtual void CollectVarNames(const CZuEngineRecords::CUDVars& vars, CArrayEx<CString>& names) const;
    // Applies one change record; answers non-zero when the step changed. Flags non-zero: check
    // the PCO sets of Receive steps for ambiguities. Send steps append the steps that a PDU
    // change splits off to the list when one is given.
    virtual int32_t ApplyChange(const CZuMSChange& change, DWORD flags, CZuMSActionList* splitOff = nullptr);
    // The opposite step (Send <-> Receive) or null.
    virtual std::unique_ptr<CZuMSAction> MakeCounterpart(const CZuMSOptions& options, CZuPDUDefaults* defaults) const;
    // The step number (-1 shows as -1), ".", padded to 5, then the decorated description.
    CString GetListText() const;

    int32_t m_State = 0;
    int32_t m_Number = -1;
    int32_t m_Aux1 = 0;
    int32_t m_Aux2 = 0;
    int32_t m_Tag = -1;
    CArrayEx<int> m_IntList;
    CZuEngineRecords::CUDVars m_Vars;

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
    DECLARE_SERIAL(CZuMSActionOperations)
    CZuMSActionOperations() { m_State = kStateGiven; }
    CZuMSActionOperations(const CZuMSActionOperations&) = default;
    CZuMSActionOperations& operator=(const CZuMSActionOperations& src);
    std::unique_ptr<CZuMSAction> Clone() const override { return std::make_unique<CZuMSActionOperations>(*this); }
    void Serialize(CArchive& ar) override;
    CString GetDescription(BOOL decorated) const override;
    void Adjust(const CZuMSAdjustContext& ctx) override;
    void CollectVarNames(const CZuEngineRecords::CUDVars& vars, CArrayEx<CString>& names) const override;
    int32_t ApplyChange(const CZuMSChange& change, DWORD flags, CZuMSActionList* splitOff = nullptr) override;

    CZuEngineRecords::CUDVarOps m_Ops;
};

class CZuMSActionProcess : public CZuMSAction
{
public:
    DECLARE_SERIAL(CZuMSActionProcess)
    CZuMSActionProcess() { m_State = kStateGiven; }
    CZuMSActionProcess(const CZuMSActionProcess&) = default;
    CZuMSActionProcess& operator=(const CZuMSActionProcess& src);
    std::unique_ptr<CZuMSAction> Clone() const override { return std::make_unique<CZuMSActionProcess>(*this); }
    void Serialize(CArchive& ar) override;
    CString GetDescription(BOOL) const override { return "Trigger"; }
    void Adjust(const CZuMSAdjustContext& ctx) override;
    void CollectVarNames(const CZuEngineRecords::CUDVars& vars, CArrayEx<CString>& names) const override;
    int32_t ApplyChange(const CZuMSChange& change, DWORD flags, CZuMSActionList* splitOff = nullptr) override;

    CZuEngineRecords::CUDVarOps m_Ops;
    // Disables, from the last to the first, every operation not valid for the variables (none
    // given: nothing happens).
    void ValidateOps(const CZuEngineRecords::CUDVars* vars);

    CString m_Delay = "0";     // ms before the first instance (number or formula)
    CString m_Period = "1000"; // ms between instances
    CString m_Count = "10";    // how many instances
};

class CZuMSActionProcStart : public CZuMSAction
{
public:
    explicit CZuMSActionProcStart(CZuSDLNodeProcStart* node) : m_Node(node) {}
    CZuMSActionProcStart(const CZuMSActionProcStart&) = default;
    // Takes the base part; the node stays.
    CZuMSActionProcStart& operator=(const CZuMSActionProcStart& src)
    {
        AssignBase(src);
        return *this;
    }
    std::unique_ptr<CZuMSAction> Clone() const override { return std::make_unique<CZuMSActionProcStart>(*this); }
    BOOL IsProcedureStart() const override { return TRUE; }
    CString GetDescription(BOOL) const override { return CString(); }
    // Makes the node's name unique among the procedure starts of the context.
    void Adjust(const CZuMSAdjustContext& ctx) override;

    CZuSDLNodeProcStart* m_Node; // not owned
};

class CZuMSActionReceive : public CZuMSAction
{
public:
    DECLARE_SERIAL(CZuMSActionReceive)

    // A special (successful) case: a registered type with conditions on its sub-values, and a code.
    class CSpecCase : public CZuDCRegTypeAndSubValConds
    {
    public:
        CSpecCase() = default;
        explicit CSpecCase(const CZuGnrlzdPDUType& type) : CZuDCRegTypeAndSubValConds(type) {}
        int32_t m_Code = 0;
    };

    CZuMSActionReceive() = default;
    explicit CZuMSActionReceive(const CZuGnrlzdPDUTypes& types) : m_ExpectedTypes(types) {}
    // A step made from a received packet: timeout -2 takes the options' time-out; the tree below
    // the node is kept without the value-less nodes other than the root.
    CZuMSActionReceive(const CZuGnrlzdPDUTypes& types, const CZuPDUNode* node, const CZuMSOptions& options,
                       int32_t timeout);
    CZuMSActionReceive(const CZuMSActionReceive& src);
    CZuMSActionReceive& operator=(const CZuMSActionReceive& src);
    std::unique_ptr<CZuMSAction> Clone() const override { return std::make_unique<CZuMSActionReceive>(*this); }
    void Serialize(CArchive& ar) override;
    CString GetDescription(BOOL decorated) const override;
    void Adjust(const CZuMSAdjustContext& ctx) override;
    int32_t StoreDefaults(CZuMSOptions& options, CZuPDUDefaults* defaults) const override;
    void CollectVarNames(const CZuEngineRecords::CUDVars& vars, CArrayEx<CString>& names) const override;
    int32_t ApplyChange(const CZuMSChange& change, DWORD flags, CZuMSActionList* splitOff = nullptr) override;
    std::unique_ptr<CZuMSAction> MakeCounterpart(const CZuMSOptions& options, CZuPDUDefaults* defaults) const override;
    CZuGnrlzdPDUTypes* GetKindData() { return &m_ExpectedTypes; }

    // PCO list operations (order kept). The PCO of every type, each once, in first-seen order.
    static CArrayEx<CZuPCO*> CollectPCOs(const CZuGnrlzdPDUTypes& types);
    // The list without the elements that remove holds, into result.
    static void Subtract(const CArrayEx<CZuPCO*>& list, const CArrayEx<CZuPCO*>& remove, CArrayEx<CZuPCO*>& result);
    // Every PCO of the current registry that lies below a PCO of the list through the
    // transformers, in registry order.
    static CArrayEx<CZuPCO*> CollectPCOsBelow(const CArrayEx<CZuPCO*>& list);
    // Sorting order of instance-key conditions: 1 when a comes after b, -1 when b after a, else 0.
    static int32_t CompareInstanceKeyConditions(const CZuEngineRecords::CUDVarAss& a,
                                                const CZuEngineRecords::CUDVarAss& b);

    // The one expected type's descriptor when there is exactly one expected type and no
    // additional PCO (a whole PCO with a single registered type gives that type's); else null.
    CZuDTD* GetSingleExpectedDTD() const;
    // A PCO that settles an ambiguity of the PCO set (expected types' PCOs, then additional
    // PCOs), preferably one of the preferred list; null when the set is unambiguous. The report
    // goes to the caller when asked for.
    CZuPCO* FindAmbiguityPCO(std::unique_ptr<CZuExceptionDV>* report = nullptr,
                             const CArrayEx<CZuPCO*>* preferred = nullptr) const;
    // The PCOs that may be added as additional PCO (editIndex: the entry being edited, or -1).
    CArrayEx<CZuPCO*> GetCandidateAdditionalPCOs(int32_t editIndex) const;
    // Drops additional PCOs not below an expected PCO; with ambiguity checks on, adds the PCOs
    // that settle ambiguities.
    void PruneAdditionalPCOs(const CZuMSOptions& options);
    // The descriptors whose fields the step's assignments may name.
    CArrayEx<CZuDTD*> CollectAccessibleDTDs(const CArrayEx<CZuPCO*>* instead = nullptr,
                                            const CArrayEx<CZuPCO*>* leaveOut = nullptr, bool firstOnly = false) const;
    // Whether an assignment or instance-key condition may stay enabled; may re-target its type.
    bool CheckReceiveAssignment(CZuEngineRecords::CUDVarAss& entry, const CZuEngineRecords::CUDVars* vars,
                                bool isInstanceKey) const;
    // Disables the instance-key conditions and assignments that no longer fit (none given:
    // nothing happens), then sorts the instance key.
    void ValidateAssignments(const CZuEngineRecords::CUDVars* vars);
    // m_AuxText (when asked and not empty) and the non-empty entries of m_AuxTexts, each once.
    CArrayEx<CString> CollectAuxTexts(bool includeAuxText) const;
    void ClearAuxTexts(const CZuEngineRecords::CUDVars* vars, bool clear);

    CZuGnrlzdPDUTypes m_ExpectedTypes;
    int32_t m_Timeout = -1; // ms; -1 waits without limit
    CString m_AuxText;
    CArrayEx<CZuPCO*> m_AdditionalPCOs; // the provider's, kept for the whole process
    CArrayEx<CString> m_AuxTexts;
    CArrayEx<CSpecCase> m_SpecialCases;
    CZuEngineRecords::CUDVarAsses m_Assignments; // storing incoming fields into variables
    CZuEngineRecords::CUDVarAsses m_InstanceKey; // conditions for passing to this instance
    CZuObjectPDUTree m_ReceivedTree;
};

class CZuMSActionSend : public CZuMSAction
{
public:
    DECLARE_SERIAL(CZuMSActionSend)
    CZuMSActionSend() = default;
    // A tree whose single PDU is a copy of the value (none: an empty tree).
    explicit CZuMSActionSend(const CZuDV* value) : m_PDUTree(value) {}
    // A copy of the tree below the node, with the value-to-text map; the step counts as given.
    CZuMSActionSend(const CZuPDUNode& node, const std::vector<std::pair<const CZuDV*, CString>>& valueMap);
    // A default packet for an expected type (an empty tree when the type names nothing).
    CZuMSActionSend(const CZuGnrlzdPDUType& type, CZuPDUDefaults* defaults);
    // The value-to-text map starts empty: its keys are values of the source's own tree.
    CZuMSActionSend(const CZuMSActionSend& src);
    // Takes the base part, tree and assignments; every entry of the value-to-text map is keyed
    // anew by the value at the same place of this action's own tree.
    CZuMSActionSend& operator=(const CZuMSActionSend& src);
    std::unique_ptr<CZuMSAction> Clone() const override { return std::make_unique<CZuMSActionSend>(*this); }
    void Serialize(CArchive& ar) override;
    CString GetDescription(BOOL decorated) const override;
    void Adjust(const CZuMSAdjustContext& ctx) override;
    int32_t StoreDefaults(CZuMSOptions& options, CZuPDUDefaults* defaults) const override;
    void CollectVarNames(const CZuEngineRecords::CUDVars& vars, CArrayEx<CString>& names) const override;
    int32_t ApplyChange(const CZuMSChange& change, DWORD flags, CZuMSActionList* splitOff = nullptr) override;
    std::unique_ptr<CZuMSAction> MakeCounterpart(const CZuMSOptions& options, CZuPDUDefaults* defaults) const override;
    CZuObjectPDUTree* GetKindData() { return &m_PDUTree; }
    // Whether an assignment may stay enabled for the tree below root; may re-target its type.
    static bool CheckSendAssignment(const CZuPDUNode& root, CZuEngineRecords::CUDVarAss& entry,
                                    const CZuEngineRecords::CUDVars* vars);
    // Removes repeated assignments and disables those that no longer fit (none given: nothing
    // happens).
    void ValidateAssignments(const CZuEngineRecords::CUDVars* vars);

    // The PDU-tree edits of the Send editor and of the changes it records. DeletePDU deletes a
    // node of the tree (the parent re-encoded first; a node with children gives way to its
    // child at the index). SetPDU puts a copy of the value at the node's layer (no node: under
    // the first PDU that may carry it, or as the root of an empty tree); the PDUs above that
    // cannot stand on the new one are split off, each as a new Send step appended to the list
    // when one is given; a text is kept in the value-to-text map. PutPDU replaces the node's
    // value by a copy of the value, or (no node) adds a copy as a new child of the parent.
    void DeletePDU(CZuPDUNode* node, int32_t index);
    void SetPDU(CZuPDUNode* node, const CZuDV* value, const CString& text, CZuPDUDefaults* defaults,
                CZuMSActionList* splitOff);
    void PutPDU(CZuPDUNode* node, CZuPDUNode* parent, const CZuDV* value);
    // Whether a PDU of the descriptor may stand directly above the node's PDU (its PCO is the
    // upper PCO of one of the node PCO's transformers), and above some PDU of the tree.
    static bool MayStandUnder(const CZuPDUNode& node, const CZuDTD* dtd);
    bool MayStandInTree(const CZuDTD* dtd) const;
    // Whether deleting the node leaves the tree a PDU (the tree has another node).
    bool IsRemovable(const CZuPDUNode& node) const;

    CZuObjectPDUTree m_PDUTree;
    std::vector<std::pair<const CZuDV*, CString>> m_ValueMap;
    CZuEngineRecords::CUDVarAsses m_Assignments; // initialization of outgoing fields before sending
};

class CZuMSActionSleep : public CZuMSAction
{
public:
    DECLARE_SERIAL(CZuMSActionSleep)
    // The class factory's Sleep: 1000 ms, defaults still to apply.
    CZuMSActionSleep() = default;
    explicit CZuMSActionSleep(int32_t time) : m_Time(time) { m_State = kStateGiven; }
    CZuMSActionSleep(const CZuMSActionSleep&) = default;
    CZuMSActionSleep& operator=(const CZuMSActionSleep& src)
    {
        AssignBase(src);
        m_Time = src.m_Time;
        return *this;
    }
    std::unique_ptr<CZuMSAction> Clone() const override { return std::make_unique<CZuMSActionSleep>(*this); }
    void Serialize(CArchive& ar) override;
    CString GetDescription(BOOL decorated) const override;
    void Adjust(const CZuMSAdjustContext& ctx) override;
    int32_t StoreDefaults(CZuMSOptions& options, CZuPDUDefaults* defaults) const override;

    int32_t m_Time = 1000; // ms
};

// A message sequence: the steps it owns, in order, and the variables they use.
class CZuMS : public CObject, public CZuMSStreakoza
{
public:
    DECLARE_SERIAL(CZuMS)
    CZuMS() = default;
    CZuMS(const CZuMS&) = delete;
    CZuMS& operator=(const CZuMS&) = delete;

    int64_t GetCount() const { return static_cast<int64_t>(m_Actions.size()); }
    bool IsEmpty() const { return m_Actions.empty(); }
    CZuMSAction* GetAt(int64_t i) const { return m_Actions[static_cast<size_t>(i)].get(); }
    CZuMSAction* AddTail(std::unique_ptr<CZuMSAction> action)
    {
        m_Actions.push_back(std::move(action));
        return m_Actions.back().get();
    }
    void RemoveAll() { m_Actions.clear(); }
    void Serialize(CArchive& ar) override;

    std::vector<std::unique_ptr<CZuMSAction>> m_Actions;
    CZuEngineRecords::CUDVars m_Vars;
};
