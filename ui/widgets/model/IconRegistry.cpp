#include "ui/widgets/model/IconRegistry.h"

#include <algorithm>
#include <map>

// The generated table: kZuEmbeddedIcons, an array of {id, size, data, length}.
#include "ui/widgets/icons/IconTable.inc"

namespace {
std::map<UINT, std::vector<CIconPng>>& Table()
{
    static std::map<UINT, std::vector<CIconPng>> table = [] {
        std::map<UINT, std::vector<CIconPng>> t;
        for (const auto& e : kZuEmbeddedIcons)
            t[e.id].push_back(CIconPng{e.size, e.data, e.length});
        for (auto& [id, list] : t)
            std::sort(list.begin(), list.end(), [](const CIconPng& a, const CIconPng& b) { return a.size < b.size; });
        return t;
    }();
    return table;
}
} // namespace

std::vector<CIconPng> ZuIconPngs(UINT id)
{
    auto it = Table().find(id);
    return it == Table().end() ? std::vector<CIconPng>{} : it->second;
}

const CIconPng* ZuFindIconPng(UINT id, int size)
{
    auto it = Table().find(id);
    if (it == Table().end() || it->second.empty()) return nullptr;
    for (const CIconPng& png : it->second)
        if (png.size >= size) return &png;
    return &it->second.back();
}

void ZuRegisterIconPng(UINT id, int size, const unsigned char* data, size_t length)
{
    auto& list = Table()[id];
    list.push_back(CIconPng{size, data, length});
    std::sort(list.begin(), list.end(), [](const CIconPng& a, const CIconPng& b) { return a.size < b.size; });
}
