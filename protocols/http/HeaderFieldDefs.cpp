#include "protocols/http/HeaderFieldDefs.h"

#include <cstring>

int32_t CHeaderFieldDefs::Append(const CHeaderFieldDef& def)
{
    m_defs.push_back(def);
    return static_cast<int32_t>(m_defs.size()) - 1;
}

int32_t CHeaderFieldDefs::AppendIndexed(const CHeaderFieldDef& def)
{
    const int32_t at = Append(def);
    m_index[def.GetIdText()] = at;
    return at;
}

const CHeaderFieldDef* CHeaderFieldDefs::Find(const char* id) const
{
    if (!id) return nullptr;
    const auto it = m_index.find(id);
    if (it != m_index.end()) return &m_defs[static_cast<size_t>(it->second)];
    // Definitions appended without the index are found by a scan.
    for (const CHeaderFieldDef& d : m_defs)
        if (std::strcmp(d.GetIdText(), id) == 0) return &d;
    return nullptr;
}
