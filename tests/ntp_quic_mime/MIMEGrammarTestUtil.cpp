#include "MIMEGrammarTestUtil.h"

namespace mimetest {

const CZuDV* Sub(const CZuDV* val, const char* name)
{
    if (!val) return nullptr;
    if (const auto* u = ZuAsUnionDV(val)) {
        if (std::string(name) == ".*") return u->GetChosenVal();
        const CZuDTDMembered* d = u->GetDTD()->AsMembered();
        if (u->GetChosen() < 0 || d->GetMbr(u->GetChosen()).ident.GetId() != CString(name)) return nullptr;
        return u->GetChosenVal();
    }
    const auto* s = ZuAsStructuredDV(val);
    if (!s) return nullptr;
    const int32_t idx = s->GetDTD()->AsMembered()->GetMbrIdxByName(name);
    return idx >= 0 ? s->GetSubVal(idx) : nullptr;
}

const CZuDV* At(const CZuDV* val, const std::string& path)
{
    size_t from = 0;
    while (val && from <= path.size()) {
        const size_t slash = path.find('/', from);
        const std::string name = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        if (name.empty()) break;
        if (!name.empty() && name[0] >= '0' && name[0] <= '9') {
            const auto* a = ZuAsArrayDV(val);
            const int idx = std::stoi(name);
            val = a && idx < a->GetSize() ? a->GetElement(idx) : nullptr;
        } else {
            val = Sub(val, name.c_str());
        }
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    return val;
}

std::string Chosen(const CZuDV* val)
{
    const auto* u = ZuAsUnionDV(val);
    if (!u || u->GetChosen() < 0) return "";
    return u->GetDTD()->AsMembered()->GetMbr(u->GetChosen()).ident.GetId().GetString();
}

} // namespace mimetest
