#include "ui/flowchart_editor/model/StateEditorRules.h"

std::vector<CZuExclusionEntry> ZuExclusionEntries(const CZuTIDArray<CZuSDLNodeInt>& states,
                                                  const CZuTIDArray<CZuSDLState>& infos, const CTID& edited)
{
    const CZuSDLState* own = infos.GetByTID(edited);
    const bool editedAny = own && own->m_Any;
    std::vector<CZuExclusionEntry> out;
    for (int32_t i = 0; i < states.GetSize(); ++i) {
        const CZuSDLNodeInt& s = *states[i];
        const CZuSDLState* info = infos.GetByTID(s.m_TID);
        if ((info && info->m_Any) || s.m_TID == edited) continue;
        out.push_back({s.m_TID, s.m_Name, editedAny && own->m_Except.GetByTID(s.m_TID) != nullptr});
    }
    return out;
}

std::vector<CTID> ZuCheckedExclusions(const std::vector<CZuExclusionEntry>& entries)
{
    std::vector<CTID> out;
    for (const CZuExclusionEntry& e : entries)
        if (e.checked) out.push_back(e.state);
    return out;
}
