// The indented block text format, both directions (the settings code knows this class as
// CBlockTextFile): blocks opened by their name and a colon, fields of a name, a colon and a
// value, tables, and optionally a companion reference file (".descr") that takes the
// descriptions of the names.
//
// One serialization routine per user runs in both directions: the same calls (BeginBlock, Field,
// IntField, BoolField, TableRow, EndBlock ...) write the file when it was opened for storing and
// read it back, in the same order, when it was opened for loading. The reader does not look
// names up: each call expects the next significant line to hold the name it asks for.
//
// Two styles: the new one (indentation 2, names in lower case with "_" for blanks, table rows as
// "- " fields, a reference file) and the old one (indentation 4, names as given, bar-separated
// table rows, a blank line before each block, no reference file). A file whose format version is
// below 3 is read in the old style. Written files use "\n"; readers accept "\r\n" too.
//
// Reading problems end the pass with CZuBlockTextException, whose text names the file, the block
// path, the line number and the line. Lines are bounded (kMaxLineLength).
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/String.h"

#include <string>
#include <vector>

// The error text of a block text file (open failures, format errors, refused values).
class CZuBlockTextException : public CSimpleException
{
public:
    ZU_DECLARE_EXCEPTION(CZuBlockTextException)
    explicit CZuBlockTextException(const char* message = "") : CSimpleException(message) {}
};

class CZuBlockTextFile
{
public:
    // Open flags.
    static constexpr UINT modeWrite = 0x02;               // storing, else loading
    static constexpr UINT modeOldStyle = 0x04;            // old style, else new style
    static constexpr UINT modeNoReference = modeOldStyle; // the old style writes no reference file
    static constexpr UINT modeNoFormatVersion = 0x08;     // no "format_version" line
    static constexpr UINT modeNoReferenceFile = 0x10;     // new style without the reference file
    static constexpr UINT modeSkipUnmatchedBlocks = 0x20; // loading skips blocks nobody asks for
    static constexpr UINT modeAllBlocksOptional = 0x40;   // loading takes every block as optional
    // The format version written in the "format_version" field.
    static constexpr int kFormatVersion = 82;
    // The description that writes nothing to the reference file.
    static constexpr const char* kNoDescr = "no descr";
    // The longest line the reader takes (without its line end).
    static constexpr int kMaxLineLength = 65536;

    // Variant lists of enumerated table columns (a list may end with the marker "#Sorted"), their
    // code lists and the flag per list that a plain number is allowed in place of a name.
    using CVariantLists = std::vector<CArrayEx<CString>>;
    using CCodeLists = std::vector<CArrayEx<int32_t>>;

    CZuBlockTextFile() = default;
    CZuBlockTextFile(const CZuBlockTextFile&) = delete;
    CZuBlockTextFile& operator=(const CZuBlockTextFile&) = delete;
    // Closes both files; what is still buffered is written, a write error is dropped here (call
    // Close first to see it).
    ~CZuBlockTextFile();

    // Opens the path with the flags (storing creates or truncates it and, in the new style
    // without modeNoReferenceFile, the reference file beside it); writes or reads the format
    // version line. Raises CZuBlockTextException.
    void Open(const char* path, UINT flags);
    // Open; false with the error text instead of raising.
    bool TryOpen(const char* path, UINT flags, CString& error);
    bool Open(const char* path, UINT flags, CString& error) { return TryOpen(path, flags, error); }
    // Writes out what is buffered and closes both files; a write error raises CFileException.
    void Close();
    bool IsOpen() const { return m_Main.IsOpen(); }

    // Writes or expects the block header "name:"; false when an optional block is absent. On
    // success one level deeper. The widths (old style) align the names of the block's fields.
    bool BeginBlock(const char* name, const char* description = nullptr, int nameWidth = 0, int secondWidth = 0,
                    bool optional = false);
    void EndBlock(const char* name);
    // Writes or reads "name: value"; false when an optional field is absent. rowStart makes the
    // field the first of a new-style table row ("- name").
    bool Field(const char* name, CString& value, const char* description = kNoDescr, bool optional = false,
               bool rowStart = false);
    void StringField(const char* name, CString& value, const char* description) { Field(name, value, description); }
    // "true" or "false" (read in any case).
    void BoolField(const char* name, bool& flag);
    // BoolField on a one-byte flag that holds 0 or 1.
    void FlagField(const char* name, BYTE& flag);
    // The number written through the printf format; read as a decimal within [min, max].
    bool IntField(const char* name, int32_t& value, const char* description, int32_t min, int32_t max,
                  const char* format = "%d", bool optional = false, bool rowStart = false);

    // Starts a table. variantIndex gives per column the index of its variant list (-1 = plain).
    void TableHeader(CArrayEx<CString>& names, const CArrayEx<CString>* descriptions = nullptr,
                     const CVariantLists* variantLists = nullptr, const CArrayEx<int>* variantIndex = nullptr);
    // Writes or reads one row; false when no row follows. Enumerated cells hold numbers in
    // memory and variant names in the file.
    bool TableRow(CArrayEx<CString>& cells, const CArrayEx<CString>& names, const CVariantLists* variantLists = nullptr,
                  const CCodeLists* codeLists = nullptr, const CArrayEx<bool>* numericAllowed = nullptr,
                  const CArrayEx<int>* variantIndex = nullptr, bool optional = true);
    // Old style, storing: one row whose cells may hold line breaks (continuation rows follow).
    void TableRowMultiline(const CArrayEx<CString>& cells);
    void TableEnd(const CVariantLists* variantLists = nullptr);

    // Loading: the next significant line of the current block, stripped of its indentation.
    // False at the end of the file or at a less indented line (given back for the next read;
    // levelDiff, when given, receives the negative level difference).
    bool ReadLine(CString& line, bool errorIfFewer, bool errorIfMore, int* levelDiff = nullptr);
    // Raises the error text: with line context the file, the block path, the line number and
    // the line, else the file alone.
    [[noreturn]] void Error(const char* message, bool withLineContext = true) const;

    // The indentation, the text and a line break, in the main file or the reference file.
    void WriteLine(const char* text, bool toReference = false);
    // An empty line in the main file and, when open, in the reference file.
    void WriteBlankLine();
    // Lower case, blanks replaced by "_".
    static CString NormalizeName(const char* name);

    int GetFormatVersion() const { return m_FormatVersion; }
    bool IsLoading() const { return !m_Storing; }
    bool IsStoring() const { return m_Storing; }
    bool AllBlocksOptional() const { return m_AllBlocksOptional; }
    bool IsNewStyle() const { return m_NewStyle; }
    int GetLevel() const { return m_Depth; }
    int GetLineNumber() const { return m_LineNumber; }

    // The writer's names of the flowchart text report.
    void WriteField(const char* name, const char* value, const char* description = nullptr);
    // A field of "true" (flag 1) or "false".
    void WriteBool(const char* name, BYTE flag, const char* description = nullptr);
    void BeginTable(const CArrayEx<CString>& headers);
    void WriteRow(const CArrayEx<CString>& cells) { TableRowMultiline(cells); }
    void EndTable() { TableEnd(nullptr); }

private:
    int Unit() const { return m_NewStyle ? 2 : 4; }
    CString Indent(int depth) const;
    CString FileName(const char* name) const;
    void Put(CFile& file, std::string& buffer, const CString& text);
    void FlushBuffer(CFile& file, std::string& buffer);
    void WriteDescription(const CString& name, const char* description);
    void WriteRowLine(const CArrayEx<CString>& cells);
    bool ReadRawLine(CString& line);
    void CheckWritableValue(const CString& name, const CString& value) const;
    void EnumToName(CString& cell, const CArrayEx<CString>& list, const CArrayEx<int32_t>* codes) const;
    void NameToEnum(CString& cell, const CString& column, const CArrayEx<CString>& list, const CArrayEx<int32_t>* codes,
                    bool numericAllowed) const;
    void CloseFiles();

    CFile m_Main;
    CFile m_Reference;
    std::string m_MainBuffer;
    std::string m_ReferenceBuffer;
    std::string m_ReadBuffer;
    size_t m_ReadPos = 0;
    bool m_ReadEof = false;
    CString m_Path;
    bool m_Storing = false;
    bool m_SkipUnmatchedBlocks = false;
    bool m_AllBlocksOptional = false;
    bool m_NewStyle = true;
    bool m_CheckValues = false;
    int32_t m_FormatVersion = kFormatVersion;
    int m_LineNumber = 0;
    int m_Depth = 0;
    CArrayEx<CString> m_Blocks;
    CArrayEx<int32_t> m_Widths;
    CString m_TableHeaderText;
    CString m_CurrentLine;
    CString m_PushedBack;
    CArrayEx<CString> m_RowLines;
    int m_RowFieldIndex = -1;
};
