// Object identifier text and the registered arc-name tree.
#include "datatypes/text/ObjIdText.h"

#include "datatypes/text/ValueText.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

CZuOIDArcNode* CZuOIDArcNode::AddChild(int64_t arc, const char* id, const char* alias, int32_t registeredOnly,
                                       int32_t closed)
{
    m_children.push_back(std::make_unique<CZuOIDArcNode>(arc, id, alias, registeredOnly, closed));
    m_children.back()->m_pParent = this;
    return m_children.back().get();
}

const CZuOIDArcNode* CZuOIDArcNode::FindChild(int64_t arc) const
{
    for (const auto& c : m_children)
        if (c->m_nArc == arc) return c.get();
    return nullptr;
}

const CZuOIDArcNode* CZuOIDArcNode::FindChildByName(const char* name) const
{
    for (const auto& c : m_children) {
        const CString id = c->GetId();
        const CString alias = c->GetAlias();
        if ((!id.IsEmpty() && ZuStrICmp(id, name) == 0) || (!alias.IsEmpty() && ZuStrICmp(alias, name) == 0))
            return c.get();
    }
    return nullptr;
}

const CZuOIDArcNode* CZuOIDArcNode::GetRoot()
{
    static const CZuOIDArcNode* s_root = [] {
        auto* root = new CZuOIDArcNode(0, nullptr, nullptr, 1, 0);
        CZuOIDArcNode* itu = root->AddChild(0, "itu-t", "ccitt", 1, 0);
        CZuOIDArcNode* rec = itu->AddChild(0, "recommendation", nullptr, 1, 0);
        for (int32_t i = 1; i <= 26; ++i) {
            const char letter[2] = {static_cast<char>('a' + i - 1), 0};
            rec->AddChild(i, letter, nullptr, 0, 0);
        }
        itu->AddChild(1, "question", nullptr, 0, 0);
        itu->AddChild(2, "administration", nullptr, 0, 0);
        itu->AddChild(3, "network-operator", nullptr, 0, 0);
        itu->AddChild(4, "identified-organization", nullptr, 0, 0);
        itu->AddChild(34, "Nokia-MAP-extensions", nullptr, 0, 1);
        CZuOIDArcNode* iso = root->AddChild(1, "iso", nullptr, 1, 0);
        iso->AddChild(0, "standard", nullptr, 0, 0);
        iso->AddChild(1, "registration-authority", nullptr, 0, 0);
        iso->AddChild(2, "member-body", nullptr, 0, 0);
        iso->AddChild(3, "identified-organization", nullptr, 0, 0);
        root->AddChild(2, "joint-iso-itu-t", "joint-iso-ccitt", 0, 0);
        return root;
    }();
    return s_root;
}

namespace {

void TrimLeft(std::string& s)
{
    size_t i = 0;
    while (i < s.size() && isspace(static_cast<unsigned char>(s[i]))) ++i;
    s.erase(0, i);
}

void Trim(std::string& s)
{
    TrimLeft(s);
    while (!s.empty() && isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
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
            comp.ident = CZuIdentified(name.c_str());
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

void ZuObjIdArcNames(const CZuOIDArcNode* root, const std::vector<CZuDVObjId::CComponent>& arcs, int32_t first,
                     int32_t end, std::vector<CString>& out)
{
    const CZuOIDArcNode* node = root;
    for (int32_t i = first; i < end && i < static_cast<int32_t>(arcs.size()); ++i) {
        node = node->FindChild(static_cast<int64_t>(arcs[static_cast<size_t>(i)].nArc));
        if (!node) return;
        out.push_back(node->GetId());
    }
}

CString ZuObjIdToStr(const std::vector<CZuDVObjId::CComponent>& arcs, int32_t count, BOOL named)
{
    const int32_t n = count < 0 ? static_cast<int32_t>(arcs.size()) : std::min<int32_t>(count, static_cast<int32_t>(arcs.size()));
    std::vector<CString> treeNames;
    if (named) ZuObjIdArcNames(CZuOIDArcNode::GetRoot(), arcs, 0, n, treeNames);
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
        if (name.IsEmpty()) throw CZuExceptionDV(val, 61254);
        const CZuOIDArcNode* node = CZuOIDArcNode::GetRoot();
        for (const CZuDVObjId::CComponent& a : val->Components()) {
            node = node ? node->FindChild(static_cast<int64_t>(a.nArc)) : nullptr;
            if (!node) break;
        }
        const CZuOIDArcNode* child = node ? node->FindChildByName(name) : nullptr;
        if (!child) {
            const CString from = ZuObjIdToStr(val->Components(), -1, TRUE);
            throw CZuExceptionDV(val, 61253, static_cast<const char*>(name), static_cast<const char*>(from));
        }
        c.nArc = static_cast<uint64_t>(child->GetArc());
    }
    val->Components().push_back(c);
}

BOOL ZuObjIdFromStr(CZuDVObjId* val, const char* text)
{
    std::vector<CZuDVObjId::CComponent> comps;
    if (!ZuParseObjIdText(text, comps)) return FALSE;
    val->Components().clear();
    for (const auto& c : comps) ZuObjIdAddComponent(val, c);
    val->MarkChanged(1);
    return TRUE;
}

void ZuObjIdCheckArcs(const CZuDVObjId* val)
{
    if (!(val->GetDTD()->GetFlags() & 0x10)) return;
    const auto& arcs = val->Components();
    const CZuOIDArcNode* node = CZuOIDArcNode::GetRoot();
    for (size_t i = 0; i < arcs.size() && node; ++i) {
        const CZuOIDArcNode* child = node->FindChild(static_cast<int64_t>(arcs[i].nArc));
        if (!child && node->IsRegisteredOnly()) {
            const CString from = ZuObjIdToStr(arcs, static_cast<int32_t>(i), TRUE);
            throw CZuExceptionDV(val, 61251, static_cast<int32_t>(arcs[i].nArc), static_cast<const char*>(from));
        }
        node = child;
    }
}
