#include "foundation/blocktext/BlockTextFile.h"

#include "foundation/system/FileHelpers.h"
#include "platform/Exceptions.h"

namespace {

// Buffered text is written out once it holds this much.
constexpr size_t kFlushSize = 64 * 1024;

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

bool CZuBlockTextFile::Open(const char* path, UINT flags, CString& error)
{
    error.Empty();
    if (IsOpen()) Close();
    if (!(flags & modeWrite)) {
        error = ZuFormat("%s cannot be read: only writing block text files is supported.", path ? path : "");
        return false;
    }
    m_Level = 0;
    m_Blocks.RemoveAll();
    m_Widths.RemoveAll();
    m_MainBuffer.clear();
    m_ReferenceBuffer.clear();
    m_ReferenceMode = !(flags & modeNoReference);
    const UINT mode = CFile::modeCreate | CFile::modeWrite | CFile::typeText;
    CFileException e;
    if (!m_Main.Open(path, mode, &e)) {
        error = e.GetErrorMessage();
        return false;
    }
    try {
        if (m_ReferenceMode) {
            const CString refPath = ZuStripFileExt(path) + ".descr";
            if (!m_Reference.Open(refPath, mode, &e)) {
                error = e.GetErrorMessage();
                m_Main.Abort();
                return false;
            }
            if (!(flags & modeNoReferenceHeader)) {
                WriteLine("# For help and reference see \"" + ZuGetFileName(refPath) + "\"");
                WriteLine("This is reference file for \"" + ZuGetFileName(path) + "\"", true);
                WriteLine("(it is NOT analyzed by any program).", true);
                WriteLine("");
                WriteLine("", true);
            }
        }
        if (!(flags & modeNoFormatVersion)) {
            WriteField("format_version", ZuFormat("%d", kFormatVersion));
            WriteLine("");
        }
    } catch (const CFileException& ex) {
        error = ex.GetErrorMessage();
        m_Main.Abort();
        m_Reference.Abort();
        return false;
    }
    return true;
}

void CZuBlockTextFile::Close()
{
    if (m_Main.IsOpen()) {
        FlushBuffer(m_Main, m_MainBuffer);
        m_Main.Close();
    }
    if (m_Reference.IsOpen()) {
        FlushBuffer(m_Reference, m_ReferenceBuffer);
        m_Reference.Close();
    }
}

CString CZuBlockTextFile::Indent() const
{
    return CString(' ', m_Level * (m_ReferenceMode ? 2 : 4));
}

CString CZuBlockTextFile::FieldName(const char* name) const
{
    CString n = name ? name : "";
    if (m_ReferenceMode) n.Replace(' ', '_');
    return n;
}

void CZuBlockTextFile::Put(CFile& file, std::string& buffer, const CString& text)
{
    if (!file.IsOpen()) return;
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
    CString line = Indent();
    line += text ? text : "";
    line += "\n";
    if (toReference)
        Put(m_Reference, m_ReferenceBuffer, line);
    else
        Put(m_Main, m_MainBuffer, line);
}

void CZuBlockTextFile::BeginBlock(const char* name, const char* /*description*/)
{
    WriteLine("");
    WriteLine(FieldName(name) + ":");
    m_Widths.RemoveAll();
    m_Blocks.Add(CString(name ? name : ""));
    ++m_Level;
}

void CZuBlockTextFile::EndBlock(const char* /*name*/)
{
    m_Widths.RemoveAll();
    if (m_Blocks.GetSize() > 0) m_Blocks.RemoveAt(m_Blocks.GetSize() - 1);
    if (m_Level > 0) --m_Level;
}

void CZuBlockTextFile::WriteField(const char* name, const char* value, const char* description)
{
    CString n = FieldName(name);
    if (m_Widths.GetSize() > 0)
        while (n.GetLength() < m_Widths[0])
            n += ' ';
    CString line = n + ":";
    if (value && *value) {
        line += " ";
        line += value;
    }
    WriteLine(line);
    if (m_ReferenceMode && description && *description) WriteLine(n + ": " + description, true);
}

void CZuBlockTextFile::WriteBool(const char* name, BYTE flag, const char* description)
{
    WriteField(name, flag == 1 ? "true" : "false", description);
}

void CZuBlockTextFile::BeginTable(const CArrayEx<CString>& headers)
{
    CString text;
    m_Widths.RemoveAll();
    for (int64_t i = 0; i < headers.GetSize(); ++i) {
        if (i == 1) text += "  ";
        if (i > 0) text += " | ";
        text += headers[i];
        m_Widths.Add(headers[i].GetLength() + (i == 0 ? 2 : 0));
    }
    WriteLine("# " + text);
    WriteLine("# " + CString('-', text.GetLength()));
}

void CZuBlockTextFile::WriteRow(const CArrayEx<CString>& cells)
{
    CArrayEx<CString> rows = cells;
    while (rows.GetSize() > 0) {
        CArrayEx<CString> next;
        bool more = false;
        CString line = "| ";
        for (int64_t i = 0; i < rows.GetSize(); ++i) {
            CString first, rest;
            if (SplitFirstLine(rows[i], first, rest)) {
                while (next.GetSize() < i)
                    next.Add(CString());
                next.Add(rest);
                more = true;
            }
            if (i > 0) line += " | ";
            line += first;
            if (i + 1 < rows.GetSize() && i < m_Widths.GetSize())
                for (int w = first.GetLength(); w < m_Widths[i]; ++w)
                    line += ' ';
        }
        WriteLine(line);
        if (!more) break;
        while (next.GetSize() < rows.GetSize())
            next.Add(CString());
        rows = next;
    }
}

void CZuBlockTextFile::EndTable()
{
    m_Widths.RemoveAll();
}
