#include "ui/widgets/app/CommandIds.h"

#include <wx/window.h>

#include <map>

namespace {
std::map<UINT, int>& ToWx()
{
    static std::map<UINT, int> map;
    return map;
}
std::map<int, UINT>& FromWx()
{
    static std::map<int, UINT> map;
    return map;
}
} // namespace

int ZuToWxId(UINT id)
{
    if (id < 0x7FFF) return int(id);
    auto it = ToWx().find(id);
    if (it != ToWx().end()) return it->second;
    const int wxId = wxWindow::NewControlId();
    ToWx()[id] = wxId;
    FromWx()[wxId] = id;
    return wxId;
}

UINT ZuFromWxId(int id)
{
    auto it = FromWx().find(id);
    return it == FromWx().end() ? UINT(id) : it->second;
}
