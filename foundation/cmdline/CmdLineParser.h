// CCmdLineParser: turns one command-line word at a time into typed values, driven by a table of
// option descriptors that the application supplies, followed by the four generic flags ("help",
// "?", "showhidden", "version"). It resolves abbreviations of long names, a trailing "-" as
// negation, values after "=" (or in the next word), integers, and switches bound to follow
// another switch. Every problem becomes one line of text for the caller; the parser never shows
// anything and never ends the process.
//
// On Linux a word is a switch when it starts with "-" or "--" ("-name[=value]",
// "--name[=value]", both long names); any other word, including a path that starts with "/", is
// a bare word. Messages show switches as "--name".
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "platform/String.h"
#include "platform/Types.h"

class CCmdLineParser
{
public:
    // The names of the switches that a switch may only follow (empty for a free switch).
    class CBound2 : public CArrayEx<CString>
    {
    public:
        CBound2(const char* first = "", const char* second = "");
    };

    // One option. type: 'f' flag (int32_t), 'g' flag list (CArrayEx<int32_t>), 's' text
    // (CString), 'a' text list (CArrayEx<CString>), 'x' integer (int32_t), 'y' integer list
    // (CArrayEx<int32_t>), 'd' the positional entry (CString).
    struct COptionDescr
    {
        COptionDescr(const char* name_ = "", char type_ = 0, void* target_ = nullptr, const char* help_ = "",
                     const char* shortName_ = "", CBound2 bound_ = CBound2(), const char* extraText_ = "",
                     CArrayEx<CString>* orderLog_ = nullptr)
            : name(name_), type(type_), target(target_), help(help_), shortName(shortName_), bound(std::move(bound_)),
              extraText(extraText_), orderLog(orderLog_)
        {
        }

        const char* name = "";
        char type = 0;
        void* target = nullptr;
        const char* help = "";
        const char* shortName = "";
        CBound2 bound;
        const char* extraText = "";
        CArrayEx<CString>* orderLog = nullptr;

        // The help text, after one optional leading line feed, begins with "hidden".
        bool IsHidden() const;
        // The switch as the user writes it: "--name"/"-n" in dash style, "/name" otherwise.
        CString GetSwitchText(bool dashStyle, bool shortForm) const;
    };

    CCmdLineParser(const COptionDescr* options = nullptr, int count = 0);

    // Replaces the caller's table.
    void SetOptions(const COptionDescr* options, int count);
    // Index of the first entry whose long or short name equals name exactly, or -1.
    int FindOption(const char* name) const;
    int GetOptionCount() const { return m_totalCount; }
    const COptionDescr& GetOption(int index) const;

    // Handles one word. word: as given without its prefix (for messages); rest: a working copy
    // of it; nextWord: the following word or null (nextWordUsed is set to 1 when it was taken).
    // False with a message on an error; false with message unchanged when the word is not ours.
    bool Parse(const char* word, CString& rest, bool isSwitch, bool shortForm, const char* nextWord, int* nextWordUsed,
               bool dashStyle, CString& message);

    // The Linux switch rule: "--name..." and "-name..." are switches in long form, shown in dash
    // style; anything else is a bare word.
    bool ParseArgument(const char* argument, const char* nextWord, int* nextWordUsed, CString& message);

    // Splits an argument by the Linux switch rule: true for a switch, with the word after its
    // "-" or "--" prefix; false for a bare word (the whole argument).
    static bool SplitSwitch(const char* argument, CString& word);

    // The generic flag table (always four entries) and its process-wide flags.
    static const COptionDescr* GetGenericOptions();
    static constexpr int kGenericCount = 4;

private:
    const COptionDescr* m_options = nullptr;
    int m_count = 0;
    const COptionDescr* m_generic = nullptr;
    int m_genericCount = 0;
    int m_totalCount = 0;
};

// The targets of the generic flags: "help" and "?", "showhidden", "version"; initially 0.
extern int32_t ZuCmdLineHelpFlag;
extern int32_t ZuCmdLineShowHiddenFlag;
extern int32_t ZuCmdLineVersionFlag;
