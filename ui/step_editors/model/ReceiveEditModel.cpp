#include "ui/step_editors/model/ReceiveEditModel.h"

#include "app/core/ProductInfo.h"
#include "datatypes/model/DTDKinds.h"
#include "datatypes/model/DV.h"
#include "flowchart/sequence/SequenceArchive.h"
#include "operations/records/AssignmentRecords.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "stack/persist/ValueRecords.h"
#include "stack/provider/Provider.h"
#include "stack/provider/ProviderState.h"
#include "stack/registry/DataTypeRegistry.h"
#include "ui/panes/model/ValueRows.h"

#include <algorithm>
#include <exception>

namespace {

using CRecords = CZuEngineRecords::CUDVarAsses;
using CRecord = CZuEngineRecords::CUDVarAss;
constexpr DWORD kReceivable = CZuPCO::CRegisteredType::flagReceivable;

bool Holds(const CArrayEx<CZuPCO*>& list, const CZuPCO* pco)
{
    for (int64_t i = 0; i < list.GetSize(); ++i)
        if (list[i] == pco) return true;
    return false;
}

bool HasReceivableType(const CZuPCO* pco)
{
    return pco && pco->FindRegisteredTypeByMask(kReceivable, 0) != nullptr;
}

// The first field below a value in pre-order within the depth, an integer one when integer.
bool FindField(const CZuDV& value, int depth, bool integer, CZuValPath& path)
{
    if (depth == 0) return false;
    for (int32_t i = 0; i < value.GetSubValCount(); ++i) {
        const CZuDV* sub = value.GetSubValAt(i);
        if (!sub) continue;
        path.AddStep(value.GetSubValName(i, FALSE).GetString());
        if (!integer || dynamic_cast<const CZuDTDInteger*>(sub->GetDTD())) return true;
        if (FindField(*sub, depth - 1, integer, path)) return true;
        path.RemoveAt(path.GetSize() - 1);
    }
    return false;
}

std::vector<BYTE> StoreRecords(CRecords& records)
{
    CZuSerializeFlagsScope byValue(ZuGetSerializeFlags() & ~ZU_SER_BY_HANDLE);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ZuSerializeUDVarAsses(ar, records);
        ar.Close();
    }
    return file.Detach();
}

} // namespace

std::vector<int32_t> ZuValidRows(std::vector<int32_t> selected, int64_t count)
{
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    std::erase_if(selected, [count](int32_t i) { return i < 0 || i >= count; });
    return selected;
}

bool ZuExistingOrLastRecord(const CRecords& records, int32_t index, CRecord& record)
{
    if (index >= 0 && index < records.GetSize()) {
        record = records[index];
        return true;
    }
    if (records.GetSize() == 0) return false;
    record = records[records.GetSize() - 1];
    record.m_dwFlags &= ~static_cast<DWORD>(1);
    return true;
}

ZuRecordCommit ZuCommitAssRecord(CRecords& records, int32_t index, const CRecord& record, CZuMSChanges& changes,
                                 int32_t forSend, int32_t singleType, int32_t keyList)
{
    const bool existing = index >= 0 && index < records.GetSize();
    if (!existing) {
        for (int64_t i = 0; i < records.GetSize(); ++i)
            if (records[i] == record) return ZuRecordCommit::duplicate;
    } else if (records[index] == record) {
        return ZuRecordCommit::unchanged;
    }
    auto change = std::make_unique<CZuMSChangeVarAss>(forSend, singleType, keyList);
    if (existing) change->m_Old = records[index];
    change->m_New = record;
    changes.Add(std::move(change));
    if (existing)
        records[index] = record;
    else
        records.Add(record);
    return ZuRecordCommit::stored;
}

int32_t ZuDeleteAssRecords(CRecords& records, const std::vector<int32_t>& selected, CZuMSChanges& changes,
                           int32_t forSend, int32_t singleType, int32_t keyList)
{
    const std::vector<int32_t> rows = ZuValidRows(selected, records.GetSize());
    // The change records name the rows as selected; the rows then go from the bottom, so every
    // index still names the record it named when the selection was read.
    for (int32_t i : rows) {
        auto change = std::make_unique<CZuMSChangeVarAss>(forSend, singleType, keyList);
        change->m_Old = records[i];
        changes.Add(std::move(change));
    }
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        records.RemoveAt(*it);
    return static_cast<int32_t>(rows.size());
}

void ZuSetAssRecordsDisabled(CRecords& records, const std::vector<int32_t>& selected, const CString& buttonText)
{
    const bool disable = buttonText == "Disable";
    for (int32_t i : ZuValidRows(selected, records.GetSize())) {
        if (disable)
            records[i].m_dwFlags |= 1;
        else
            records[i].m_dwFlags &= ~static_cast<DWORD>(1);
    }
}

CZuValPath ZuDefaultFieldPath(const CZuDTD* dtd)
{
    CZuValPath path;
    if (!dtd) return path;
    std::unique_ptr<CZuDV> value;
    try {
        value = dtd->CreateDV(16, nullptr, -1);
    } catch (...) {
        return path;
    }
    if (!value) return path;
    if (FindField(*value, 5, true, path)) return path;
    path.RemoveAll();
    if (FindField(*value, 1, false, path)) return path;
    return CZuValPath();
}

CZuReceiveEditModel::CZuReceiveEditModel(CZuMSActionReceive& work, CZuMSChanges& changes,
                                         const CZuEngineRecords::CUDVars* vars, bool flowchart,
                                         const CZuMSOptions* options)
    : m_work(work), m_changes(changes), m_vars(vars), m_flowchart(flowchart), m_options(options)
{
}

// ---- expected types ----

CZuGnrlzdPDUType CZuReceiveEditModel::ProposeNewType() const
{
    const int64_t n = m_work.m_ExpectedTypes.GetSize();
    const CZuGnrlzdPDUType last = n ? m_work.m_ExpectedTypes[n - 1] : CZuGnrlzdPDUType();
    const CZuPCO* pco = last.GetPCO();
    if (pco) {
        int32_t start = 0;
        if (const CZuPCO::CRegisteredType* rt = last.GetRegisteredType()) {
            for (int32_t i = 0; i < pco->GetRegisteredTypeCount(); ++i)
                if (pco->GetRegisteredType(i) == rt) start = i + 1;
        }
        if (start < pco->GetRegisteredTypeCount())
            if (CZuDTD* dtd = pco->FindRegisteredTypeByMask(kReceivable, start)) return CZuGnrlzdPDUType(pco, dtd);
    }
    CZuDataTypeRegistry* registry = ZuGetCurrentRegistry();
    if (!registry || registry->GetPCOCount() == 0) return CZuGnrlzdPDUType();
    const int32_t count = registry->GetPCOCount();
    int32_t from = 0;
    if (pco)
        for (int32_t i = 0; i < count; ++i)
            if (registry->GetPCO(i) == pco) from = i + 1;
    for (int32_t k = 0; k < count; ++k) {
        const CZuPCO* candidate = registry->GetPCO((from + k) % count);
        if (HasReceivableType(candidate)) return CZuGnrlzdPDUType(candidate);
    }
    return CZuGnrlzdPDUType();
}

CZuGnrlzdPDUType CZuReceiveEditModel::InitialType(int32_t index) const
{
    if (index >= 0 && index < m_work.m_ExpectedTypes.GetSize()) return m_work.m_ExpectedTypes[index];
    return ProposeNewType();
}

CZuGnrlzdPDUTypes CZuReceiveEditModel::OtherTypes(int32_t index) const
{
    CZuGnrlzdPDUTypes others;
    for (int64_t i = 0; i < m_work.m_ExpectedTypes.GetSize(); ++i)
        if (i != index) others.Add(m_work.m_ExpectedTypes[i]);
    return others;
}

void CZuReceiveEditModel::SetExpectedType(int32_t index, const CZuGnrlzdPDUType& type)
{
    CZuGnrlzdPDUTypes& types = m_work.m_ExpectedTypes;
    if (index < 0 || index > types.GetSize()) return;
    const bool existing = index < types.GetSize();
    m_changes.Add(std::make_unique<CZuMSChangeMsgType>(existing ? types[index] : CZuGnrlzdPDUType(), type));
    if (existing)
        types[index] = type;
    else
        types.Add(type);
    AfterTypesChanged();
}

bool CZuReceiveEditModel::CanDeleteType(int32_t selected) const
{
    return m_work.m_ExpectedTypes.GetSize() >= 2 && selected >= 0 && selected < m_work.m_ExpectedTypes.GetSize();
}

bool CZuReceiveEditModel::DeleteType(int32_t index)
{
    if (!CanDeleteType(index)) return false;
    m_changes.Add(std::make_unique<CZuMSChangeMsgType>(m_work.m_ExpectedTypes[index], CZuGnrlzdPDUType()));
    m_work.m_ExpectedTypes.RemoveAt(index);
    AfterTypesChanged();
    return true;
}

// ---- additional PCOs ----

CArrayEx<CZuPCO*> CZuReceiveEditModel::CandidatePCOs(int32_t index) const
{
    return m_work.GetCandidateAdditionalPCOs(index);
}

CArrayEx<CZuPCO*> CZuReceiveEditModel::ChoosablePCOs(int32_t index) const
{
    CArrayEx<CZuPCO*> out;
    for (CZuPCO* pco : CandidatePCOs(index))
        if (pco && !pco->IsHidden()) out.Add(pco);
    return out;
}

CZuPCO* CZuReceiveEditModel::InitialPCO(int32_t index) const
{
    if (index >= 0 && index < m_work.m_AdditionalPCOs.GetSize()) return m_work.m_AdditionalPCOs[index];
    // A hidden first candidate (a link layer below IP) would open the chooser on a PCO its list
    // does not hold: an empty choice.
    const CArrayEx<CZuPCO*> choosable = ChoosablePCOs(-1);
    return choosable.GetSize() ? choosable[0] : nullptr;
}

void CZuReceiveEditModel::SetAdditionalPCO(int32_t index, CZuPCO* pco)
{
    CArrayEx<CZuPCO*>& pcos = m_work.m_AdditionalPCOs;
    if (!pco || index < 0 || index > pcos.GetSize()) return;
    const bool existing = index < pcos.GetSize();
    m_changes.Add(std::make_unique<CZuMSChangeXPCO>(existing ? pcos[index] : nullptr, pco));
    if (existing)
        pcos[index] = pco;
    else
        pcos.Add(pco);
    AfterPCOsChanged();
}

int32_t CZuReceiveEditModel::DeletePCOs(const std::vector<int32_t>& selected)
{
    CArrayEx<CZuPCO*>& pcos = m_work.m_AdditionalPCOs;
    const std::vector<int32_t> rows = ZuValidRows(selected, pcos.GetSize());
    if (rows.empty()) return 0;
    // The PCOs are taken before any goes, and each goes by identity.
    std::vector<CZuPCO*> doomed;
    for (int32_t i : rows)
        doomed.push_back(pcos[i]);
    for (CZuPCO* pco : doomed) {
        for (int64_t i = 0; i < pcos.GetSize(); ++i)
            if (pcos[i] == pco) {
                m_changes.Add(std::make_unique<CZuMSChangeXPCO>(pco, nullptr));
                pcos.RemoveAt(i);
                break;
            }
    }
    AfterPCOsChanged();
    return static_cast<int32_t>(doomed.size());
}

std::vector<BYTE> CZuReceiveEditModel::CopyPCOs(const std::vector<int32_t>& selected) const
{
    CArrayEx<CZuPCO*> list;
    for (int32_t i : ZuValidRows(selected, m_work.m_AdditionalPCOs.GetSize()))
        list.Add(m_work.m_AdditionalPCOs[i]);
    if (list.GetSize() == 0) return {};
    CZuObjectPCOs object(list);
    return ZuStoreToBytes(object); // by value: every PCO as its name
}

bool ZuLoadPCOsPayload(const BYTE* data, size_t size, CArrayEx<CZuPCO*>& pcos)
{
    pcos.RemoveAll();
    if (!data || size == 0 || size > ZU_RECEIVE_PAYLOAD_MAX) return false;
    try {
        CZuObjectPCOs object;
        ZuLoadFromBytes(object, data, size);
        for (int64_t i = 0; i < object.m_PCOs.GetSize(); ++i)
            if (object.m_PCOs[i]) pcos.Add(object.m_PCOs[i]);
        return true;
    } catch (const CException&) {
    } catch (const std::exception&) {
    }
    pcos.RemoveAll();
    return false;
}

std::vector<int32_t> CZuReceiveEditModel::PastePCOs(const BYTE* data, size_t size)
{
    std::vector<int32_t> added;
    CArrayEx<CZuPCO*> pasted;
    if (!ZuLoadPCOsPayload(data, size, pasted)) return added;
    for (int64_t i = 0; i < pasted.GetSize(); ++i) {
        CZuPCO* pco = pasted[i];
        if (Holds(m_work.m_AdditionalPCOs, pco) || !Holds(CandidatePCOs(-1), pco)) continue;
        m_changes.Add(std::make_unique<CZuMSChangeXPCO>(nullptr, pco));
        m_work.m_AdditionalPCOs.Add(pco);
        added.push_back(static_cast<int32_t>(m_work.m_AdditionalPCOs.GetSize() - 1));
    }
    if (!added.empty()) AfterPCOsChanged();
    return added;
}

// ---- records ----

CRecords& CZuReceiveEditModel::Records(ZuReceiveList list)
{
    return list == ZuReceiveList::instanceKey ? m_work.m_InstanceKey : m_work.m_Assignments;
}

const CRecords& CZuReceiveEditModel::Records(ZuReceiveList list) const
{
    return list == ZuReceiveList::instanceKey ? m_work.m_InstanceKey : m_work.m_Assignments;
}

CRecord CZuReceiveEditModel::InitialRecord(ZuReceiveList list, int32_t index) const
{
    CRecord fresh;
    if (ZuExistingOrLastRecord(Records(list), index, fresh)) return fresh;
    if (m_work.m_ExpectedTypes.GetSize() == 0) return fresh;
    CZuGnrlzdPDUType type = m_work.m_ExpectedTypes[0];
    const CZuDTD* dtd = type.GetDTD();
    if (!dtd && type.IsWholePCO()) {
        // A whole PCO: the first of its types that the Receive delivers.
        const CArrayEx<CZuDTD*> delivered = m_work.CollectAccessibleDTDs(nullptr, nullptr, false);
        const CZuPCO* pco = type.GetPCO();
        for (int64_t i = 0; i < delivered.GetSize() && !dtd; ++i)
            if (delivered[i] && pco->FindRegisteredTypeOf(delivered[i])) dtd = delivered[i];
        if (!dtd && delivered.GetSize()) dtd = delivered[0];
    }
    fresh.m_pduType = type;
    fresh.m_nSameTypeIdx = -1;
    fresh.m_path = ZuDefaultFieldPath(dtd);
    return fresh;
}

int32_t CZuReceiveEditModel::SingleTypeFlag() const
{
    if (m_work.m_ExpectedTypes.GetSize() != 1 || m_work.m_AdditionalPCOs.GetSize() != 0) return 0;
    const CZuGnrlzdPDUType& t = m_work.m_ExpectedTypes[0];
    if (t.GetRegisteredType()) return 1;
    const CZuPCO* pco = t.GetPCO();
    return pco && pco->GetRegisteredTypeCount() == 1 ? 1 : 0;
}

CZuGnrlzdPDUTypes CZuReceiveEditModel::DeliverableTypes() const
{
    CZuGnrlzdPDUTypes types;
    for (int64_t i = 0; i < m_work.m_ExpectedTypes.GetSize(); ++i)
        types.Add(m_work.m_ExpectedTypes[i]);
    for (int64_t i = 0; i < m_work.m_AdditionalPCOs.GetSize(); ++i)
        if (m_work.m_AdditionalPCOs[i])
            types.Add(CZuGnrlzdPDUType(static_cast<const CZuPCO*>(m_work.m_AdditionalPCOs[i])));
    return types;
}

ZuRecordCommit CZuReceiveEditModel::CommitRecord(ZuReceiveList list, int32_t index, const CRecord& record)
{
    return ZuCommitAssRecord(Records(list), index, record, m_changes, 0, SingleTypeFlag(),
                             list == ZuReceiveList::instanceKey ? 1 : 0);
}

void CZuReceiveEditModel::TakeEditorChanges(const CZuMSChanges& editorChanges)
{
    for (const auto& change : editorChanges.m_Items)
        if (change) m_work.ApplyChange(*change, 0);
    m_changes.AppendClones(editorChanges);
    Revalidate();
}

int32_t CZuReceiveEditModel::DeleteRecords(ZuReceiveList list, const std::vector<int32_t>& selected)
{
    const int32_t removed = ZuDeleteAssRecords(Records(list), selected, m_changes, 0, SingleTypeFlag(),
                                               list == ZuReceiveList::instanceKey ? 1 : 0);
    if (removed) Revalidate();
    return removed;
}

CString CZuReceiveEditModel::DisableText(const CRecords& records, const std::vector<int32_t>& selected)
{
    for (int32_t i : ZuValidRows(selected, records.GetSize()))
        if (records[i].IsDisabled()) return "Enable";
    return "Disable";
}

void CZuReceiveEditModel::SetDisabled(ZuReceiveList list, const std::vector<int32_t>& selected,
                                      const CString& buttonText)
{
    ZuSetAssRecordsDisabled(Records(list), selected, buttonText);
}

std::vector<BYTE> CZuReceiveEditModel::CopyRecords(const CRecords& records, const std::vector<int32_t>& selected)
{
    CRecords copy;
    for (int32_t i : ZuValidRows(selected, records.GetSize()))
        copy.Add(records[i]);
    if (copy.GetSize() == 0) return {};
    return StoreRecords(copy);
}

bool ZuLoadAssesPayload(const BYTE* data, size_t size, CZuEngineRecords::CUDVarAsses& records)
{
    records.RemoveAll();
    if (!data || size == 0 || size > ZU_RECEIVE_PAYLOAD_MAX) return false;
    CZuSerializeFlagsScope byValue(ZuGetSerializeFlags() & ~ZU_SER_BY_HANDLE);
    try {
        CMemFile file(data, size);
        CArchive ar(&file, CArchive::load);
        ZuSerializeUDVarAsses(ar, records);
        if (ar.GetRemaining() == 0) return true;
    } catch (const CException&) {
    } catch (const std::exception&) {
    }
    records.RemoveAll();
    return false;
}

ZuRecordPaste ZuPasteAssRecords(CRecords& records, const BYTE* data, size_t size,
                                const std::function<bool(CRecord&)>& accept, CZuMSChanges& changes, int32_t forSend,
                                int32_t singleType, int32_t keyList)
{
    ZuRecordPaste result;
    CRecords pasted;
    if (!ZuLoadAssesPayload(data, size, pasted)) {
        result.incomplete = data && size;
        return result;
    }
    for (int64_t i = 0; i < pasted.GetSize(); ++i) {
        CRecord record = pasted[i];
        if (!accept(record)) continue;
        auto change = std::make_unique<CZuMSChangeVarAss>(forSend, singleType, keyList);
        change->m_New = record;
        changes.Add(std::move(change));
        records.Add(record);
        result.added.push_back(static_cast<int32_t>(records.GetSize() - 1));
    }
    result.incomplete = static_cast<int64_t>(result.added.size()) < pasted.GetSize();
    return result;
}

ZuRecordPaste CZuReceiveEditModel::PasteRecords(ZuReceiveList list, const BYTE* data, size_t size)
{
    const bool key = list == ZuReceiveList::instanceKey;
    const auto accept = [&](CRecord& record) {
        return m_vars && m_vars->Find(record.m_strVarName.GetString()) >= 0 &&
               m_work.CheckReceiveAssignment(record, m_vars, key);
    };
    ZuRecordPaste result =
        ZuPasteAssRecords(Records(list), data, size, accept, m_changes, 0, SingleTypeFlag(), key ? 1 : 0);
    if (result.added.empty()) return result;
    // The re-validation sorts the instance key: the new rows are found again by their records.
    CRecords added;
    for (int32_t i : result.added)
        added.Add(Records(list)[i]);
    Revalidate();
    result.added.clear();
    const CRecords& now = Records(list);
    std::vector<bool> taken(static_cast<size_t>(now.GetSize()), false);
    for (int64_t k = 0; k < added.GetSize(); ++k)
        for (int64_t i = now.GetSize() - 1; i >= 0; --i)
            if (!taken[static_cast<size_t>(i)] && now[i].m_strVarName == added[k].m_strVarName &&
                now[i].m_path.ToStr() == added[k].m_path.ToStr()) {
                taken[static_cast<size_t>(i)] = true;
                result.added.push_back(static_cast<int32_t>(i));
                break;
            }
    std::sort(result.added.begin(), result.added.end());
    return result;
}

// ---- adjustments ----

void CZuReceiveEditModel::AfterTypesChanged()
{
    m_work.PruneAdditionalPCOs(m_options ? *m_options : ZuGetMSOptions());
    AfterPCOsChanged();
}

void CZuReceiveEditModel::AfterPCOsChanged()
{
    m_work.ClearAuxTexts(m_vars, m_flowchart);
    Revalidate();
}

void CZuReceiveEditModel::Revalidate()
{
    m_work.ValidateAssignments(m_vars);
}

// ---- OK ----

CString CZuReceiveEditModel::AmbiguityQuestion(const CString& upper, const CString& alternatives,
                                               const CString& proposed)
{
    CString text = "The specified PCO set is ambiguous - ";
    text += ZuGetProductInfo().productName;
    CString rest;
    rest.Format(" cannot determine what PCO to use above %s.\nPossible alternatives are %s.\nTo resolve the ambiguity, "
                "one of them must be explicitly specified - e.g., added to the 'Additional PCO(s)...' list.\nAdd %s "
                "to the additional PCO list?\n\n\n(to disable this check go to Tools->Options and clear 'Check all "
                "ambiguities in 'Receive'' checkbox)",
                upper.GetString(), alternatives.GetString(), proposed.GetString());
    return text + rest;
}

bool CZuReceiveEditModel::CheckAmbiguity(const std::function<bool(const CString&)>& ask,
                                         const std::function<void(const CString&)>& tell)
{
    std::vector<const CZuPCO*> proposedBefore;
    for (;;) {
        std::unique_ptr<CZuExceptionDV> report;
        CZuPCO* proposal = m_findAmbiguity ? m_findAmbiguity(m_work, &report) : m_work.FindAmbiguityPCO(&report);
        auto* ambiguity = dynamic_cast<CZuProvider::CAmbiguityException*>(report.get());
        if (!proposal && !ambiguity) return true;
        const CString upper = ambiguity && ambiguity->GetPCO() ? CString(ambiguity->GetPCO()->GetIdText()) : CString();
        CArrayEx<CString> names;
        if (ambiguity)
            for (const CZuPCO* p : ambiguity->GetUpperPCOs())
                if (p) names.Add(p->GetIdText());
        const CString alternatives = ZuListAlternatives(names);
        const bool repeated =
            proposal && std::find(proposedBefore.begin(), proposedBefore.end(), proposal) != proposedBefore.end();
        if (!proposal || repeated || Holds(m_work.m_AdditionalPCOs, proposal)) {
            // Nothing new to propose: asking again would repeat the same question forever.
            CString text = "The specified PCO set is ambiguous - ";
            text += ZuGetProductInfo().productName;
            CString rest;
            rest.Format(" cannot determine what PCO to use above %s.\nPossible alternatives are %s.\nNo PCO can be "
                        "proposed that resolves the ambiguity: add one of them to the 'Additional PCO(s)...' list "
                        "yourself, or clear 'Check all ambiguities in 'Receive'' in Tools->Options.",
                        upper.GetString(), alternatives.GetString());
            if (tell) tell(text + rest);
            return false;
        }
        if (!ask || !ask(AmbiguityQuestion(upper, alternatives, CString("\"") + proposal->GetIdText() + "\"")))
            return false;
        proposedBefore.push_back(proposal);
        m_work.m_AdditionalPCOs.Add(proposal);
        m_work.ClearAuxTexts(m_vars, m_flowchart);
    }
}

// ---- rows ----

std::vector<ZuAssRow> ZuAssListRows(const CRecords& records, const CZuEngineRecords::CUDVars* vars,
                                    const CZuDataTypeIconIndexes* icons, bool receiveSide)
{
    std::vector<ZuAssRow> rows;
    rows.reserve(static_cast<size_t>(records.GetSize()));
    for (int64_t i = 0; i < records.GetSize(); ++i) {
        const CRecord& r = records[i];
        ZuAssRow row;
        if (vars && icons) {
            const int32_t at = vars->Find(r.m_strVarName.GetString());
            if (at >= 0) {
                const int image = icons->GetImageIndex(vars->GetAt(at).m_pDTD);
                row.image = image >= 0 ? image : 0;
            }
        }
        row.disabled = r.IsDisabled();
        row.variable = r.m_strVarName;
        row.field = r.GetFieldText();
        if (row.disabled) {
            if (receiveSide)
                row.variable = "// " + row.variable;
            else
                row.field = "// " + row.field;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
