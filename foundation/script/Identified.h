// Identification records: an id, an alias, a description and a reference to the defining
// document (document name and chapter). The protocol definitions build these records in great
// numbers from texts that live for the whole run, so a record normally points at such literals
// and copies nothing; only texts made at run time are owned (one ownership bit per text).
// An absent text and an empty text read the same everywhere (as the empty string).
#pragma once

#include "platform/String.h"
#include "platform/Types.h"

// One text of a record: a literal that outlives the record (or null), or an owned string.
// Which of the two it is, the record's flags word says.
union ZuIdText
{
    const char* literal;
    CString* owned;
};

class CZuDocReference
{
public:
    static constexpr DWORD ownsDocName = 0x1;
    static constexpr DWORD ownsChapter = 0x2;

    CZuDocReference() = default;
    // Points at the given literals; an empty or null text is stored as none.
    CZuDocReference(const char* docName, const char* chapter);
    CZuDocReference(const CZuDocReference& src);
    CZuDocReference& operator=(const CZuDocReference& src);
    ~CZuDocReference();

    CString GetDocName() const { return GetDocNameText(); }
    CString GetChapter() const { return GetChapterText(); }
    const char* GetDocNameText() const;
    const char* GetChapterText() const;
    DWORD GetOwnership() const { return m_dwFlags; }

    // Document names equal and chapters equal (case-sensitive, none equal to empty).
    bool IsEqual(const CZuDocReference& other) const;

private:
    friend class CZuIdentified;
    DWORD m_dwFlags = 0;
    ZuIdText m_docName{nullptr};
    ZuIdText m_chapter{nullptr};
};

class CZuIdentified
{
public:
    static constexpr DWORD ownsDocName = 0x1;
    static constexpr DWORD ownsChapter = 0x2;
    static constexpr DWORD ownsId = 0x4;
    static constexpr DWORD ownsAlias = 0x8;
    static constexpr DWORD ownsDescription = 0x10;

    CZuIdentified() = default;
    // Literal texts (empty or null: none).
    CZuIdentified(const char* id, const char* alias, const char* description, const CZuDocReference& docRef);
    CZuIdentified(const char* id, const CZuDocReference& docRef);
    explicit CZuIdentified(const char* id, const char* alias = nullptr, const char* description = nullptr);
    // Texts made at run time: each non-empty one is kept as an owned copy.
    CZuIdentified(const CString& id, const CString& alias, const CString& description, const CZuDocReference& docRef);
    CZuIdentified(const CZuIdentified& src);
    // Texts go by the per-field rule: a field neither side owns shares the literal; otherwise
    // the text is copied, and a field the target owned stays owned.
    CZuIdentified& operator=(const CZuIdentified& src);
    ~CZuIdentified();

    // The document texts of docRef, by the same per-field rule.
    void AssignDocRef(const CZuDocReference& docRef);
    // A copy of the document reference part.
    CZuDocReference GetDocRef() const;

    CString GetId() const { return GetIdText(); }
    CString GetAlias() const { return GetAliasText(); }
    CString GetDescription() const { return GetDescriptionRaw(); }
    CString GetDocName() const { return GetDocNameText(); }
    CString GetChapter() const { return GetChapterText(); }
    const char* GetIdText() const;
    const char* GetAliasText() const;
    const char* GetDescriptionRaw() const;
    const char* GetDocNameText() const;
    const char* GetChapterText() const;
    DWORD GetOwnership() const { return m_dwFlags; }

    // Ids, aliases, descriptions and document references equal (case-sensitive).
    bool IsEqual(const CZuIdentified& other) const;
    // The description for display: trimmed, runs of tabs and blanks as one blank, every line of
    // a multi-line description indented by two blanks, CR LF line ends.
    CString GetDescriptionText() const;

private:
    DWORD m_dwFlags = 0;
    ZuIdText m_docName{nullptr};
    ZuIdText m_chapter{nullptr};
    ZuIdText m_id{nullptr};
    ZuIdText m_alias{nullptr};
    ZuIdText m_description{nullptr};
};
