#include "app/core/FindInFiles.h"

#include "app/core/IncludePaths.h"
#include "datatypes/paths/RegExp.h"
#include "flowchart/file/ModelFile.h"
#include "flowchart/model/SDL.h"
#include "foundation/system/FileHelpers.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

#include <fcntl.h>
#include <regex.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kSeparator = "--------------------";

bool IsWordChar(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

unsigned char Lower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// The pattern with "{" and "}" taken as themselves outside bracket expressions (the classic
// syntax has no counted repeats); false when it holds a back-reference.
bool ToClassicPattern(const std::string& in, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '\\' && i + 1 < in.size()) {
            if (in[i + 1] >= '1' && in[i + 1] <= '9') return false;
            out += c;
            out += in[++i];
        } else if (c == '[') {
            // Copy the bracket expression as it stands: "]" right after "[" or "[^" is a member.
            size_t j = i + 1;
            if (j < in.size() && in[j] == '^') ++j;
            if (j < in.size() && in[j] == ']') ++j;
            while (j < in.size() && in[j] != ']') {
                if (in[j] == '[' && j + 1 < in.size() && (in[j + 1] == ':' || in[j + 1] == '.' || in[j + 1] == '=')) {
                    const size_t close = in.find(std::string(1, in[j + 1]) + "]", j + 2);
                    j = close == std::string::npos ? in.size() : close + 2;
                } else {
                    ++j;
                }
            }
            out.append(in, i, std::min(j + 1, in.size()) - i);
            i = std::min(j, in.size() - 1);
        } else if (c == '{' || c == '}') {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return true;
}

CZuFindLine Listing(const CString& text, int32_t type = 0)
{
    CZuFindLine l;
    l.text = text;
    l.type = type;
    return l;
}

// Reads a whole file; false with the reason. Only a regular file is read: a FIFO or a device
// among the files is refused at once instead of blocking the search.
bool ReadWholeFile(const CString& path, std::string& data, CString& reason)
{
    CFileException failure;
    const int fd = ZuOpenRegularFile(path.GetString(), O_RDONLY, 0, &failure);
    if (fd < 0) {
        reason = failure.m_pNotRegularKind ? CString("it is ") + failure.m_pNotRegularKind + ", not a regular file"
                                           : CString(std::strerror(failure.m_lOsError ? failure.m_lOsError : EIO));
        return false;
    }
    data.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        data.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool HasQdlExtension(const CString& path)
{
    const int n = path.GetLength();
    return n >= 4 && CString(path.Right(4)).CompareNoCase(".qdl") == 0;
}

} // namespace

// ---- Expressions ----

struct CZuClassicRegex::Impl
{
    regex_t re{};
};

CZuClassicRegex::~CZuClassicRegex()
{
    if (m_impl) regfree(&m_impl->re);
}

std::unique_ptr<CZuClassicRegex> CZuClassicRegex::Compile(const CString& pattern, bool matchCase, CString& error)
{
    if (pattern.GetLength() > kZuFindRegexMaxLength) {
        error.Format("the expression is longer than %d characters", kZuFindRegexMaxLength);
        return nullptr;
    }
    std::string classic;
    if (!ToClassicPattern(pattern.GetString(), classic)) {
        error = "back-references are not supported";
        return nullptr;
    }
    // What comes from the user is compiled only within the bounds that keep compiling and
    // searching cheap: repetition that would make the program huge (or a quantifier on another)
    // is refused as the expression's error, never gigabytes in the compiler.
    if (!ZuIsBoundedRegExp(classic.c_str())) {
        error = "the expression repeats too much (a quantifier on another, or repetitions too large to search for)";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    const int rc = regcomp(&impl->re, classic.c_str(), REG_EXTENDED | (matchCase ? 0 : REG_ICASE));
    if (rc != 0) {
        char buffer[256];
        regerror(rc, &impl->re, buffer, sizeof buffer);
        error = buffer;
        return nullptr;
    }
    std::unique_ptr<CZuClassicRegex> r(new CZuClassicRegex());
    r->m_impl = std::move(impl);
    return r;
}

bool CZuClassicRegex::Match(const char* text, size_t length, size_t* start, size_t* matchLength) const
{
    regmatch_t m[1];
    m[0].rm_so = 0;
    m[0].rm_eo = static_cast<regoff_t>(length);
    if (regexec(&m_impl->re, text, 1, m, REG_STARTEND) != 0) return false;
    if (start) *start = static_cast<size_t>(m[0].rm_so);
    if (matchLength) *matchLength = static_cast<size_t>(m[0].rm_eo - m[0].rm_so);
    return true;
}

// ---- Plain search ----

const char* ZuFindTextInRange(const char* begin, const char* end, const CString& text, bool matchCase, bool wholeWord)
{
    const size_t n = static_cast<size_t>(text.GetLength());
    if (n == 0 || begin == nullptr || static_cast<size_t>(end - begin) < n) return nullptr;
    const unsigned char* needle = reinterpret_cast<const unsigned char*>(text.GetString());
    const char* p = begin;
    while (static_cast<size_t>(end - p) >= n) {
        const char* hit = nullptr;
        if (matchCase) {
            hit = static_cast<const char*>(memmem(p, static_cast<size_t>(end - p), needle, n));
        } else {
            const unsigned char first = Lower(needle[0]);
            const unsigned char firstUpper = (first >= 'a' && first <= 'z') ? first - 32 : first;
            for (const char* q = p; static_cast<size_t>(end - q) >= n; ++q) {
                const unsigned char c = static_cast<unsigned char>(*q);
                if (c != first && c != firstUpper) continue;
                size_t k = 1;
                while (k < n && Lower(static_cast<unsigned char>(q[k])) == Lower(needle[k]))
                    ++k;
                if (k == n) {
                    hit = q;
                    break;
                }
            }
        }
        if (!hit) return nullptr;
        if (!wholeWord) return hit;
        const bool before = hit > begin && IsWordChar(static_cast<unsigned char>(hit[-1]));
        const bool after = hit + n < end && IsWordChar(static_cast<unsigned char>(hit[n]));
        if (!before && !after) return hit;
        p = hit + 1;
    }
    return nullptr;
}

CString ZuFolderWithoutSeparators(const CString& folder)
{
    CString dir = folder;
    while (dir.GetLength() > 1 && (dir.Right(1) == "/" || dir.Right(1) == "\\"))
        dir = dir.Left(dir.GetLength() - 1);
    return dir;
}

CString ZuReasonOnOneLine(CString reason)
{
    reason.Replace("\r\n", " ");
    reason.Replace("\r", " ");
    reason.Replace("\n", " ");
    return reason;
}

CZuFindLine ZuFileErrorLine(const CString& message, const CString& path)
{
    CZuFindLine l;
    l.text.Format("Error (in file \"%s\"): %s", path.GetString(), message.GetString());
    l.file = path;
    l.errorMessage = message;
    return l;
}

// ---- State ----

CZuFindInFilesState& ZuGetFindInFilesState()
{
    static CZuFindInFilesState state = [] {
        CZuFindInFilesState s;
        s.fileMask = "*.qdl";
        s.masks.Add("*.qdl");
        return s;
    }();
    return state;
}

CArrayEx<CString> ZuFindInFilesFolders(const CString& documentPath, const CString& workspace, const CString& common,
                                       const CArrayEx<CString>& includeDirs)
{
    CArrayEx<CString> list;
    if (!documentPath.IsEmpty()) {
        const int slash = documentPath.ReverseFind('/');
        if (slash > 0) list.Add(documentPath.Left(slash));
    }
    if (!workspace.IsEmpty()) list.Add(workspace);
    if (!common.IsEmpty() && common != workspace) list.Add(common);
    for (const CString& dir : includeDirs)
        list.Add(dir);
    return list;
}

CArrayEx<CString> ZuFindInFilesList(const CString& folder, const CString& mask, bool subfolders)
{
    CArrayEx<CString> list;
    ZuFindFiles(folder, list, mask, subfolders);
    return list;
}

// ---- Text files ----

int32_t ZuSearchTextLines(const char* data, size_t size, const CString& file, const CString& text,
                          const CZuClassicRegex* matcher, bool matchCase, bool wholeWord, int32_t firstNumber,
                          const std::function<int32_t(int32_t)>& poll, IZuFindOutput& output, int64_t* lines)
{
    int32_t hits = 0;
    int32_t lineIndex = 0;
    const char* p = data;
    const char* const end = data + size;
    // The next plain hit at or after p (searched over the rest of the buffer, so the lines between
    // two hits cost only their line ends).
    const bool plainCaseSensitive = matcher == nullptr && matchCase;
    const char* nextHit = plainCaseSensitive ? ZuFindTextInRange(p, end, text, true, false) : nullptr;
    while (p < end) {
        if (poll && poll(5) == 2) {
            if (lines) *lines += lineIndex;
            return -1;
        }
        // The line's content ends at the first CR or LF; the next line starts after the CRs and
        // one LF that follow.
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* stop = lf ? lf : end;
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(stop - p)));
        const char* contentEnd = cr ? cr : stop;
        const char* next = contentEnd;
        while (next < end && *next == '\r')
            ++next;
        if (next < end && *next == '\n') ++next;

        const char* hit = nullptr;
        size_t hitLength = static_cast<size_t>(text.GetLength());
        if (matcher) {
            size_t start = 0;
            if (matcher->Match(p, static_cast<size_t>(contentEnd - p), &start, &hitLength)) hit = p + start;
        } else if (plainCaseSensitive) {
            if (nextHit && nextHit < next) {
                // The line holds the text somewhere: look at the line itself (whole words need its
                // characters), then go on after it.
                if (nextHit + hitLength <= contentEnd)
                    hit = wholeWord ? ZuFindTextInRange(p, contentEnd, text, true, true) : nextHit;
                nextHit = ZuFindTextInRange(next, end, text, true, false);
            }
        } else {
            hit = ZuFindTextInRange(p, contentEnd, text, matchCase, wholeWord);
        }
        if (hit) {
            CZuFindLine l;
            l.text.Format("Line %d: %s", lineIndex + 1, std::string(p, contentEnd).c_str());
            l.number = firstNumber + hits + 1;
            l.file = file;
            l.line = lineIndex;
            l.firstColumn = static_cast<int32_t>(hit - p);
            l.lastColumn = static_cast<int32_t>(hit - p + static_cast<ptrdiff_t>(hitLength));
            output.AddLine(l);
            ++hits;
        }
        ++lineIndex;
        p = next;
    }
    if (lines) *lines += lineIndex;
    return hits;
}

// ---- Flowcharts ----

int32_t ZuListFlowchartMatches(CZuSDL& model, const CString& file, const std::function<int32_t(int32_t, int32_t)>& poll,
                               const CString& text, const CZuClassicRegex* matcher, bool matchCase, bool wholeWord,
                               int32_t firstNumber, CZuDataTypeRegistry* registry, IZuFindOutput& output)
{
    const auto matches = [&](const CString& s) {
        if (matcher) return matcher->Match(s.GetString(), static_cast<size_t>(s.GetLength()));
        return ZuFindTextInRange(s.GetString(), s.GetString() + s.GetLength(), text, matchCase, wholeWord) != nullptr;
    };
    int32_t number = firstNumber;
    const auto pathLine = [&](const CString& path, const char* what) {
        CZuFindLine l = Listing(path + what);
        l.number = ++number;
        l.file = file;
        output.AddLine(l);
    };
    if (!text.IsEmpty() || matcher) {
        for (const CString& inc : model.m_Nodes.m_Includes)
            if (matches(inc)) pathLine(inc, " (path to QDL Include)");
        for (const CZuTextInclude& t : model.m_Nodes.m_TextIncludes) {
            if (matches(t.strFile))
                pathLine(t.strFile, " (path to Text file in 'Variables' -> 'Textual definition files')");
            if (matches(t.strParser))
                pathLine(t.strParser, " (path to Parser script in 'Variables' -> 'Textual definition files')");
        }
    }
    CArrayEx<CZuSDLCell*> found;
    CMapEx<CTID, const CTID&, CString, const CString&> details;
    std::function<bool(const CString&)> cellMatcher;
    if (matcher) cellMatcher = [&](const CString& s) { return matches(s); };
    const int32_t count = model.FindCells(found, details, registry, poll, text, cellMatcher, matchCase ? TRUE : FALSE,
                                          wholeWord ? TRUE : FALSE, nullptr, 0, nullptr);
    if (count < 0) return -1;
    for (CZuSDLCell* cell : found) {
        if (poll && poll(5, 0) == 2) return -1;
        CString shown = model.m_Nodes.GetCellText(*cell, FALSE);
        shown.Replace("\r\n", " ");
        shown.Replace("\r", " ");
        shown.Replace("\n", " ");
        CString detail;
        if (details.Lookup(cell->m_TID, detail) && !detail.IsEmpty()) shown += " (" + detail + ")";
        CZuFindLine l = Listing(shown);
        CZuSDLDefSrc defSrc;
        l.pos = CZuScriptPos(model.GetCellCoords(cell->m_TID, defSrc), -1, CZuSDLDefSrc());
        l.number = ++number;
        l.file = file;
        output.AddLine(l);
    }
    return count;
}

// ---- The search ----

CZuFindInFilesResult ZuRunFindInFiles(const CZuFindInFilesState& values, const CZuFindInFilesContext& context)
{
    CZuFindInFilesResult result;
    IZuFindOutput& out = *context.output;
    const CString folder = ZuFolderWithoutSeparators(values.lastFolder);

    std::unique_ptr<CZuClassicRegex> regex;
    CString regexError;
    if (values.regularExpression) regex = CZuClassicRegex::Compile(values.findText, values.matchCase, regexError);

    out.StartSession(context.documentPath);
    CZuFindLine heading = Listing(CString(), 2);
    heading.text.Format("Searching for %s '%s'. Press 'Esc' to interrupt...",
                        values.regularExpression ? "regular expression" : "text", values.findText.GetString());
    out.AddLine(heading);
    out.ShowBar();

    if (values.regularExpression && !regex) {
        // A broken expression is a failure of the search, not an empty result.
        result.badExpression = true;
        CZuFindLine bad = Listing(CString());
        bad.text.Format("Error: invalid regular expression '%s': %s", values.findText.GetString(),
                        regexError.GetString());
        out.AddLine(bad);
        out.AddLine(Listing(kSeparator));
        return result;
    }

    const CArrayEx<CString> files = ZuFindInFilesList(folder, values.fileMask, values.subfolders);
    CZuIncludeFolders folders;
    folders.documentPath = context.documentPath;
    folders.includeDirs = context.includeDirs;
    const std::function<int32_t(int32_t, int32_t)> blockPoll = [&](int32_t kind, int32_t) {
        return context.poll ? context.poll(kind) : 0;
    };
    std::string data;
    if (!values.findText.IsEmpty()) {
        for (const CString& path : files) {
            if (result.interrupted) break;
            const CString name = ZuMakeRelativePath(path, context.documentPath, folders);
            ++result.filesSearched;
            int32_t hits = 0;
            CString reason;
            bool read = true;
            if (HasQdlExtension(path)) {
                try {
                    CZuSDL model;
                    ZuLoadSDLFile(path, model);
                    hits =
                        ZuListFlowchartMatches(model, name, blockPoll, values.findText, regex.get(), values.matchCase,
                                               values.wholeWord, result.hits, context.registry, out);
                } catch (const CException& e) {
                    read = false;
                    reason = ZuGetExceptionText(e);
                    if (reason.IsEmpty()) reason = "the file is damaged or not a flowchart";
                } catch (const std::bad_alloc&) {
                    read = false;
                    reason = "out of memory";
                }
            } else if (ReadWholeFile(path, data, reason)) {
                hits = ZuSearchTextLines(data.data(), data.size(), name, values.findText, regex.get(), values.matchCase,
                                         values.wholeWord, result.hits, context.poll, out, &result.linesSearched);
            } else {
                read = false;
            }
            if (!read) {
                CString message;
                message.Format("cannot read file \"%s\", %s", path.GetString(), ZuReasonOnOneLine(reason).GetString());
                out.AddLine(ZuFileErrorLine(message, path));
                continue;
            }
            if (hits < 0) {
                result.interrupted = true;
                break;
            }
            if (hits > 0) {
                result.hits += hits;
                ++result.filesWithHits;
            }
        }
    }
    out.AddLine(Listing(kSeparator));
    CZuFindLine last = Listing(CString());
    if (result.interrupted)
        last.text = "Search interrupted";
    else if (result.hits > 0)
        last.text.Format("%d occurrence(s) in %d files have been found", result.hits, result.filesWithHits);
    else
        last.text.Format("Cannot find text '%s'", values.findText.GetString());
    out.AddLine(last);
    return result;
}
