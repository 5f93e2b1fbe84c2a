#include "app/core/MenuIconRules.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// The main toolbar's buttons and their icons.
constexpr std::pair<uint32_t, uint32_t> kToolbarIcons[] = {
    {35008, 283}, {57601, 188}, {57603, 190}, {57643, 280}, {57644, 281}, {34871, 157},
    {32771, 148}, {32780, 194}, {34848, 324}, {32776, 202}, {32778, 206},
};

// The icons of the commands without a toolbar button.
constexpr std::pair<uint32_t, uint32_t> kCommandIcons[] = {
    {1036, 201},  {1121, 349},  {32777, 204}, {32779, 282}, {32786, 190}, {32793, 256}, {32804, 198}, {32805, 201},
    {32832, 216}, {32840, 188}, {32846, 131}, {32847, 133}, {32849, 185}, {32850, 337}, {32853, 252}, {34814, 337},
    {34848, 348}, {34849, 288}, {34850, 305}, {34871, 157}, {34900, 284}, {34901, 216}, {34903, 289}, {34904, 290},
    {34922, 299}, {34924, 300}, {34925, 302}, {34950, 355}, {34951, 356}, {34955, 358}, {34957, 285}, {34958, 312},
    {34960, 301}, {34963, 286}, {34965, 326}, {34966, 327}, {34967, 188}, {40002, 294}, {57632, 216}, {57634, 336},
    {57635, 352}, {57636, 350}, {57637, 339}, {57640, 287}, {57643, 280}, {57644, 281}, {57664, 208},
};

constexpr uint32_t kStateIcons[20] = {267, 268, 269, 270, 310, 148, 320, 328, 268, 269,
                                      295, 296, 297, 298, 311, 148, 321, 329, 296, 297};

template <size_t N> uint32_t Lookup(const std::pair<uint32_t, uint32_t> (&table)[N], uint32_t id)
{
    auto it = std::find_if(std::begin(table), std::end(table), [id](const auto& e) { return e.first == id; });
    return it == std::end(table) ? 0 : it->second;
}

// The extension of a path in lower case, "." included; empty when the file name has none.
CString LowerExtension(const CString& path)
{
    const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    const int dot = path.ReverseFind('.');
    if (dot < 0 || dot < slash) return CString();
    CString ext = path.Mid(dot);
    ext.MakeLower();
    return ext;
}

} // namespace

uint32_t ZuMainToolbarIcon(uint32_t id)
{
    return Lookup(kToolbarIcons, id);
}

uint32_t ZuToolbarStateIcon(int32_t index)
{
    return index >= 0 && index < 20 ? kStateIcons[index] : 0;
}

int32_t ZuOutputButtonStateIndex(int32_t level, bool filtered)
{
    const int32_t held = level < -1 ? -1 : (level > 8 ? 8 : level);
    return held + 1 + (filtered ? 10 : 0);
}

CZuMenuIconAnswer ZuMenuIconQuery(uint32_t id, int32_t state, const CString& recentPath)
{
    CZuMenuIconAnswer a;
    // The pane toggles show their check marks only.
    if (id == 32771 || id == 32780 || id == 32845 || id == 35772) return a;
    // The code-generation language choices.
    if (id >= 34939 && id <= 34948) {
        a.noIcon = true;
        return a;
    }
    // The three commands with their own lists: the index is the state.
    if (id == 34964 || id == 34968 || id == 32776) {
        a.source = id == 34964   ? EZuMenuIconSource::FilterList
                   : id == 34968 ? EZuMenuIconSource::TimestampsList
                                 : EZuMenuIconSource::RunList;
        a.index = std::clamp(state, 0, 2);
        return a;
    }
    if (state == kZuMenuIconDisabled) return a;
    if (id >= 57616 && id <= 57631) {
        const CString ext = LowerExtension(recentPath);
        if (ext == ".qdl") {
            a.source = EZuMenuIconSource::SharedFlowchart;
            a.hot = state == kZuMenuIconHot;
        } else {
            a.source = EZuMenuIconSource::SharedExtension;
            a.extension = ext;
        }
        return a;
    }
    if (id >= 34912 && id <= 34921) {
        a.source = EZuMenuIconSource::ToolbarStates;
        a.index = static_cast<int32_t>(id - 34912);
        a.hot = state == kZuMenuIconHot;
        a.checkMark = true;
        return a;
    }
    if ((id >= 34975 && id <= 35007) || state != kZuMenuIconNormal) return a;
    if (const uint32_t icon = ZuMainToolbarIcon(id)) {
        a.source = EZuMenuIconSource::IconId;
        a.iconId = icon;
        return a;
    }
    if (id == 34928) {
        a.source = EZuMenuIconSource::IconId;
        a.iconId = 149;
        a.checkMark = true;
        return a;
    }
    if (const uint32_t icon = Lookup(kCommandIcons, id)) {
        a.source = EZuMenuIconSource::IconId;
        a.iconId = icon;
    }
    return a;
}
