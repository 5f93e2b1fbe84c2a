// The type a path reaches, and member and alternative look-ups with patterns.
#include "datatypes/paths/TypePaths.h"

#include "foundation/script/ScriptIds.h"
#include "foundation/text/StringHelpers.h"

#include <cstring>

namespace {

bool IsDigits(const char* s)
{
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

} // namespace

int32_t ZuFindMbrIdx(const CZuDTDMembered* dtd, const char* name, const CZuDV* val)
{
    if (!ZuLooksLikeRegExp(name)) return dtd->GetMbrIdxByName(name);
    const std::shared_ptr<const CZuRegExp> re = CZuRegExp::Get(name);
    if (!re) return -1;
    for (int32_t i = 0; i < dtd->GetMbrCount(); ++i) {
        if (val && !val->GetSubValAt(i)) continue;
        const CString id = dtd->GetMbr(i).GetId();
        if (re->Match(id) || re->Match(ZuVBizeId(id))) return i;
    }
    return -1;
}

int32_t ZuFindAltIdx(const CZuDTDAny* dtd, const char* name, const CZuDVAny* val)
{
    const std::vector<CZuDTD*>& alts = dtd->GetRegisteredDTDs();
    if (!ZuLooksLikeRegExp(name)) {
        for (size_t i = 0; i < alts.size(); ++i)
            if (ZuVBizeIdEqual(alts[i]->GetKindName(), name)) return static_cast<int32_t>(i);
        return -1;
    }
    const std::shared_ptr<const CZuRegExp> re = CZuRegExp::Get(name);
    if (!re) return -1;
    for (size_t i = 0; i < alts.size(); ++i) {
        if (val && (!val->GetContained() || val->GetContained()->GetDTD() != alts[i])) continue;
        if (re->Match(alts[i]->GetKindName())) return static_cast<int32_t>(i);
    }
    return -1;
}

CZuDTD* ZuGetSubDTDByPath(const CZuDTD* start, const CZuValPath& path, DWORD flags, int32_t* stoppedOpen)
{
    if (stoppedOpen) *stoppedOpen = 0;
    CZuDTD* dtd = const_cast<CZuDTD*>(start);
    for (int64_t d = 0; d < path.GetSize() && dtd; ++d) {
        const CString& s = path[d];
        if (ZuIsRawDataStep(s) || ZuStrayStepCode(s)) {
            dtd = dtd->GetDefaultPlaceHolder();
            continue;
        }
        if (CZuDTDArray* arr = dtd->AsArray(); arr && (ZuIsMatchAllStep(s) || IsDigits(s))) {
            dtd = arr->GetElementDTD();
            continue;
        }
        CZuDTD* next = nullptr;
        bool searched = false;
        if (CZuDTDMembered* m = dtd->AsMembered()) {
            searched = true;
            const bool extName = strncmp(s, "extension", 9) == 0 || strncmp(s, "...extension", 12) == 0;
            if (extName && m->IsExtensible() &&
                (strcmp(s, m->GetExtPlaceName(1)) == 0 || strcmp(s, m->GetExtPlaceName(0)) == 0)) {
                CZuDTD* ext = nullptr;
                if (CZuDTDUnion* u = dtd->AsUnion())
                    ext = u->GetDefaultAltDTD();
                else if (CZuDTDStruct* st = dtd->AsStruct())
                    ext = st->GetDefaultAltDTD();
                next = ext ? ext : dtd->GetDefaultPlaceHolder();
            } else {
                const int32_t idx = ZuFindMbrIdx(m, s);
                if (idx >= 0) next = m->GetMbr(idx).pDTD;
            }
            if (!next && (flags & ZU_TYPEPATH_STOP_AT_OPEN) && m->GetKindExtra()) {
                if (stoppedOpen) *stoppedOpen = 1;
                return dtd;
            }
        } else if (CZuDTDAny* any = dtd->AsAny()) {
            searched = true;
            const int32_t idx = ZuFindAltIdx(any, s);
            if (idx >= 0) next = any->GetRegisteredDTDs()[static_cast<size_t>(idx)];
            if (!next && (flags & ZU_TYPEPATH_STOP_AT_OPEN)) {
                if (stoppedOpen) *stoppedOpen = 1;
                return dtd;
            }
        }
        if (!searched) {
            if (flags & ZU_TYPEPATH_NULL_ON_FAIL) return nullptr;
            ZuThrowDispError(DISP_E_TYPEMISMATCH);
        }
        if (!next) {
            if (ZuLooksLikeRegExp(s)) {
                const std::shared_ptr<const CZuRegExp> re = CZuRegExp::Get(s);
                if (re && re->Match("")) continue; // the step is skipped
            }
            if (flags & ZU_TYPEPATH_NULL_ON_FAIL) return nullptr;
            ZuThrowDispError(DISP_E_MEMBERNOTFOUND);
        }
        dtd = next;
    }
    return dtd;
}

CZuDTD* CZuDTD::GetSubDTDByPath(const CZuValPath& path, DWORD flags, int32_t* stoppedOpen) const
{
    return ZuGetSubDTDByPath(this, path, flags, stoppedOpen);
}

int32_t CZuDTDMembered::FindMbrIdx(const char* name, const CZuDV* val) const
{
    return ZuFindMbrIdx(this, name, val);
}

int32_t CZuDTDAny::FindAltIdx(const char* name, const CZuDVAny* val) const
{
    return ZuFindAltIdx(this, name, val);
}
