// Object identifier text and the registered arc-name tree.
#include "datatypes/text/ObjIdText.h"

#include "datatypes/text/ValueText.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void TrimLeft(std::string& s)
{
    size_t i = 0;
    while (i < s.size() && isspace(static_cast<unsigned char>(s[i])))
        ++i;
    s.erase(0, i);
}

void Trim(std::string& s)
{
    TrimLeft(s);
    while (!s.empty() && isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
}

std::string TakeToken(std::string& rest)
{
    const size_t end = rest.find_first_of(" \t");
    std::string token = rest.substr(0, end);
    rest.erase(0, end == std::string::npos ? rest.size() : end);
    TrimLeft(rest);
    return token;
}

// The number of a well-known arc name at its position, or -1.
int64_t WellKnownArc(const std::string& name, const std::vector<CZuDVObjId::CComponent>& before)
{
    const char* n = name.c_str();
    if (before.empty()) {
        if (ZuStrICmp(n, "ccitt") == 0 || ZuStrICmp(n, "itu-t") == 0) return 0;
        if (ZuStrICmp(n, "iso") == 0) return 1;
        if (ZuStrICmp(n, "joint-iso-ccitt") == 0 || ZuStrICmp(n, "joint-iso-itu-t") == 0) return 2;
        return -1;
    }
    if (before.size() == 1 && before[0].nArc == 0) {
        static const char* const kNames[] = {"recommendation", "question", "administration", "network-operator"};
        for (int64_t i = 0; i < 4; ++i)
            if (ZuStrICmp(n, kNames[i]) == 0) return i;
        return -1;
    }
    if (before.size() == 2 && before[0].nArc == 0 && before[1].nArc == 0 && name.size() == 1 && n[0] >= 'a' &&
        n[0] <= 'z')
        return n[0] - 'a' + 1;
    return -1;
}

// A decimal number at the start of text; false on overflow, a negative number or no digits.
bool ReadArc(const char* text, uint64_t& arc, const char*& end)
{
    char* e = nullptr;
    errno = 0;
    const long long v = strtoll(text, &e, 10);
    end = e;
    if (e == text || errno == ERANGE || v < 0) return false;
    arc = static_cast<uint64_t>(v);
    return true;
}

} // namespace

int32_t ZuParseObjIdText(const char* text, std::vector<CZuDVObjId::CComponent>& out)
{
    std::string rest(text ? text : "");
    Trim(rest);
    if (!rest.empty() && rest.front() == '{') rest.erase(0, 1);
    if (!rest.empty() && rest.back() == '}') rest.pop_back();
    TrimLeft(rest);
    std::vector<CZuDVObjId::CComponent> comps;
    while (!rest.empty()) {
        std::string token = TakeToken(rest);
        CZuDVObjId::CComponent comp;
        comp.nArc = ZU_OBJID_NO_NUMBER;
        if (isalpha(static_cast<unsigned char>(token[0]))) {
            if (!rest.empty() && rest.front() == '(') token += TakeToken(rest);
            const size_t nameEnd = token.find_first_of(" \t(");
            const std::string name = token.substr(0, nameEnd);
            token.erase(0, name.size());
            TrimLeft(token);
            comp.ident = CZuIdentified(CString(name.c_str()), CString(), CString(), CZuDocReference());
            if (!token.empty() && token.front() == '(') {
                token.erase(0, 1);
                TrimLeft(token);
                const char* end = nullptr;
                if (!ReadArc(token.c_str(), comp.nArc, end) || *end != ')') return 0;
            } else {
                const int64_t arc = WellKnownArc(name, comps);
                if (arc < 0) return 0;
                comp.nArc = static_cast<uint64_t>(arc);
            }
        } else {
            const char* end = nullptr;
            if (!ReadArc(token.c_str(), comp.nArc, end) || *end != '\0') return 0;
        }
        comps.push_back(comp);
    }
    out.insert(out.end(), comps.begin(), comps.end());
    return 1;
}

void ZuObjIdArcNames(const CZuOIDArcTree* root, const std::vector<CZuDVObjId::CComponent>& arcs, int32_t first,
                     int32_t end, std::vector<CString>& out)
{
    const CZuOIDArcTree* node = root;
    for (int32_t i = first; i < end && i < static_cast<int32_t>(arcs.size()); ++i) {
        node = node->FindChild(arcs[static_cast<size_t>(i)].nArc);
        if (!node) return;
        out.push_back(node->Node().ident.GetId());
    }
}

CString ZuObjIdToStr(const std::vector<CZuDVObjId::CComponent>& arcs, int32_t count, BOOL named)
{
    const int32_t n =
        count < 0 ? static_cast<int32_t>(arcs.size()) : std::min<int32_t>(count, static_cast<int32_t>(arcs.size()));
    std::vector<CString> treeNames;
    if (named) ZuObjIdArcNames(CZuOIDArcTree::Get(), arcs, 0, n, treeNames);
    CString text;
    for (int32_t i = 0; i < n; ++i) {
        const CZuDVObjId::CComponent& c = arcs[static_cast<size_t>(i)];
        if (i > 0) text += " ";
        CString name;
        if (named) {
            name = c.ident.GetId();
            if (name.IsEmpty() && i < static_cast<int32_t>(treeNames.size())) name = treeNames[static_cast<size_t>(i)];
        }
        if (name.IsEmpty())
            text.AppendFormat("%llu", static_cast<unsigned long long>(c.nArc));
        else
            text.AppendFormat("%s(%llu)", static_cast<const char*>(name), static_cast<unsigned long long>(c.nArc));
    }
    return text;
}

void ZuObjIdAddComponent(CZuDVObjId* val, const CZuDVObjId::CComponent& comp)
{
    CZuDVObjId::CComponent c = comp;
    if (c.nArc == ZU_OBJID_NO_NUMBER) {
        const CString name = c.ident.GetId();
        if (name.IsEmpty()) throw CZuExceptionDV(val, ZuErr::emptyArc);
        const CZuOIDArcTree* node = CZuOIDArcTree::Get();
        for (const CZuDVObjId::CComponent& a : val->Components()) {
            node = node ? node->FindChild(a.nArc) : nullptr;
            if (!node) break;
        }
        const CZuOIDArcTree* child = node ? node->FindChildByName(name) : nullptr;
        if (!child) {
            const CString from = ZuObjIdToStr(val->Components(), -1, TRUE);
            throw CZuExceptionDV(val, ZuErr::unknownArcName, static_cast<const char*>(name),
                                 static_cast<const char*>(from));
        }
        c.nArc = child->Node().nArc;
    }
    val->Components().push_back(c);
}

BOOL ZuObjIdFromStr(CZuDVObjId* val, const char* text)
{
    std::vector<CZuDVObjId::CComponent> comps;
    if (!ZuParseObjIdText(text, comps)) return FALSE;
    val->Components().clear();
    for (const auto& c : comps)
        ZuObjIdAddComponent(val, c);
    val->MarkChanged(1);
    return TRUE;
}

void ZuObjIdCheckArcs(const CZuDVObjId* val)
{
    if (!(val->GetDTD()->GetFlags() & 0x10)) return;
    const auto& arcs = val->Components();
    const CZuOIDArcTree* node = CZuOIDArcTree::Get();
    for (size_t i = 0; i < arcs.size() && node; ++i) {
        const CZuOIDArcTree* child = node->FindChild(arcs[i].nArc);
        if (!child && node->Node().nRegisteredOnly) {
            const CString from = ZuObjIdToStr(arcs, static_cast<int32_t>(i), TRUE);
            throw CZuExceptionDV(val, ZuErr::arcNotPermitted, static_cast<int32_t>(arcs[i].nArc),
                                 static_cast<const char*>(from));
        }
        node = child;
    }
}

void CZuDVObjId::AddComponent(const CComponent& comp)
{
    ZuObjIdAddComponent(this, comp);
}

void CZuDVObjId::CheckArcs() const
{
    ZuObjIdCheckArcs(this);
}
