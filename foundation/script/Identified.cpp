#include "foundation/script/Identified.h"

#include "platform/Exceptions.h"

#include <cstring>

namespace {
const char* LiteralOrNone(const char* text)
{
    return text && *text ? text : nullptr;
}

const char* Read(DWORD flags, DWORD bit, const ZuIdText& field)
{
    if (flags & bit) return field.owned->GetString();
    return field.literal ? field.literal : "";
}

void Release(DWORD flags, DWORD bit, ZuIdText& field)
{
    if (flags & bit) delete field.owned;
    field.literal = nullptr;
}

// The per-field rule: a field that neither side owns shares the pointer; otherwise the
// source's text is taken, and the target keeps (or becomes) the owner of a copy.
void CopyField(DWORD& targetFlags, ZuIdText& target, DWORD sourceFlags, const ZuIdText& source, DWORD bit)
{
    if (!(targetFlags & bit) && !(sourceFlags & bit)) {
        target.literal = source.literal;
        return;
    }
    const char* text = Read(sourceFlags, bit, source);
    if (&target == &source) return;
    if (targetFlags & bit) {
        *target.owned = text;
    } else {
        target.owned = new CString(text);
        targetFlags |= bit;
    }
}

void OwnCopy(DWORD& flags, ZuIdText& field, const CString& text, DWORD bit)
{
    if (text.IsEmpty()) return;
    field.owned = new CString(text);
    flags |= bit;
}
} // namespace

// ---- CZuDocReference ----

CZuDocReference::CZuDocReference(const char* docName, const char* chapter)
{
    m_docName.literal = LiteralOrNone(docName);
    m_chapter.literal = LiteralOrNone(chapter);
}

CZuDocReference::CZuDocReference(const CZuDocReference& src)
{
    if (src.m_dwFlags == 0) {
        m_docName = src.m_docName;
        m_chapter = src.m_chapter;
        return;
    }
    CopyField(m_dwFlags, m_docName, src.m_dwFlags, src.m_docName, ownsDocName);
    CopyField(m_dwFlags, m_chapter, src.m_dwFlags, src.m_chapter, ownsChapter);
}

CZuDocReference& CZuDocReference::operator=(const CZuDocReference& src)
{
    if (this == &src) return *this;
    CopyField(m_dwFlags, m_docName, src.m_dwFlags, src.m_docName, ownsDocName);
    CopyField(m_dwFlags, m_chapter, src.m_dwFlags, src.m_chapter, ownsChapter);
    return *this;
}

CZuDocReference::~CZuDocReference()
{
    Release(m_dwFlags, ownsDocName, m_docName);
    Release(m_dwFlags, ownsChapter, m_chapter);
}

const char* CZuDocReference::GetDocNameText() const
{
    return Read(m_dwFlags, ownsDocName, m_docName);
}

const char* CZuDocReference::GetChapterText() const
{
    return Read(m_dwFlags, ownsChapter, m_chapter);
}

bool CZuDocReference::IsEqual(const CZuDocReference& other) const
{
    return std::strcmp(GetDocNameText(), other.GetDocNameText()) == 0 &&
           std::strcmp(GetChapterText(), other.GetChapterText()) == 0;
}

// ---- CZuIdentified ----

CZuIdentified::CZuIdentified(const char* id, const char* alias, const char* description, const CZuDocReference& docRef)
{
    m_id.literal = LiteralOrNone(id);
    m_alias.literal = LiteralOrNone(alias);
    m_description.literal = LiteralOrNone(description);
    AssignDocRef(docRef);
}

CZuIdentified::CZuIdentified(const char* id, const CZuDocReference& docRef)
{
    m_id.literal = LiteralOrNone(id);
    AssignDocRef(docRef);
}

CZuIdentified::CZuIdentified(const char* id, const char* alias, const char* description)
{
    m_id.literal = LiteralOrNone(id);
    m_alias.literal = LiteralOrNone(alias);
    m_description.literal = LiteralOrNone(description);
}

CZuIdentified::CZuIdentified(const CString& id, const CString& alias, const CString& description,
                             const CZuDocReference& docRef)
{
    OwnCopy(m_dwFlags, m_id, id, ownsId);
    OwnCopy(m_dwFlags, m_alias, alias, ownsAlias);
    OwnCopy(m_dwFlags, m_description, description, ownsDescription);
    AssignDocRef(docRef);
}

CZuIdentified::CZuIdentified(const CZuIdentified& src)
{
    if (src.m_dwFlags == 0) {
        m_docName = src.m_docName;
        m_chapter = src.m_chapter;
        m_id = src.m_id;
        m_alias = src.m_alias;
        m_description = src.m_description;
        return;
    }
    *this = src;
}

CZuIdentified& CZuIdentified::operator=(const CZuIdentified& src)
{
    if (this == &src) return *this;
    CopyField(m_dwFlags, m_docName, src.m_dwFlags, src.m_docName, ownsDocName);
    CopyField(m_dwFlags, m_chapter, src.m_dwFlags, src.m_chapter, ownsChapter);
    CopyField(m_dwFlags, m_id, src.m_dwFlags, src.m_id, ownsId);
    CopyField(m_dwFlags, m_alias, src.m_dwFlags, src.m_alias, ownsAlias);
    CopyField(m_dwFlags, m_description, src.m_dwFlags, src.m_description, ownsDescription);
    return *this;
}

CZuIdentified::~CZuIdentified()
{
    Release(m_dwFlags, ownsDocName, m_docName);
    Release(m_dwFlags, ownsChapter, m_chapter);
    Release(m_dwFlags, ownsId, m_id);
    Release(m_dwFlags, ownsAlias, m_alias);
    Release(m_dwFlags, ownsDescription, m_description);
}

void CZuIdentified::AssignDocRef(const CZuDocReference& docRef)
{
    CopyField(m_dwFlags, m_docName, docRef.m_dwFlags, docRef.m_docName, ownsDocName);
    CopyField(m_dwFlags, m_chapter, docRef.m_dwFlags, docRef.m_chapter, ownsChapter);
}

CZuDocReference CZuIdentified::GetDocRef() const
{
    CZuDocReference ref;
    CopyField(ref.m_dwFlags, ref.m_docName, m_dwFlags, m_docName, ownsDocName);
    CopyField(ref.m_dwFlags, ref.m_chapter, m_dwFlags, m_chapter, ownsChapter);
    return ref;
}

const char* CZuIdentified::GetIdText() const
{
    return Read(m_dwFlags, ownsId, m_id);
}
const char* CZuIdentified::GetAliasText() const
{
    return Read(m_dwFlags, ownsAlias, m_alias);
}
const char* CZuIdentified::GetDescriptionRaw() const
{
    return Read(m_dwFlags, ownsDescription, m_description);
}
const char* CZuIdentified::GetDocNameText() const
{
    return Read(m_dwFlags, ownsDocName, m_docName);
}
const char* CZuIdentified::GetChapterText() const
{
    return Read(m_dwFlags, ownsChapter, m_chapter);
}

bool CZuIdentified::IsEqual(const CZuIdentified& other) const
{
    return std::strcmp(GetIdText(), other.GetIdText()) == 0 && std::strcmp(GetAliasText(), other.GetAliasText()) == 0 &&
           std::strcmp(GetDescriptionRaw(), other.GetDescriptionRaw()) == 0 &&
           std::strcmp(GetDocNameText(), other.GetDocNameText()) == 0 &&
           std::strcmp(GetChapterText(), other.GetChapterText()) == 0;
}

CString CZuIdentified::GetDescriptionText() const
{
    CString text(GetDescriptionRaw());
    text.Trim();
    while (text.Replace("\t\t", "\t") > 0) {
    }
    text.Replace('\t', ' ');
    while (text.Replace("  ", " ") > 0) {
    }
    const std::string& s = text.str();
    if (s.find('\n') == std::string::npos) return text;
    // Every line break becomes CR LF followed by a two-blank indent; the first line is indented too.
    std::string out("  ");
    out.reserve(s.size() + 16);
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n') {
            if (i > 0 && s[i - 1] != '\r') out += '\r';
            out += "\n  ";
        } else {
            out += s[i];
        }
    }
    return CString(std::move(out));
}
