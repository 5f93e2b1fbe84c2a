// The search widgets' hot paths: Find Next over a 100,000-item tree with three columns in the
// worst case (no item matches, so the whole tree is searched once with every column's text built
// per item), and loading and saving a 16-entry search history through the per-user registry file.
#include "ui/widgets/model/HistoryRules.h"
#include "ui/widgets/trees/model/ColumnTreeLayout.h"
#include "ui/widgets/trees/model/TreeSearch.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {
class Columns : public CColumnTreeLayout
{
public:
    explicit Columns(CTreeViewCore* tree) : CColumnTreeLayout(tree) {}
    CString GetColumnText(HTREEITEM item, int column) override
    {
        return ZuFormat("value %d of column %d", item->image, column);
    }
    int GetColumnImage(HTREEITEM, int, BOOL) override { return -1; }
};

// 1,000 collapsed roots of 99 children each: 100,000 items; the tree column and two after it.
struct BigTree
{
    BigTree() : host(&view)
    {
        host.InsertColumn("Event", 0, 0, 0);
        host.InsertColumn("Time", 0, 0, 0);
        host.InsertColumn("Details", 0, 0, 0);
        host.AttachTree();
        host.m_nTreeColumn = 0;
        int n = 0;
        for (int r = 0; r < 1000; ++r) {
            HTREEITEM root = view.Tree().InsertItem(ZuFormat("message %d", n), nullptr, TVI_LAST, n);
            ++n;
            for (int c = 0; c < 99; ++c, ++n)
                view.Tree().InsertItem(ZuFormat("field %d", n), root, TVI_LAST, n);
        }
    }
    CTreeViewCore view;
    Columns host;
};

void BM_FindNextWorstCase(benchmark::State& state)
{
    BigTree tree;
    CTreeSearch search(tree.view);
    search.m_pollEscape = [] { return false; };
    for (auto _ : state) {
        search.m_bRestartFind = TRUE;
        benchmark::DoNotOptimize(search.FindItemText("not in the tree", TRUE, FALSE, FALSE));
    }
    state.counters["items"] = tree.view.Tree().GetCount();
}
BENCHMARK(BM_FindNextWorstCase)->Unit(benchmark::kMillisecond);

struct TempConfig
{
    TempConfig()
    {
        dir = std::filesystem::temp_directory_path() / ("marlowin-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    }
    ~TempConfig() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

std::vector<CString> Sixteen()
{
    std::vector<CString> list;
    for (int i = 0; i < 16; ++i)
        list.push_back(ZuFormat("search text number %d", i));
    return list;
}

void BM_HistorySave(benchmark::State& state)
{
    TempConfig config;
    const std::vector<CString> list = Sixteen();
    for (auto _ : state)
        benchmark::DoNotOptimize(ZuSaveHistory("Search History\\Find", list, ZuWriteUserProfile));
}
BENCHMARK(BM_HistorySave)->Unit(benchmark::kMillisecond);

void BM_HistoryLoad(benchmark::State& state)
{
    TempConfig config;
    ZuSaveHistory("Search History\\Find", Sixteen(), ZuWriteUserProfile);
    for (auto _ : state)
        benchmark::DoNotOptimize(ZuLoadHistory("Search History\\Find", ZuReadUserProfile));
}
BENCHMARK(BM_HistoryLoad)->Unit(benchmark::kMicrosecond);
} // namespace
