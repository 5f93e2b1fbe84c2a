#include "fieldtypes/http3/HTTP3Header.h"

#include "datatypes/model/ValueCasts.h"
#include "fieldtypes/tls/ConnectionState.h"
#include "fieldtypes/wrappers/StructKinds.h"

using namespace fieldtypes;

void CHTTP3HeaderVal::CopyValFrom(const CZuDV* src, DWORD copyFlags)
{
    CZuDVUnion::CopyValFrom(src, copyFlags);
    if (const auto* h = dynamic_cast<const CHTTP3HeaderVal*>(src)) m_resolved = h->m_resolved;
}

std::unique_ptr<CZuDV> CHTTP3Header::CreateDV(DWORD creationFlags, CZuDV* parent, int32_t idx) const
{
    return std::make_unique<CHTTP3HeaderVal>(const_cast<CHTTP3Header*>(this), creationFlags, parent, idx);
}

std::unique_ptr<CZuDTD> CHTTP3Header::Clone(BOOL deep) const
{
    std::unique_ptr<CHTTP3Header> copy(new CHTTP3Header(*this));
    if (deep) {
        CZuDTD::CloneSubDTDs(copy.get());
        // The alternatives' tables are made again from the clone's own alternatives.
        copy->ReRegister(copy.get());
    }
    return copy;
}

void CHTTP3Header::FormatValDecorations(const CZuDV* val, CString& text, DWORD dispFlags) const
{
    CTLVOneOfIEs::FormatValDecorations(val, text, dispFlags);
    if (dispFlags & (0x10 | 0x80)) return;
    const auto* u = ZuAsUnionDV(const_cast<CZuDV*>(val));
    const auto* line = u ? ZuAsStructuredDV(u->GetChosenVal()) : nullptr;
    if (line == nullptr || (FindSubVal(line, "Dynamic Index") == nullptr && FindSubVal(line, "Index") == nullptr))
        return;
    if (!text.IsEmpty()) text += ", ";
    const auto* hv = dynamic_cast<const CHTTP3HeaderVal*>(val);
    const CString resolved = hv ? hv->GetResolvedText() : CString();
    text += "dynamic value: ";
    text += resolved.IsEmpty() ? CString("unknown") : resolved;
}
