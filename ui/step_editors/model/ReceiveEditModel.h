// The Receive editor's bookkeeping without a window: the expected types, the additional PCOs,
// the instance-key comparisons and the assignments of the working copy, each edit with its
// change record and the model's adjustment after it; the clipboard payloads of PCO lists (by
// name) and of records (by value); the ambiguity check of OK; and the rows of an assignment list.
#pragma once

#include "flowchart/model/Actions.h"
#include "flowchart/model/MSChanges.h"

#include <functional>
#include <vector>

class CZuDataTypeIconIndexes;

// The two record lists of a Receive (the list ids of the dialog: 1084 and 1085).
enum class ZuReceiveList
{
    assignments,
    instanceKey
};

// What storing an edited record did.
enum class ZuRecordCommit
{
    duplicate, // a new row equal to a record of the list: nothing changed
    unchanged, // an existing row kept its record: no change record
    stored
};

// Outcome of a paste of records.
struct ZuRecordPaste
{
    std::vector<int32_t> added; // the new rows
    bool incomplete = false;    // fewer records were added than the clipboard held
};

class CZuReceiveEditModel
{
public:
    // work, changes: the dialog's working copy and change list; vars: the flowchart's combined
    // variable set (may be null: no checks against variables); flowchart: a flowchart block
    // (the sequencer-only follow-up texts are cleared after changes).
    CZuReceiveEditModel(CZuMSActionReceive& work, CZuMSChanges& changes, const CZuEngineRecords::CUDVars* vars,
                        bool flowchart, const CZuMSOptions* options = nullptr);

    CZuMSActionReceive& Work() { return m_work; }
    const CZuEngineRecords::CUDVars* Vars() const { return m_vars; }

    // ---- expected types ----
    // The pair a new row starts from: the next receivable type of the last row's PCO, else the
    // next PCO in registry order (cyclically) with a receivable type, as any PDU.
    CZuGnrlzdPDUType ProposeNewType() const;
    // The pair the chooser starts from for the row (index = count: a new row).
    CZuGnrlzdPDUType InitialType(int32_t index) const;
    // Every other row's pair (the chooser may not pick them again).
    CZuGnrlzdPDUTypes OtherTypes(int32_t index) const;
    // Sets (index = count: appends) the row, with its change record, and adjusts.
    void SetExpectedType(int32_t index, const CZuGnrlzdPDUType& type);
    bool CanDeleteType(int32_t selected) const;
    bool DeleteType(int32_t index);

    // ---- additional PCOs ----
    CArrayEx<CZuPCO*> CandidatePCOs(int32_t index) const;
    // The candidates the chooser can offer: it leaves hidden PCOs out.
    CArrayEx<CZuPCO*> ChoosablePCOs(int32_t index) const;
    // The row's PCO, or for a new row the first PCO the chooser offers (none when it offers none).
    CZuPCO* InitialPCO(int32_t index) const;
    // Whether Add can offer a PCO.
    bool CanAddPCO() const { return ChoosablePCOs(-1).GetSize() > 0; }
    void SetAdditionalPCO(int32_t index, CZuPCO* pco);
    // Removes the PCOs of the selected rows (their records from the top); answers how many.
    int32_t DeletePCOs(const std::vector<int32_t>& selected);
    // The "CZuObjectPCOs" payload of the selected rows: the PCOs by name.
    std::vector<BYTE> CopyPCOs(const std::vector<int32_t>& selected) const;
    // Appends the payload's PCOs that are candidates and not yet listed; answers the new rows. A
    // damaged payload or one naming PCOs this registry does not have adds nothing of those.
    std::vector<int32_t> PastePCOs(const BYTE* data, size_t size);

    // ---- comparisons and assignments ----
    CZuEngineRecords::CUDVarAsses& Records(ZuReceiveList list);
    const CZuEngineRecords::CUDVarAsses& Records(ZuReceiveList list) const;
    // The record the assignment editor starts from: the row's, a copy of the last row (enabled)
    // for a new row, or a new record for the first expected type with its default field path.
    CZuEngineRecords::CUDVarAss InitialRecord(ZuReceiveList list, int32_t index) const;
    // The assignment editor's OK.
    ZuRecordCommit CommitRecord(ZuReceiveList list, int32_t index, const CZuEngineRecords::CUDVarAss& record);
    // After the assignment editor closed: its own changes join the list and are applied.
    void TakeEditorChanges(const CZuMSChanges& editorChanges);
    int32_t DeleteRecords(ZuReceiveList list, const std::vector<int32_t>& selected);
    // "Enable" when a selected record is disabled, else "Disable".
    static CString DisableText(const CZuEngineRecords::CUDVarAsses& records, const std::vector<int32_t>& selected);
    // Disables the selected records for "Disable", enables them for "Enable" (no change record).
    void SetDisabled(ZuReceiveList list, const std::vector<int32_t>& selected, const CString& buttonText);
    static std::vector<BYTE> CopyRecords(const CZuEngineRecords::CUDVarAsses& records,
                                         const std::vector<int32_t>& selected);
    ZuRecordPaste PasteRecords(ZuReceiveList list, const BYTE* data, size_t size);
    // 1 when there is one expected type, no additional PCO, and the type is registered or its
    // PCO has one registered type.
    int32_t SingleTypeFlag() const;
    // The types the Receive delivers (expected types and types of the additional PCOs).
    CZuGnrlzdPDUTypes DeliverableTypes() const;

    // ---- adjustments ----
    // After a change of the expected types: drop PCOs no longer below them (adding, with the
    // ambiguity option, those that settle ambiguities), clear the follow-up texts, re-validate.
    void AfterTypesChanged();
    // After a change of the additional PCOs or the records: clear the follow-up texts, re-validate.
    void AfterPCOsChanged();
    void Revalidate();

    // ---- OK ----
    // The ambiguity question for a proposed PCO (the whole text the user sees).
    static CString AmbiguityQuestion(const CString& upper, const CString& alternatives, const CString& proposed);
    // The check of OK with the ambiguity option on: ask answers the question (true: add the
    // proposed PCO and check again); tell shows the message when a proposal cannot settle the
    // ambiguity. True when the set is unambiguous; false keeps the dialog open. No PCO is
    // proposed twice, so the check always ends.
    bool CheckAmbiguity(const std::function<bool(const CString&)>& ask,
                        const std::function<void(const CString&)>& tell);
    // How the check asks the stack model (CZuMSActionReceive::FindAmbiguityPCO unless replaced).
    using AmbiguityFinder = std::function<CZuPCO*(const CZuMSActionReceive&, std::unique_ptr<CZuExceptionDV>*)>;
    void SetAmbiguityFinder(AmbiguityFinder finder) { m_findAmbiguity = std::move(finder); }

private:
    CZuMSActionReceive& m_work;
    CZuMSChanges& m_changes;
    const CZuEngineRecords::CUDVars* m_vars;
    bool m_flowchart;
    const CZuMSOptions* m_options;
    AmbiguityFinder m_findAmbiguity;
};

// The default field of a type: in a new value of it, the first integer field within five
// levels, else the first field, else the empty path.
CZuValPath ZuDefaultFieldPath(const CZuDTD* dtd);

// One row of an assignment list.
struct ZuAssRow
{
    int32_t image = 0;
    CString variable;
    CString field;
    bool disabled = false;
};
// The rows of an assignment list: the image of the variable's type (0 when the variable is not
// in vars or icons are not given), the variable ("// " in front of a disabled record on the
// receive side) and the field text ("// " in front on the send side).
std::vector<ZuAssRow> ZuAssListRows(const CZuEngineRecords::CUDVarAsses& records, const CZuEngineRecords::CUDVars* vars,
                                    const CZuDataTypeIconIndexes* icons, bool receiveSide);

// The record the assignment editor starts from when the list has one to offer: the row's own, or
// for a new row a copy of the last row, enabled; false for a new row of an empty list.
bool ZuExistingOrLastRecord(const CZuEngineRecords::CUDVarAsses& records, int32_t index,
                            CZuEngineRecords::CUDVarAss& record);
// The record-list edits both editors share. forSend: the owner kind of the change records (1 for
// a Send); singleType and keyList as CZuMSChangeVarAss holds them.
ZuRecordCommit ZuCommitAssRecord(CZuEngineRecords::CUDVarAsses& records, int32_t index,
                                 const CZuEngineRecords::CUDVarAss& record, CZuMSChanges& changes, int32_t forSend,
                                 int32_t singleType, int32_t keyList);
// Removes the selected records (the rows read before any goes), a change record for each.
int32_t ZuDeleteAssRecords(CZuEngineRecords::CUDVarAsses& records, const std::vector<int32_t>& selected,
                           CZuMSChanges& changes, int32_t forSend, int32_t singleType, int32_t keyList);
void ZuSetAssRecordsDisabled(CZuEngineRecords::CUDVarAsses& records, const std::vector<int32_t>& selected,
                             const CString& buttonText);
// Appends the payload's records that accept takes (it may re-target them), a change record for
// each; a damaged payload adds nothing and is incomplete.
ZuRecordPaste ZuPasteAssRecords(CZuEngineRecords::CUDVarAsses& records, const BYTE* data, size_t size,
                                const std::function<bool(CZuEngineRecords::CUDVarAss&)>& accept, CZuMSChanges& changes,
                                int32_t forSend, int32_t singleType, int32_t keyList);
// The selected rows that exist, each once, from the top.
std::vector<int32_t> ZuValidRows(std::vector<int32_t> selected, int64_t count);
// The message of a paste that added fewer records than the clipboard held.
constexpr const char* kZuPasteIncompleteText =
    "Some of the packet elements or variables are incompatible or non-existent. Paste is incomplete.";

// The bounded readers of the clipboard payloads (false: nothing usable).
constexpr size_t ZU_RECEIVE_PAYLOAD_MAX = 16u << 20;
bool ZuLoadPCOsPayload(const BYTE* data, size_t size, CArrayEx<CZuPCO*>& pcos);
bool ZuLoadAssesPayload(const BYTE* data, size_t size, CZuEngineRecords::CUDVarAsses& records);
