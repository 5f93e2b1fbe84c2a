// The indented block text format, write side: blocks opened by their name and a colon, fields of
// a name, a colon and a value, plain lines and tables whose columns are separated by " | ".
// Optionally a companion reference file (".descr") takes the descriptions of the fields.
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "platform/File.h"
#include "platform/String.h"

#include <string>

class CZuBlockTextFile
{
public:
    // Open mode flags.
    static constexpr UINT modeWrite = 0x2;
    static constexpr UINT modeNoReference = 0x4;
    static constexpr UINT modeNoFormatVersion = 0x8;
    static constexpr UINT modeNoReferenceHeader = 0x10;
    // The format version written in the "format_version" field.
    static constexpr int kFormatVersion = 82;

    CZuBlockTextFile() = default;
    CZuBlockTextFile(const CZuBlockTextFile&) = delete;
    CZuBlockTextFile& operator=(const CZuBlockTextFile&) = delete;
    // Closes both files; what is still buffered is written, a write error is dropped here (call
    // Close first to see it).
    ~CZuBlockTextFile();

    // Opens the path (created or truncated) with the mode flags; true on success, else false
    // with the file error's message in error. Only the write mode is available.
    bool Open(const char* path, UINT flags, CString& error);
    // Writes out what is buffered and closes both files; a write error raises CFileException.
    void Close();
    bool IsOpen() const { return m_Main.IsOpen(); }

    // A line holding the indentation, the name and ":" at that indentation; one level deeper.
    void BeginBlock(const char* name, const char* description = nullptr);
    // One level up; writes nothing.
    void EndBlock(const char* name);
    // "name:" for an empty value, else "name: value" (the name padded to the first column width
    // while a table is open).
    void WriteField(const char* name, const char* value, const char* description = nullptr);
    // A field of "true" (flag 1) or "false".
    void WriteBool(const char* name, BYTE flag, const char* description = nullptr);
    // The indentation, the text and a line break, in the main file or the reference file.
    void WriteLine(const char* text, bool toReference = false);
    // "# " and the headers joined by " | " (two more spaces after the first), then "# " and as
    // many dashes; the column widths become the header lengths, the first plus 2.
    void BeginTable(const CArrayEx<CString>& headers);
    // "| " and the cells joined by " | ", each but the last padded to its column width; text
    // after a line break in a cell goes to continuation rows.
    void WriteRow(const CArrayEx<CString>& cells);
    // Forgets the column widths.
    void EndTable();

    int GetLevel() const { return m_Level; }

private:
    CString Indent() const;
    CString FieldName(const char* name) const;
    void Put(CFile& file, std::string& buffer, const CString& text);
    void FlushBuffer(CFile& file, std::string& buffer);

    CFile m_Main;
    CFile m_Reference;
    std::string m_MainBuffer;
    std::string m_ReferenceBuffer;
    bool m_ReferenceMode = false;
    int m_Level = 0;
    CArrayEx<CString> m_Blocks;
    CArrayEx<int32_t> m_Widths;
};
