#include "platform/StringResources.h"

#include <mutex>
#include <unordered_map>

namespace {
struct StringTable
{
    std::mutex lock;
    std::unordered_map<UINT, const char*> texts;
};

StringTable& Table()
{
    static StringTable* table = new StringTable; // lives until exit, used by static registrars
    return *table;
}
} // namespace

void ZuRegisterStringTable(const ZuStringResource* table, size_t count)
{
    StringTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    for (size_t i = 0; i < count; ++i)
        t.texts[table[i].id] = table[i].text;
}

const char* ZuFindStringResource(UINT id)
{
    StringTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.texts.find(id);
    return it == t.texts.end() ? nullptr : it->second;
}
