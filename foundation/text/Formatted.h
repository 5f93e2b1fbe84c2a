// CZuFormatted: structured text. A piece holds a text and an ordered list of sub-pieces, each
// again a piece, so that a tree of lines can be built, passed around and rendered later.
// A piece owns its sub-pieces; copying a piece copies its whole subtree.
#pragma once

#include "foundation/containers/ArrayCompact.h"
#include "platform/String.h"

#include <utility>

class CZuFormatted
{
public:
    CZuFormatted() = default;
    CZuFormatted(const char* text) : m_strText(text) {}
    CZuFormatted(const CString& text) : m_strText(text) {}
    CZuFormatted(CString&& text) noexcept : m_strText(std::move(text)) {}
    CZuFormatted(const CZuFormatted& src) = default;
    CZuFormatted(CZuFormatted&& src) noexcept = default;
    CZuFormatted& operator=(const CZuFormatted& src);
    CZuFormatted& operator=(CZuFormatted&& src) noexcept = default;
    // The text goes first, then the sub-pieces in index order.
    ~CZuFormatted() = default;

    const CString& GetText() const { return m_strText; }
    CString& GetText() { return m_strText; }
    void SetText(const CString& text) { m_strText = text; }

    int32_t GetSubItemCount() const { return m_subItems.GetSize(); }
    // The sub-piece at an index below the count (else an invalid argument).
    CZuFormatted& GetSubItem(int32_t index) { return m_subItems[index]; }
    const CZuFormatted& GetSubItem(int32_t index) const { return m_subItems[index]; }
    // The last sub-piece; a leaf first gets an empty one.
    CZuFormatted& LastSubItem();

    // Appends a deep copy of the piece; answers its index.
    int32_t Add(const CZuFormatted& piece);
    // Appends the piece itself (moved in); answers its index.
    int32_t Add(CZuFormatted&& piece);
    CZuFormatted& operator+=(const CZuFormatted& piece)
    {
        Add(piece);
        return *this;
    }
    // Index -1 appends; otherwise one copy goes to the index.
    void InsertAt(const CZuFormatted& piece, int32_t index);
    // count copies of the piece at the index: below the count later pieces move up; at or past
    // it the list first grows to index + count with empty pieces in the gap.
    void InsertAt(int32_t index, const CZuFormatted& piece, int32_t count);
    // Appends deep copies of other's sub-pieces (not other itself).
    void Append(const CZuFormatted& other);
    // Destroys count sub-pieces from the index; later ones move down.
    void RemoveAt(int32_t index, int32_t count = 1);
    // Sets the number of sub-pieces: new ones are empty, dropped ones destroyed.
    void SetSize(int32_t count, int32_t growStep = -1);
    // Destroys all sub-pieces.
    void RemoveSubItems() { m_subItems.SetSize(0); }

    bool IsLeaf() const { return m_subItems.GetSize() == 0; }
    bool IsEmpty() const { return IsLeaf() && m_strText.IsEmpty(); }

    // depth tabs and the text, then for each sub-piece CR LF and its text at depth + 1.
    CString ToText(int depth = 0) const;

private:
    void AppendText(CString& out, int depth) const;

    CArrayCompact<CZuFormatted> m_subItems;
    CString m_strText;
};
