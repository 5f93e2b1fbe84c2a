#include "foundation/text/Formatted.h"

#include "platform/Exceptions.h"

#include <utility>

CZuFormatted& CZuFormatted::operator=(const CZuFormatted& src)
{
    if (this != &src) {
        CZuFormatted copy(src); // src may be one of this piece's sub-pieces
        *this = std::move(copy);
    }
    return *this;
}

CZuFormatted& CZuFormatted::LastSubItem()
{
    if (IsLeaf()) m_subItems.SetSize(1);
    return m_subItems[m_subItems.GetSize() - 1];
}

int32_t CZuFormatted::Add(const CZuFormatted& piece)
{
    CZuFormatted copy(piece);
    const int32_t index = m_subItems.GetSize();
    m_subItems.SetSize(index + 1);
    m_subItems[index] = std::move(copy);
    return index;
}

int32_t CZuFormatted::Add(CZuFormatted&& piece)
{
    CZuFormatted moved(std::move(piece)); // piece may be one of this piece's sub-pieces
    const int32_t index = m_subItems.GetSize();
    m_subItems.SetSize(index + 1);
    m_subItems[index] = std::move(moved);
    return index;
}

void CZuFormatted::InsertAt(const CZuFormatted& piece, int32_t index)
{
    if (index == -1)
        Add(piece);
    else
        InsertAt(index, piece, 1);
}

void CZuFormatted::InsertAt(int32_t index, const CZuFormatted& piece, int32_t count)
{
    if (index < 0 || count < 0) AfxThrowInvalidArgException();
    if (count == 0) return;
    const CZuFormatted copy(piece);
    const int32_t old = m_subItems.GetSize();
    if (index < old) {
        m_subItems.SetSize(old + count);
        for (int32_t i = old - 1; i >= index; --i)
            m_subItems[i + count] = std::move(m_subItems[i]);
    } else {
        m_subItems.SetSize(index + count);
    }
    for (int32_t i = index; i < index + count; ++i)
        m_subItems[i] = copy;
}

void CZuFormatted::Append(const CZuFormatted& other)
{
    const CArrayCompact<CZuFormatted> copies(other.m_subItems);
    const int32_t old = m_subItems.GetSize();
    m_subItems.SetSize(old + copies.GetSize());
    for (int32_t i = 0; i < copies.GetSize(); ++i)
        m_subItems[old + i] = copies[i];
}

void CZuFormatted::RemoveAt(int32_t index, int32_t count)
{
    const int32_t size = m_subItems.GetSize();
    if (index < 0 || count < 0 || index > size || count > size - index) AfxThrowInvalidArgException();
    for (int32_t i = index; i + count < size; ++i)
        m_subItems[i] = std::move(m_subItems[i + count]);
    m_subItems.SetSize(size - count);
}

void CZuFormatted::SetSize(int32_t count, int32_t growStep)
{
    if (count < 0) AfxThrowInvalidArgException();
    m_subItems.SetSize(count, growStep > count ? growStep : -1);
}

void CZuFormatted::AppendText(CString& out, int depth) const
{
    for (int i = 0; i < depth; ++i)
        out += '\t';
    out += m_strText;
    for (const CZuFormatted& sub : m_subItems) {
        out += "\r\n";
        sub.AppendText(out, depth + 1);
    }
}

CString CZuFormatted::ToText(int depth) const
{
    CString out;
    AppendText(out, depth);
    return out;
}
