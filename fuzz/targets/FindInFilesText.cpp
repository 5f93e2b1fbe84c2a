// Find in Files over a file of arbitrary bytes: the first octet gives match case (bit 0), whole
// word (bit 1) and regular expression (bit 2), the second the length of the find text that
// follows, the rest is the file's content. The search runs over a private folder that holds the
// file, a FIFO and a link to it (refused at once, never waited on) and finds in the file what
// the search of the same bytes in memory finds; every hit lies inside its line.
#include "app/core/FindInFiles.h"
#include "fuzz/FuzzInputFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

const std::string& Folder()
{
    static const std::string s_folder = [] {
        static const fuzzing::CFuzzFolder s_dir("find");
        const std::string& dir = s_dir.Path();
        if (::mkfifo((dir + "/fifo.txt").c_str(), 0600) != 0) std::abort();
        if (::symlink((dir + "/fifo.txt").c_str(), (dir + "/link.txt").c_str()) != 0) std::abort();
        return dir;
    }();
    return s_folder;
}

struct CRecorder : IZuFindOutput
{
    std::vector<CZuFindLine> lines;
    void AddLine(const CZuFindLine& line) override { lines.push_back(line); }
};

// The hits of the listing in the file, with their lines checked against the content.
int32_t CheckedHits(const CRecorder& out, const std::string& content)
{
    // The lengths of the lines as the search cuts them: a line's text ends at its first carriage
    // return or line feed; the next line begins after the carriage returns and one line feed.
    std::vector<size_t> lengths;
    for (size_t at = 0; at < content.size();) {
        const size_t end = std::min(content.find_first_of("\r\n", at), content.size());
        lengths.push_back(end - at);
        at = end;
        while (at < content.size() && content[at] == '\r')
            ++at;
        if (at < content.size() && content[at] == '\n') ++at;
    }
    int32_t hits = 0;
    for (const CZuFindLine& l : out.lines) {
        if (l.number < 0 || l.line < 0) continue;
        ++hits;
        Check(static_cast<size_t>(l.line) < lengths.size());
        if (l.firstColumn >= 0) {
            Check(l.firstColumn <= l.lastColumn + 1);
            Check(static_cast<size_t>(l.lastColumn) <= lengths[static_cast<size_t>(l.line)]);
        }
    }
    return hits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const size_t length = std::min<size_t>(data[1], size - 2);
    const std::string findText(reinterpret_cast<const char*>(data + 2), length);
    const std::string content(reinterpret_cast<const char*>(data + 2 + length), size - 2 - length);
    // The dialog's text has no NUL, and an empty one searches nothing.
    if (findText.empty() || findText.find('\0') != std::string::npos) return 0;
    const std::string& folder = Folder();
    std::ofstream(folder + "/file.txt", std::ios::binary | std::ios::trunc) << content;

    CZuFindInFilesState values;
    values.findText = findText.c_str();
    values.fileMask = "*.txt";
    values.lastFolder = folder.c_str();
    values.matchCase = data[0] & 1;
    values.wholeWord = (data[0] >> 1) & 1;
    values.regularExpression = (data[0] >> 2) & 1;
    values.subfolders = false;
    CRecorder out;
    CZuFindInFilesContext context;
    context.poll = [](int32_t) { return 0; };
    context.output = &out;
    const CZuFindInFilesResult result = ZuRunFindInFiles(values, context);
    if (result.badExpression) return 0;
    Check(!result.interrupted);
    Check(result.filesSearched >= 1);

    // The file's hits in the listing (the FIFO and the link give an error line each).
    CRecorder fileOnly;
    for (const CZuFindLine& l : out.lines)
        if (std::string(l.file.GetString()).find("file.txt") != std::string::npos) fileOnly.lines.push_back(l);
    const int32_t listed = CheckedHits(fileOnly, content);

    // The same bytes in memory give the same hits.
    std::unique_ptr<CZuClassicRegex> regex;
    CString error;
    if (values.regularExpression) regex = CZuClassicRegex::Compile(values.findText, values.matchCase, error);
    CRecorder memory;
    const int32_t inMemory = ZuSearchTextLines(
        content.data(), content.size(), "file.txt", values.findText, regex.get(), values.matchCase, values.wholeWord, 1,
        [](int32_t) { return 0; }, memory);
    Check(inMemory >= 0);
    Check(inMemory == listed);
    return 0;
}
