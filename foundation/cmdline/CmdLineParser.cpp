#include "foundation/cmdline/CmdLineParser.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

int32_t ZuCmdLineHelpFlag = 0;
int32_t ZuCmdLineShowHiddenFlag = 0;
int32_t ZuCmdLineVersionFlag = 0;

namespace {

const CCmdLineParser::COptionDescr g_genericOptions[CCmdLineParser::kGenericCount] = {
    {"help", 'f', &ZuCmdLineHelpFlag, "\nthis help"},
    {"?", 'f', &ZuCmdLineHelpFlag, "this help"},
    {"showhidden", 'f', &ZuCmdLineShowHiddenFlag, "hidden; show hidden flags in --help"},
    {"version", 'f', &ZuCmdLineVersionFlag, "version information"},
};

bool IsEmptyText(const char* s)
{
    return s == nullptr || *s == '\0';
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Joins texts with ", " and " or " before the last.
CString JoinAlternatives(const CArrayEx<CString>& items)
{
    CString text;
    for (int64_t i = 0; i < items.GetSize(); ++i) {
        if (i > 0) text += (i == items.GetSize() - 1) ? " or " : ", ";
        text += items[i];
    }
    return text;
}

// A bound entry as messages show it: its short form when it has a short name.
CString BoundDisplay(const CCmdLineParser::COptionDescr& o, bool dashStyle)
{
    return o.GetSwitchText(dashStyle, !IsEmptyText(o.shortName));
}

// One pair of matching quotes around a value of at least two characters is removed.
CString StripQuotes(const CString& value)
{
    const int n = value.GetLength();
    if (n >= 2 && (value[0] == '"' || value[0] == '\'') && value[n - 1] == value[0]) return value.Mid(1, n - 2);
    return value;
}

// An unsigned number with automatic base that uses the whole text and lies in 0..2147483647.
bool ParseInteger(const CString& value, int32_t& result)
{
    const char* text = value.GetString();
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || v > 2147483647ULL) return false;
    result = static_cast<int32_t>(v);
    return true;
}

} // namespace

CCmdLineParser::CBound2::CBound2(const char* first, const char* second)
{
    if (!IsEmptyText(first)) Add(CString(first));
    if (!IsEmptyText(second)) Add(CString(second));
}

bool CCmdLineParser::COptionDescr::IsHidden() const
{
    const char* h = help ? help : "";
    if (*h == '\n') ++h;
    return StartsWith(h, "hidden");
}

CString CCmdLineParser::COptionDescr::GetSwitchText(bool dashStyle, bool shortForm) const
{
    if (shortForm) return CString(dashStyle ? "-" : "/") + (shortName ? shortName : "");
    return CString(dashStyle ? "--" : "/") + (name ? name : "");
}

CCmdLineParser::CCmdLineParser(const COptionDescr* options, int count)
    : m_generic(g_genericOptions), m_genericCount(kGenericCount)
{
    SetOptions(options, count);
    // Every bound name must be the name of an entry; the look-up only checks the table.
    for (int i = 0; i < m_totalCount; ++i)
        for (const CString& name : GetOption(i).bound)
            (void)FindOption(name);
}

void CCmdLineParser::SetOptions(const COptionDescr* options, int count)
{
    m_options = options;
    m_count = options ? count : 0;
    m_totalCount = m_count + m_genericCount;
}

const CCmdLineParser::COptionDescr& CCmdLineParser::GetOption(int index) const
{
    if (index < 0 || index >= m_totalCount) AfxThrowInvalidArgException();
    return index < m_count ? m_options[index] : m_generic[index - m_count];
}

const CCmdLineParser::COptionDescr* CCmdLineParser::GetGenericOptions()
{
    return g_genericOptions;
}

int CCmdLineParser::FindOption(const char* name) const
{
    if (!name) return -1;
    for (int i = 0; i < m_totalCount; ++i) {
        const COptionDescr& o = GetOption(i);
        if ((o.name && std::strcmp(o.name, name) == 0) || (o.shortName && std::strcmp(o.shortName, name) == 0))
            return i;
    }
    return -1;
}

bool CCmdLineParser::SplitSwitch(const char* argument, CString& word)
{
    const char* a = argument ? argument : "";
    if (a[0] == '-' && a[1] == '-' && a[2] != '\0') {
        word = a + 2;
        return true;
    }
    if (a[0] == '-' && a[1] != '\0' && a[1] != '-') {
        word = a + 1;
        return true;
    }
    word = a;
    return false;
}

bool CCmdLineParser::ParseArgument(const char* argument, const char* nextWord, int* nextWordUsed, CString& message)
{
    CString word;
    const bool isSwitch = SplitSwitch(argument, word);
    CString rest = word;
    return Parse(word, rest, isSwitch, false, nextWord, nextWordUsed, true, message);
}

bool CCmdLineParser::Parse(const char* word, CString& rest, bool isSwitch, bool shortForm, const char* nextWord,
                           int* nextWordUsed, bool dashStyle, CString& message)
{
    const char* w = word ? word : "";

    // 1. Split the switch name off; rest keeps "=value" or nothing.
    CString name;
    bool negated = false;
    if (isSwitch) {
        const int eq = (dashStyle && shortForm) ? -1 : rest.Find('=');
        name = eq < 0 ? rest : rest.Left(eq);
        rest = eq < 0 ? CString() : rest.Mid(eq);
        // 2. A trailing "-" negates.
        if (!name.IsEmpty() && name[name.GetLength() - 1] == '-') {
            name.Truncate(name.GetLength() - 1);
            negated = true;
            if (!rest.IsEmpty()) {
                message.Format("Switch negation implies empty argument in '%s'", w);
                return false;
            }
        }
    }

    // 3. Resolve the entry.
    int index = -1;
    if (!isSwitch) {
        for (int i = 0; i < m_totalCount && index < 0; ++i)
            if (GetOption(i).type == 'd') index = i;
        if (index < 0) return false;
    } else {
        CArrayEx<int> visible;
        CArrayEx<int> hidden;
        for (int i = 0; i < m_totalCount; ++i) {
            const COptionDescr& o = GetOption(i);
            if (shortForm) {
                if (!IsEmptyText(o.shortName) && name == o.shortName) index = i;
                continue;
            }
            if (IsEmptyText(o.name)) continue;
            if (name == o.name) {
                index = i;
            } else if (!name.IsEmpty() && StartsWith(o.name, name)) {
                (o.IsHidden() ? hidden : visible).Add(i);
            }
        }
        if (index < 0) {
            if (visible.GetSize() == 1) {
                index = visible[0];
            } else if (visible.IsEmpty() && hidden.GetSize() == 1) {
                index = hidden[0];
            } else if (visible.IsEmpty()) {
                message.Format("Unknown switch '%s'", w);
                return false;
            } else {
                CArrayEx<CString> names;
                for (int i : visible)
                    names.Add(GetOption(i).GetSwitchText(dashStyle, false));
                message.Format("Ambiguous switch '%s',\ndid you mean ", w);
                message += JoinAlternatives(names) + "?";
                return false;
            }
        }
    }

    const COptionDescr& x = GetOption(index);
    if (std::strchr("fgsaxyd", x.type) == nullptr || x.type == '\0') return false;
    const CString display = x.GetSwitchText(dashStyle, shortForm);

    // 4. Follow checks.
    if (!x.bound.IsEmpty()) {
        int64_t pos = -1;
        CArrayEx<int> boundIndexes;
        CArrayEx<CString> shown;
        for (const CString& b : x.bound) {
            const int bi = FindOption(b);
            boundIndexes.Add(bi);
            if (bi < 0) {
                shown.Add(b);
                continue;
            }
            const COptionDescr& bo = GetOption(bi);
            shown.Add(BoundDisplay(bo, dashStyle));
            if (bo.type == 'a' && bo.target) pos = static_cast<const CArrayEx<CString>*>(bo.target)->GetSize();
        }
        const CString joined = JoinAlternatives(shown);
        if (pos == 0) {
            message.Format("%s can only follow %s", display.GetString(), joined.GetString());
            return false;
        }
        const int first = boundIndexes[0];
        if (first >= 0 && GetOption(first).orderLog && pos >= 1) {
            const CArrayEx<CString>& log = *GetOption(first).orderLog;
            bool follows = false;
            if (pos <= log.GetSize()) {
                const int named = FindOption(log[pos - 1]);
                for (int bi : boundIndexes)
                    if (named >= 0 && named == bi) follows = true;
            }
            if (!follows) {
                message.Format("%s can only follow %s", display.GetString(), joined.GetString());
                return false;
            }
        }
        if (pos >= 1 && x.target && (x.type == 'a' || x.type == 'g' || x.type == 'y')) {
            const CString firstShown = first >= 0 ? BoundDisplay(GetOption(first), dashStyle) : shown[0];
            int64_t held = 0;
            if (x.type == 'a')
                held = static_cast<CArrayEx<CString>*>(x.target)->GetSize();
            else
                held = static_cast<CArrayEx<int32_t>*>(x.target)->GetSize();
            if (held == pos) {
                message.Format("Only one %s can follow %s", display.GetString(), firstShown.GetString());
                return false;
            }
            for (; held < pos - 1; ++held) {
                if (x.type == 'a')
                    static_cast<CArrayEx<CString>*>(x.target)->Add(CString('\x01'));
                else
                    static_cast<CArrayEx<int32_t>*>(x.target)->Add(x.type == 'g' ? 0 : -1);
            }
        }
    }

    // 5. Order log.
    if (x.orderLog) x.orderLog->Add(CString(!IsEmptyText(x.shortName) ? x.shortName : x.name));

    // 6. Value.
    auto takeValue = [&](CString& value) -> bool {
        if (!rest.IsEmpty() && rest[0] == '=') {
            value = rest.Mid(1);
        } else {
            if (!nextWord) {
                message.Format("No argument after %s", display.GetString());
                return false;
            }
            value = nextWord;
            if (nextWordUsed) *nextWordUsed = 1;
        }
        if (value.IsEmpty() && x.type != 'a') {
            message.Format("Empty %s argument", display.GetString());
            return false;
        }
        return true;
    };
    auto notNegatable = [&]() {
        message.Format("Switch negation in '%s' is not supported for %s", w, display.GetString());
        return false;
    };

    switch (x.type) {
    case 'f':
    case 'g':
        if (!negated && !rest.IsEmpty()) {
            message.Format("Excessive characters after %s in '%s'", display.GetString(), w);
            return false;
        }
        if (x.type == 'f')
            *static_cast<int32_t*>(x.target) = negated ? 0 : 1;
        else
            static_cast<CArrayEx<int32_t>*>(x.target)->Add(negated ? 0 : 1);
        return true;
    case 's':
    case 'a': {
        if (negated) {
            if (x.type == 's') return notNegatable();
            static_cast<CArrayEx<CString>*>(x.target)->RemoveAll();
            return true;
        }
        CString value;
        if (!takeValue(value)) return false;
        value = StripQuotes(value);
        if (x.type == 's')
            *static_cast<CString*>(x.target) = value;
        else
            static_cast<CArrayEx<CString>*>(x.target)->Add(value);
        return true;
    }
    case 'x':
    case 'y': {
        if (negated) {
            if (x.type == 'x') return notNegatable();
            static_cast<CArrayEx<int32_t>*>(x.target)->RemoveAll();
            return true;
        }
        CString value;
        if (!takeValue(value)) return false;
        int32_t number = 0;
        if (!ParseInteger(value, number)) {
            message.Format("Not a valid integer in '%s'", w);
            return false;
        }
        if (x.type == 'x')
            *static_cast<int32_t*>(x.target) = number;
        else
            static_cast<CArrayEx<int32_t>*>(x.target)->Add(number);
        return true;
    }
    case 'd': {
        if (negated) return notNegatable();
        CString& target = *static_cast<CString*>(x.target);
        if (!target.IsEmpty()) {
            message.Format("%s is specified second time in '%s', was already specified as '%s'", x.name, w,
                           target.GetString());
            return false;
        }
        CString value;
        if (!isSwitch) {
            value = w;
        } else if (shortForm) {
            value = rest;
        } else {
            if (rest.IsEmpty() || rest[0] != '=') return false;
            value = rest.Mid(1);
        }
        target = StripQuotes(value);
        return true;
    }
    default: return false;
    }
}
