// Command lines: the words (separated by NUL octets) go through the switch parser with a table
// of every option type, as the program's own command line does.
#include "foundation/cmdline/CmdLineParser.h"
#include "fuzz/FuzzInputFile.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> words = fuzzing::WordsAtNul(data, size);

    int32_t flag = 0;
    CArrayEx<int32_t> flags;
    CString text;
    CArrayEx<CString> texts;
    int32_t number = 0;
    CArrayEx<int32_t> numbers;
    CString positional;
    CArrayEx<CString> order;
    const CCmdLineParser::COptionDescr options[] = {
        {"verbose", 'f', &flag, "more output", "v"},
        {"trace", 'g', &flags, "trace levels", "t"},
        {"script", 's', &text, "script file", "s", CCmdLineParser::CBound2(), "", &order},
        {"define", 'a', &texts, "definitions", "D"},
        {"port", 'x', &number, "port number", "p", CCmdLineParser::CBound2("script")},
        {"ports", 'y', &numbers, "hidden port list", ""},
        {"file", 'd', &positional, "the document"},
    };
    CCmdLineParser parser(options, static_cast<int>(sizeof options / sizeof options[0]));
    for (size_t i = 0; i < words.size(); ++i) {
        const char* next = i + 1 < words.size() ? words[i + 1].c_str() : nullptr;
        int used = 0;
        CString message;
        (void)parser.ParseArgument(words[i].c_str(), next, &used, message);
        if (used) ++i;
    }
    return 0;
}
