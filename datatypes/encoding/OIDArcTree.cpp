// The arc-name tree of object identifiers and its fixed registered nodes.
#include "datatypes/encoding/OIDArcTree.h"

#include "datatypes/model/DV.h"
#include "platform/String.h"

#include <mutex>

namespace {

CZuOIDArcNode ZuArcNode(uint64_t arc, const char* id, const char* alias, int32_t registeredOnly, int32_t closed)
{
    CZuOIDArcNode n;
    n.nArc = arc;
    n.ident = CZuIdentified(id, alias);
    n.nRegisteredOnly = registeredOnly;
    n.nClosed = closed;
    return n;
}

void ZuBuildArcTree(CZuOIDArcTree& root)
{
    static const char* const kLetters[26] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                             "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
    root.SetValue(ZuArcNode(0, nullptr, nullptr, 1, 0));
    CZuOIDArcTree* itu = root.AddChild(ZuArcNode(0, "itu-t", "ccitt", 1, 0));
    CZuOIDArcTree* rec = itu->AddChild(ZuArcNode(0, "recommendation", nullptr, 1, 0));
    for (uint64_t i = 0; i < 26; ++i)
        rec->AddChild(ZuArcNode(i + 1, kLetters[i], nullptr, 0, 0));
    itu->AddChild(ZuArcNode(1, "question", nullptr, 0, 0));
    itu->AddChild(ZuArcNode(2, "administration", nullptr, 0, 0));
    itu->AddChild(ZuArcNode(3, "network-operator", nullptr, 0, 0));
    itu->AddChild(ZuArcNode(4, "identified-organization", nullptr, 0, 0));
    itu->AddChild(ZuArcNode(34, "Nokia-MAP-extensions", nullptr, 0, 1));
    CZuOIDArcTree* iso = root.AddChild(ZuArcNode(1, "iso", nullptr, 1, 0));
    iso->AddChild(ZuArcNode(0, "standard", nullptr, 0, 0));
    iso->AddChild(ZuArcNode(1, "registration-authority", nullptr, 0, 0));
    iso->AddChild(ZuArcNode(2, "member-body", nullptr, 0, 0));
    iso->AddChild(ZuArcNode(3, "identified-organization", nullptr, 0, 0));
    root.AddChild(ZuArcNode(2, "joint-iso-itu-t", "joint-iso-ccitt", 0, 0));
}

std::once_flag g_arcTreeOnce;

} // namespace

CZuOIDArcTree* CZuOIDArcTree::Get()
{
    static CZuOIDArcTree* s_tree = nullptr;
    std::call_once(g_arcTreeOnce, [] {
        static CZuOIDArcTree s_root;
        ZuBuildArcTree(s_root);
        s_tree = &s_root;
    });
    return s_tree;
}

// Built when the program starts (or at first use before that).
static const bool g_arcTreeAtStartup = (CZuOIDArcTree::Get(), true);

CZuOIDArcTree* CZuOIDArcTree::AddChild(const CZuOIDArcNode& value)
{
    auto* child = new CZuOIDArcTree(value);
    InsertChild(child, -1);
    return child;
}

CZuOIDArcTree* CZuOIDArcTree::FindChild(uint64_t arc) const
{
    for (int64_t i = 0; i < GetChildCount(); ++i) {
        auto* c = static_cast<CZuOIDArcTree*>(GetChild(i));
        if (c && c->GetValue().nArc == arc) return c;
    }
    return nullptr;
}

CZuOIDArcTree* CZuOIDArcTree::FindChildByName(const char* name) const
{
    if (!name || !*name) return nullptr;
    for (int64_t i = 0; i < GetChildCount(); ++i) {
        auto* c = static_cast<CZuOIDArcTree*>(GetChild(i));
        if (!c) continue;
        const CZuIdentified& id = c->GetValue().ident;
        if ((id.GetIdText() && ZuStrICmp(id.GetIdText(), name) == 0) ||
            (id.GetAliasText() && ZuStrICmp(id.GetAliasText(), name) == 0))
            return c;
    }
    return nullptr;
}

void CZuOIDArcTree::InsertPath(const std::vector<CArc>& arcs, size_t depth, BOOL force)
{
    CZuOIDArcTree* node = this;
    for (size_t i = depth; i < arcs.size(); ++i) {
        const CArc& a = arcs[i];
        CZuOIDArcTree* child = node->FindChild(a.nArc);
        const bool refused = child ? (child->GetValue().nClosed && !force) : node->GetValue().nRegisteredOnly != 0;
        if (refused) {
            CString before;
            for (size_t k = 0; k < i; ++k)
                before.AppendFormat(k ? " %llu" : "%llu", static_cast<unsigned long long>(arcs[k].nArc));
            throw CZuExceptionDV(nullptr, ZuErr::arcNotPermitted, static_cast<int32_t>(a.nArc),
                                 static_cast<const char*>(before));
        }
        if (child) {
            const CZuIdentified& id = child->GetValue().ident;
            if (a.pszName && *a.pszName && (!id.GetIdText() || !*id.GetIdText()))
                child->GetValue().ident = CZuIdentified(CString(a.pszName), CString(), CString(), CZuDocReference());
        } else {
            CZuOIDArcNode n;
            n.nArc = a.nArc;
            if (a.pszName && *a.pszName)
                n.ident = CZuIdentified(CString(a.pszName), CString(), CString(), CZuDocReference());
            child = node->AddChild(n);
        }
        node = child;
    }
}
