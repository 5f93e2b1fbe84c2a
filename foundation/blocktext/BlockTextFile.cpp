#include "foundation/blocktext/BlockTextFile.h"

#include "foundation/errors/ExceptionEx.h"
#include "foundation/system/FileHelpers.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CZuBlockTextException, CSimpleException)

namespace {

// Buffered text is written out once it holds this much; the reader takes this much at a time.
constexpr size_t kFlushSize = 64 * 1024;

// The marker at the end of a variant list that asks for sorted listing.
constexpr const char* kSortedMarker = "#Sorted";

// Splits a text at its first line break ("\n" or "\r\n"): answers whether there was one.
bool SplitFirstLine(const CString& text, CString& first, CString& rest)
{
    const int pos = text.Find('\n');
    if (pos < 0) {
        first = text;
        rest.Empty();
        return false;
    }
    int end = pos;
    if (end > 0 && text[end - 1] == '\r') --end;
    first = text.Left(end);
    rest = text.Mid(pos + 1);
    return true;
}

// The lines of a description, each trimmed of white space.
CArrayEx<CString> DescriptionLines(const char* description)
{
    CArrayEx<CString> lines;
    CString text = description ? description : "";
    text.Replace("\r\n", "\n");
    ZuSplitStr(text, lines, "\n", TRUE, FALSE);
    return lines;
}

// The names of a variant list for listing: without the "#Sorted" marker, sorted when it was there.
CArrayEx<CString> ListedVariants(const CArrayEx<CString>& list)
{
    CArrayEx<CString> names;
    bool sorted = false;
    for (int64_t i = 0; i < list.GetSize(); ++i) {
        if (list[i] == kSortedMarker) {
            sorted = true;
            continue;
        }
        names.Add(list[i]);
    }
    if (sorted) std::sort(names.GetData(), names.GetData() + names.GetSize());
    return names;
}

CString Join(const CArrayEx<CString>& parts, const char* separator)
{
    CString text;
    for (int64_t i = 0; i < parts.GetSize(); ++i) {
        if (i > 0) text += separator;
        text += parts[i];
    }
    return text;
}

// The name of a field line: the text before the first ":" without trailing white space.
CString LineName(const CString& line)
{
    const int colon = line.Find(':');
    CString name = colon < 0 ? line : line.Left(colon);
    name.TrimRight();
    return name;
}

} // namespace

CZuBlockTextFile::~CZuBlockTextFile()
{
    try {
        Close();
    } catch (const CException&) {
        // The caller that wants to know calls Close itself.
        m_Main.Abort();
        m_Reference.Abort();
    }
}

CString CZuBlockTextFile::NormalizeName(const char* name)
{
    CString n = name ? name : "";
    n.MakeLower();
    n.Replace(' ', '_');
    return n;
}

CString CZuBlockTextFile::FileName(const char* name) const
{
    return m_NewStyle ? NormalizeName(name) : CString(name ? name : "");
}

CString CZuBlockTextFile::Indent(int depth) const
{
    return CString(' ', (depth < 0 ? 0 : depth) * Unit());
}

void CZuBlockTextFile::CloseFiles()
{
    m_Main.Abort();
    m_Reference.Abort();
    m_MainBuffer.clear();
    m_ReferenceBuffer.clear();
}

bool CZuBlockTextFile::TryOpen(const char* path, UINT flags, CString& error)
{
    error.Empty();
    try {
        Open(path, flags);
        return true;
    } catch (const CZuBlockTextException& e) {
        error = e.GetErrorMessage();
    }
    return false;
}

void CZuBlockTextFile::Open(const char* path, UINT flags)
{
    // Whatever is open is closed first; a write error of the previous file is its own.
    try {
        Close();
    } catch (const CException&) {
        CloseFiles();
    }
    m_Storing = (flags & modeWrite) != 0;
    m_SkipUnmatchedBlocks = (flags & modeSkipUnmatchedBlocks) != 0;
    m_AllBlocksOptional = (flags & modeAllBlocksOptional) != 0;
    m_FormatVersion = kFormatVersion;
    m_NewStyle = (flags & modeOldStyle) == 0;
    m_CheckValues = (flags & modeNoFormatVersion) == 0;
    m_Path = path ? path : "";
    m_LineNumber = 0;
    m_Depth = 0;
    m_PushedBack.Empty();
    m_CurrentLine.Empty();
    m_Blocks.RemoveAll();
    m_Widths.RemoveAll();
    m_TableHeaderText.Empty();
    m_RowLines.RemoveAll();
    m_RowFieldIndex = -1;
    m_MainBuffer.clear();
    m_ReferenceBuffer.clear();
    m_ReadBuffer.clear();
    m_ReadPos = 0;
    m_ReadEof = false;

    const UINT mode = m_Storing ? (CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite | CFile::typeText)
                                : (CFile::modeRead | CFile::shareDenyNone | CFile::typeText);
    CFileException e;
    if (!m_Main.Open(m_Path, mode, &e)) throw CZuBlockTextException(ZuGetExceptionText(e));
    try {
        if (m_Storing && m_NewStyle && !(flags & modeNoReferenceFile)) {
            const CString refPath = ZuStripFileExt(m_Path) + ".descr";
            if (!m_Reference.Open(refPath, mode, &e)) {
                m_Main.Abort();
                throw CZuBlockTextException(ZuGetExceptionText(e));
            }
            WriteLine("# For help and reference see \"" + ZuGetFileName(refPath) + "\"");
            WriteLine("This is reference file for \"" + ZuGetFileName(m_Path) + "\"", true);
            WriteLine("(it is NOT analyzed by any program).", true);
            WriteBlankLine();
        }
        if (!(flags & modeNoFormatVersion)) {
            if (m_Storing) {
                CString version = ZuFormat("%d", kFormatVersion);
                Field("format_version", version, "integer (do not change this value)");
                WriteBlankLine();
            } else {
                CString version;
                Field("format_version", version, kNoDescr);
                int32_t v = 0;
                if (!ZuParseIntInRange(version, v, 0, 2147483647))
                    Error("First line of file must be format_version: 0\n(Place actual format version instead of '0')");
                m_FormatVersion = v;
            }
        }
    } catch (const CFileException& ex) {
        CloseFiles();
        throw CZuBlockTextException(ZuGetExceptionText(ex));
    } catch (const CZuBlockTextException&) {
        CloseFiles();
        throw;
    }
    if (m_FormatVersion < 3) m_NewStyle = false;
}

void CZuBlockTextFile::Close()
{
    if (m_Main.IsOpen()) {
        if (m_Storing) FlushBuffer(m_Main, m_MainBuffer);
        m_Main.Close();
    }
    if (m_Reference.IsOpen()) {
        FlushBuffer(m_Reference, m_ReferenceBuffer);
        m_Reference.Close();
    }
}

void CZuBlockTextFile::Put(CFile& file, std::string& buffer, const CString& text)
{
    if (!file.IsOpen() || !m_Storing) return;
    buffer.append(text.GetString(), static_cast<size_t>(text.GetLength()));
    if (buffer.size() >= kFlushSize) FlushBuffer(file, buffer);
}

void CZuBlockTextFile::FlushBuffer(CFile& file, std::string& buffer)
{
    if (buffer.empty()) return;
    std::string pending;
    pending.swap(buffer);
    file.Write(pending.data(), static_cast<UINT>(pending.size()));
}

void CZuBlockTextFile::WriteLine(const char* text, bool toReference)
{
    CString line = Indent(m_Depth);
    line += text ? text : "";
    line += "\n";
    if (toReference)
        Put(m_Reference, m_ReferenceBuffer, line);
    else
        Put(m_Main, m_MainBuffer, line);
}

void CZuBlockTextFile::WriteBlankLine()
{
    Put(m_Main, m_MainBuffer, "\n");
    Put(m_Reference, m_ReferenceBuffer, "\n");
}

void CZuBlockTextFile::WriteDescription(const CString& name, const char* description)
{
    if (!m_Reference.IsOpen() || !description || CString(description) == kNoDescr) return;
    const CArrayEx<CString> lines = DescriptionLines(description);
    WriteLine(name + ": " + (lines.GetSize() > 0 ? lines[0] : CString()), true);
    ++m_Depth;
    for (int64_t i = 1; i < lines.GetSize(); ++i)
        WriteLine(lines[i], true);
    --m_Depth;
}

void CZuBlockTextFile::CheckWritableValue(const CString& name, const CString& value) const
{
    // A file meant to be read back cannot hold a "#" (it starts a comment) or a line break in a
    // value: such a value would read back cut, so it is refused here.
    if (!m_CheckValues) return;
    if (value.Find('#') >= 0)
        Error(ZuFormat("The value of \"%s\" contains \"#\", which this file format cannot hold (it starts a "
                       "comment): \"%s\"",
                       name.GetString(), value.GetString()),
              false);
    if (value.FindOneOf("\r\n") >= 0)
        Error(ZuFormat("The value of \"%s\" contains a line break, which this file format cannot hold.",
                       name.GetString()),
              false);
}

// ---- Reading ----

bool CZuBlockTextFile::ReadRawLine(CString& line)
{
    for (;;) {
        const size_t nl = m_ReadBuffer.find('\n', m_ReadPos);
        if (nl != std::string::npos || m_ReadEof) {
            if (nl == std::string::npos && m_ReadPos >= m_ReadBuffer.size()) return false;
            const size_t end = nl == std::string::npos ? m_ReadBuffer.size() : nl;
            size_t len = end - m_ReadPos;
            if (len > static_cast<size_t>(kMaxLineLength) + 1) {
                m_CurrentLine = CString(std::string_view(m_ReadBuffer).substr(m_ReadPos, 200));
                ++m_LineNumber;
                Error(ZuFormat("The line is longer than %d characters.", kMaxLineLength));
            }
            if (len > 0 && m_ReadBuffer[end - 1] == '\r') --len;
            line = CString(std::string_view(m_ReadBuffer).substr(m_ReadPos, len));
            m_ReadPos = nl == std::string::npos ? m_ReadBuffer.size() : nl + 1;
            return true;
        }
        if (m_ReadBuffer.size() - m_ReadPos > static_cast<size_t>(kMaxLineLength) + 1) {
            m_CurrentLine = CString(std::string_view(m_ReadBuffer).substr(m_ReadPos, 200));
            ++m_LineNumber;
            Error(ZuFormat("The line is longer than %d characters.", kMaxLineLength));
        }
        m_ReadBuffer.erase(0, m_ReadPos);
        m_ReadPos = 0;
        char chunk[kFlushSize];
        UINT got = 0;
        try {
            got = m_Main.Read(chunk, sizeof chunk);
        } catch (const CFileException& e) {
            Error(ZuGetExceptionText(e));
        }
        if (got == 0)
            m_ReadEof = true;
        else
            m_ReadBuffer.append(chunk, got);
    }
}

bool CZuBlockTextFile::ReadLine(CString& line, bool errorIfFewer, bool errorIfMore, int* levelDiff)
{
    if (levelDiff) *levelDiff = 0;
    CString text;
    if (!m_PushedBack.IsEmpty()) {
        text = m_PushedBack;
        m_CurrentLine = text;
        m_PushedBack.Empty();
    } else {
        for (;;) {
            CString raw;
            if (!m_Main.IsOpen() || !ReadRawLine(raw)) return false;
            ++m_LineNumber;
            m_CurrentLine = raw;
            const int hash = raw.Find('#');
            if (hash >= 0) raw.Truncate(hash);
            raw.TrimRight();
            if (!raw.IsEmpty()) {
                text = raw;
                break;
            }
        }
    }
    const int unit = Unit();
    int blanks = 0;
    while (blanks < text.GetLength() && text[blanks] == ' ')
        ++blanks;
    int white = 0;
    while (white < text.GetLength() && (text[white] == ' ' || text[white] == '\t'))
        ++white;
    if (white > blanks)
        Error(ZuFormat("Tab character is NOT not allowed at the beginning of the line.\nUse %d spaces instead.", unit));
    if (blanks % unit != 0)
        Error(ZuFormat("The number of spaces at the beginning of the line must be a multiple of %d.", unit));
    const int expected = m_Depth * unit;
    if (blanks > expected && errorIfMore) Error("Unexpectedly many spaces at the beginning of the line.");
    if (blanks >= expected) {
        line = text.Mid(blanks);
        return true;
    }
    if (errorIfFewer) Error("Unexpectedly few spaces at the beginning of the line.");
    m_PushedBack = text;
    if (levelDiff) *levelDiff = blanks / unit - m_Depth;
    return false;
}

void CZuBlockTextFile::Error(const char* message, bool withLineContext) const
{
    if (!withLineContext)
        throw CZuBlockTextException(
            ZuFormat("Error in:  %s\n%s", m_Path.GetString(), message ? message : "").GetString());
    CString shown = m_CurrentLine;
    int lineNumber = m_LineNumber;
    if (m_RowFieldIndex >= 0 && m_RowFieldIndex < m_RowLines.GetSize()) {
        shown = m_RowLines[m_RowFieldIndex];
        lineNumber = m_LineNumber - static_cast<int>(m_RowLines.GetSize() - 1 - m_RowFieldIndex);
    }
    shown.TrimLeft();
    if (shown.GetLength() > 80) {
        shown = shown.Left(75);
        shown.TrimRight();
        shown += "  ...";
    }
    throw CZuBlockTextException(ZuFormat("Error in:  %s\nBlock: %s\nLine %d:  %s\n%s", m_Path.GetString(),
                                         Join(m_Blocks, ".").GetString(), lineNumber, shown.GetString(),
                                         message ? message : "")
                                    .GetString());
}

// ---- Blocks and fields ----

bool CZuBlockTextFile::BeginBlock(const char* name, const char* description, int nameWidth, int secondWidth,
                                  bool optional)
{
    const CString n = FileName(name);
    if (!m_NewStyle) {
        m_Widths.RemoveAll();
        if (m_Storing) WriteLine("");
    }
    if (m_Storing) {
        CString empty;
        Field(n, empty, description);
    } else {
        const bool isOptional = optional || m_AllBlocksOptional;
        for (;;) {
            CString line;
            if (!ReadLine(line, !isOptional, true)) {
                if (!isOptional) Error(ZuFormat("Can't find block \"%s:\" in the file", n.GetString()));
                return false;
            }
            const int colon = line.Find(':');
            if (colon < 0) Error("Expected block header (with ':' in the end");
            CString after = line.Mid(colon + 1);
            after.Trim();
            CString found = line.Left(colon);
            found.TrimRight();
            if (!after.IsEmpty()) Error(ZuFormat("Expected nothing after header \"%s:\"", found.GetString()));
            if (found == n) break;
            if (isOptional) {
                m_PushedBack = Indent(m_Depth) + line;
                return false;
            }
            if (!m_SkipUnmatchedBlocks) Error(ZuFormat("Expected: \"%s:\"", n.GetString()));
            ++m_Depth;
            CString skipped;
            while (ReadLine(skipped, false, false)) {
            }
            --m_Depth;
        }
    }
    if (!m_NewStyle) {
        if (nameWidth > 0) m_Widths.Add(nameWidth);
        if (secondWidth > 0) m_Widths.Add(secondWidth);
    }
    ++m_Depth;
    m_Blocks.Add(n);
    return true;
}

void CZuBlockTextFile::EndBlock(const char* /*name*/)
{
    if (!m_NewStyle) m_Widths.RemoveAll();
    if (m_Blocks.GetSize() > 0) m_Blocks.RemoveAt(m_Blocks.GetSize() - 1);
    if (m_Depth > 0) --m_Depth;
}

bool CZuBlockTextFile::Field(const char* name, CString& value, const char* description, bool optional, bool rowStart)
{
    CString n = FileName(name);
    if (m_NewStyle && rowStart) n = "- " + n;
    if (!m_Storing) {
        CString line;
        if (!ReadLine(line, !optional, true)) {
            if (optional) return false;
            Error(ZuFormat("Expected: \"%s:\"", n.GetString()));
        }
        const int colon = line.Find(':');
        if (colon < 0 || LineName(line) != n) Error(ZuFormat("Expected: \"%s:\"", n.GetString()));
        value = line.Mid(colon + 1);
        value.TrimLeft();
        return true;
    }
    CheckWritableValue(n, value);
    CString padded = n;
    if (!m_NewStyle && m_Widths.GetSize() > 0) padded = ZuPadRight(n, m_Widths[0]);
    CString line = padded + ":";
    if (!value.IsEmpty()) {
        line += " ";
        line += value;
    }
    WriteLine(line);
    WriteDescription(n, description);
    return true;
}

void CZuBlockTextFile::BoolField(const char* name, bool& flag)
{
    CString value = flag ? "true" : "false";
    Field(name, value, "bool\n\t\t\t\t\t\t  true\n\t\t\t\t\t\t  false");
    if (m_Storing) return;
    if (value.CompareNoCase("false") == 0)
        flag = false;
    else if (value.CompareNoCase("true") == 0)
        flag = true;
    else
        Error(ZuFormat("Bad value for %s:\nMust be \"true\" or \"false\"", FileName(name).GetString()));
}

void CZuBlockTextFile::FlagField(const char* name, BYTE& flag)
{
    bool b = flag != 0;
    BoolField(name, b);
    flag = b ? 1 : 0;
}

bool CZuBlockTextFile::IntField(const char* name, int32_t& value, const char* description, int32_t min, int32_t max,
                                const char* format, bool optional, bool rowStart)
{
    CString text;
    if (m_Storing) text.Format(format && *format ? format : "%d", value);
    if (!Field(name, text, description, optional, rowStart)) return false;
    if (m_Storing) return true;
    int32_t v = 0;
    if (!ZuParseIntInRange(text, v, min, max)) {
        CString message = ZuFormat("%s must be integer", FileName(name).GetString());
        if (!(min == 0 && max == 2147483647)) message += ZuFormat(" in %d-%d range", min, max);
        Error(message);
    }
    value = v;
    return true;
}

// ---- Tables ----

void CZuBlockTextFile::TableHeader(CArrayEx<CString>& names, const CArrayEx<CString>* descriptions,
                                   const CVariantLists* variantLists, const CArrayEx<int>* variantIndex)
{
    auto listOf = [&](int64_t column) -> int {
        if (!variantIndex || !variantLists || column >= variantIndex->GetSize()) return -1;
        const int v = (*variantIndex)[column];
        return v >= 0 && static_cast<size_t>(v) < variantLists->size() ? v : -1;
    };
    if (m_NewStyle) {
        for (int64_t i = 0; i < names.GetSize(); ++i) {
            CString n = names[i];
            n.TrimRight();
            names[i] = NormalizeName(n);
        }
        if (!m_Storing || !m_Reference.IsOpen()) return;
        for (int64_t i = 0; i < names.GetSize(); ++i) {
            const CArrayEx<CString> lines =
                DescriptionLines(descriptions && i < descriptions->GetSize() ? (*descriptions)[i].GetString() : "");
            WriteLine(names[i] + ": " + (lines.GetSize() > 0 ? lines[0] : CString()), true);
            ++m_Depth;
            for (int64_t l = 1; l < lines.GetSize(); ++l)
                WriteLine(lines[l], true);
            const int list = listOf(i);
            if (list >= 0) {
                int64_t earlier = -1;
                for (int64_t j = 0; j < i && earlier < 0; ++j)
                    if (listOf(j) == list) earlier = j;
                if (earlier >= 0) {
                    WriteLine(ZuFormat("Same variants as for '%s' field (see above)", names[earlier].GetString()),
                              true);
                } else {
                    const CArrayEx<CString> listed = ListedVariants((*variantLists)[list]);
                    for (int64_t v = 0; v < listed.GetSize(); ++v)
                        WriteLine(listed[v], true);
                }
            }
            --m_Depth;
        }
        return;
    }
    m_Widths.RemoveAll();
    if (m_Storing) {
        for (int64_t i = 0; i < names.GetSize(); ++i) {
            const int list = listOf(i);
            if (list >= 0) {
                const int width = names[i].GetLength();
                CString n = names[i];
                n.TrimRight();
                n += CString('*', list + 1);
                names[i] = ZuPadRight(n, width);
            }
        }
        CString text;
        for (int64_t i = 0; i < names.GetSize(); ++i) {
            if (i == 1) text += "  ";
            if (i > 0) text += " | ";
            text += names[i];
            m_Widths.Add(names[i].GetLength() + (i == 0 ? 2 : 0));
        }
        m_TableHeaderText = text;
        WriteLine("# " + text);
        WriteLine("# " + CString('-', text.GetLength()));
        return;
    }
    CArrayEx<CString> trimmed;
    for (int64_t i = 0; i < names.GetSize(); ++i) {
        m_Widths.Add(names[i].GetLength());
        trimmed.Add(ZuTrim(names[i]));
    }
    m_TableHeaderText = (m_FormatVersion >= 1 ? "| " : "") + Join(trimmed, " | ");
}

void CZuBlockTextFile::EnumToName(CString& cell, const CArrayEx<CString>& list, const CArrayEx<int32_t>* codes) const
{
    int64_t number = 0;
    if (!ZuParseInt(cell, number)) return;
    if (codes && codes->GetSize() > 0) {
        for (int64_t i = 0; i < codes->GetSize() && i < list.GetSize(); ++i)
            if ((*codes)[i] == number) {
                cell = list[i];
                return;
            }
        return;
    }
    if (number >= 0 && number < list.GetSize()) cell = list[number];
}

void CZuBlockTextFile::NameToEnum(CString& cell, const CString& column, const CArrayEx<CString>& list,
                                  const CArrayEx<int32_t>* codes, bool numericAllowed) const
{
    const bool useCodes = codes && codes->GetSize() > 0;
    for (int64_t i = 0; i < list.GetSize(); ++i) {
        if (useCodes && i >= codes->GetSize()) break;
        if (list[i] == kSortedMarker) continue;
        if (list[i].CompareNoCase(cell) == 0) {
            cell = ZuFormat("%d", useCodes ? (*codes)[i] : static_cast<int32_t>(i));
            return;
        }
    }
    int64_t number = 0;
    if (numericAllowed && ZuParseInt(cell, number) && number >= INT32_MIN && number <= INT32_MAX) return;
    Error(ZuFormat("\"%s\" is not valid for %s.", cell.GetString(), column.GetString()));
}

void CZuBlockTextFile::WriteRowLine(const CArrayEx<CString>& cells)
{
    CString line;
    for (int64_t i = 0; i < cells.GetSize(); ++i) {
        if (i > 0) line += " ";
        line += "| ";
        CString cell = cells[i];
        if (i + 1 < cells.GetSize() && i < m_Widths.GetSize()) cell = ZuPadRight(cell, m_Widths[i]);
        line += cell;
    }
    WriteLine(line);
}

bool CZuBlockTextFile::TableRow(CArrayEx<CString>& cells, const CArrayEx<CString>& names,
                                const CVariantLists* variantLists, const CCodeLists* codeLists,
                                const CArrayEx<bool>* numericAllowed, const CArrayEx<int>* variantIndex, bool optional)
{
    auto listOf = [&](int64_t column) -> int {
        if (!variantIndex || !variantLists || column >= variantIndex->GetSize()) return -1;
        const int v = (*variantIndex)[column];
        return v >= 0 && static_cast<size_t>(v) < variantLists->size() ? v : -1;
    };
    auto codesOf = [&](int list) -> const CArrayEx<int32_t>* {
        return codeLists && static_cast<size_t>(list) < codeLists->size() ? &(*codeLists)[list] : nullptr;
    };
    auto numericOf = [&](int list) {
        return numericAllowed && list < numericAllowed->GetSize() && (*numericAllowed)[list];
    };
    const int64_t columns = names.GetSize();
    if (m_Storing) {
        CArrayEx<CString> out = cells;
        while (out.GetSize() < columns)
            out.Add(CString());
        for (int64_t i = 0; i < out.GetSize(); ++i) {
            const int list = listOf(i);
            if (list >= 0) EnumToName(out[i], (*variantLists)[list], codesOf(list));
        }
        if (m_NewStyle) {
            for (int64_t i = 0; i < columns; ++i) {
                if (i == 1) ++m_Depth;
                Field(names[i], out[i], kNoDescr, i == 0, i == 0);
            }
            if (columns > 1) --m_Depth;
        } else {
            WriteRowLine(out);
        }
        return true;
    }
    if (m_NewStyle) {
        m_RowLines.RemoveAll();
        m_RowFieldIndex = -1;
        cells.SetSize(columns);
        bool ok = true;
        for (int64_t i = 0; i < columns; ++i) {
            if (i == 1) ++m_Depth;
            m_RowFieldIndex = -1;
            if (!Field(names[i], cells[i], kNoDescr, i == 0, i == 0)) {
                ok = false;
                break;
            }
            m_RowLines.Add(m_CurrentLine);
            m_RowFieldIndex = static_cast<int>(m_RowLines.GetSize() - 1);
            const int list = listOf(i);
            if (list >= 0) NameToEnum(cells[i], names[i], (*variantLists)[list], codesOf(list), numericOf(list));
        }
        if (columns > 1 && ok) --m_Depth;
        return ok;
    }
    // A missing optional row (the end of the table's block) is no error; a mandatory one is.
    CString line;
    if (!ReadLine(line, !optional, true)) return false;
    CArrayEx<CString> parts;
    ZuSplitStr(line, parts, "|", TRUE, FALSE);
    const int64_t widths = m_Widths.GetSize();
    if (m_FormatVersion == 0) {
        if (parts.GetSize() != widths)
            Error(ZuFormat("Expected table line in \"%s\" format", m_TableHeaderText.GetString()));
    } else {
        if (parts.GetSize() != widths + 1 || !parts[0].IsEmpty())
            Error(ZuFormat("Expected table line in \"%s\" format", m_TableHeaderText.GetString()));
        parts.RemoveAt(0);
    }
    cells = parts;
    for (int64_t i = 0; i < cells.GetSize(); ++i) {
        const int list = listOf(i);
        if (list >= 0) NameToEnum(cells[i], ZuTrim(names[i]), (*variantLists)[list], codesOf(list), numericOf(list));
    }
    return true;
}

void CZuBlockTextFile::TableRowMultiline(const CArrayEx<CString>& cells)
{
    CArrayEx<CString> rows = cells;
    while (rows.GetSize() > 0) {
        CArrayEx<CString> next;
        bool more = false;
        CArrayEx<CString> line;
        for (int64_t i = 0; i < rows.GetSize(); ++i) {
            CString first, rest;
            if (SplitFirstLine(rows[i], first, rest)) {
                while (next.GetSize() < i)
                    next.Add(CString());
                next.Add(rest);
                more = true;
            }
            line.Add(first);
        }
        WriteRowLine(line);
        if (!more) break;
        while (next.GetSize() < rows.GetSize())
            next.Add(CString());
        rows = next;
    }
}

void CZuBlockTextFile::TableEnd(const CVariantLists* variantLists)
{
    if (m_NewStyle) {
        m_RowLines.RemoveAll();
        m_RowFieldIndex = -1;
        return;
    }
    m_Widths.RemoveAll();
    if (!m_Storing || !variantLists) return;
    for (size_t i = 0; i < variantLists->size(); ++i) {
        WriteBlankLine();
        WriteLine("# " + CString('*', static_cast<int>(i + 1)) + " " + Join(ListedVariants((*variantLists)[i]), ", "));
    }
}

// ---- The report writer's names ----

void CZuBlockTextFile::WriteField(const char* name, const char* value, const char* description)
{
    CString v = value ? value : "";
    Field(name, v, description && *description ? description : kNoDescr);
}

void CZuBlockTextFile::WriteBool(const char* name, BYTE flag, const char* description)
{
    WriteField(name, flag == 1 ? "true" : "false", description);
}

void CZuBlockTextFile::BeginTable(const CArrayEx<CString>& headers)
{
    CArrayEx<CString> names = headers;
    TableHeader(names);
}
