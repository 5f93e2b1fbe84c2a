#include "app/core/ShellStatics.h"

#include "flowchart/edit/FragmentClip.h"

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace {

// The registered names of the process: one table for formats and messages, as the window system
// keeps one atom table for both.
class CNameTable
{
public:
    UINT Register(const char* name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::string key = name ? name : "";
        const auto found = m_numbers.find(key);
        if (found != m_numbers.end()) return found->second;
        // FNV-1a of the name into 0xC000..0xFFFF, the next free number on a clash.
        uint32_t h = 2166136261u;
        for (unsigned char c : key) {
            h ^= c;
            h *= 16777619u;
        }
        UINT number = 0xC000 + (h % 0x4000);
        while (m_taken.count(number))
            number = 0xC000 + ((number - 0xC000 + 1) % 0x4000);
        m_taken.insert(number);
        m_numbers.emplace(key, number);
        return number;
    }

private:
    std::mutex m_mutex;
    std::map<std::string, UINT> m_numbers;
    std::set<UINT> m_taken;
};

CNameTable& Names()
{
    static CNameTable table;
    return table;
}

} // namespace

UINT ZuRegisterClipboardFormat(const char* name)
{
    return Names().Register(name);
}

UINT ZuRegisterWindowMessage(const char* name)
{
    return Names().Register(name);
}

CZuShellStatics::CZuShellStatics()
    : pVersionInfo(&ZuGetVersionInfo()), makerName(ZuGetMakerName()),
      fragmentFormat(ZuRegisterClipboardFormat(ZU_FRAGMENT_FORMAT)),
      findReplaceMessage(ZuRegisterWindowMessage("commdlg_FindReplace"))
{
}

namespace {
// Built at static start-up, before the application's start-up runs.
CZuShellStatics g_shellStatics;
} // namespace

const CZuShellStatics& ZuGetShellStatics()
{
    return g_shellStatics;
}

CZuShellStatics& ZuGetShellStaticsForUpdate()
{
    return g_shellStatics;
}
