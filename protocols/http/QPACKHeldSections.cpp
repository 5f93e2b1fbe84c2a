#include "protocols/http/QPACKHeldSections.h"

#include "fieldtypes/fieldtypes.h"

namespace http3streams {

void CQPACKHeldSectionVal::CopyValFrom(const CZuDV* src, DWORD copyFlags)
{
    CZuDVStruct::CopyValFrom(src, copyFlags);
    if (const auto* h = dynamic_cast<const CQPACKHeldSectionVal*>(src)) m_state = h->m_state;
}

std::unique_ptr<CZuDV> CQPACKHeldSection::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CQPACKHeldSectionVal>(const_cast<CQPACKHeldSection*>(this), creationFlags, parent, idx);
}

std::unique_ptr<CZuDTD> CQPACKHeldSection::Clone(BOOL deep) const
{
    return fieldtypes::CloneDTD(*this, deep);
}

CString BlockedSectionText(int64_t requiredInsertCount, int64_t insertsReceived)
{
    CString text;
    text.Format("blocked: Required Insert Count %lld above %lld inserts received",
                static_cast<long long>(requiredInsertCount), static_cast<long long>(insertsReceived));
    return text;
}

} // namespace http3streams
