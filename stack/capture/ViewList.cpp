// Packet-list rows: deep copies of column texts, frame header rows, addresses, and the tree
// flags that decide which rows of a message are shown.
#include "foundation/net/SockAddr.h"
#include "stack/capture/DecodedMessage.h"

void CViewDataTexts::AssignPtr(std::unique_ptr<CViewDataTexts>& target, const CViewDataTexts* source)
{
    if (!source) {
        target.reset();
        return;
    }
    if (target.get() == source) return;
    if (!target) target = std::make_unique<CViewDataTexts>();
    *target = *source;
}

view_data& view_data::operator=(const view_data& o)
{
    if (this == &o) return *this;
    kind = o.kind;
    dwMessageNumber = o.dwMessageNumber;
    wIndex = o.wIndex;
    text = o.text;
    treeFlags = o.treeFlags;
    flags = o.flags;
    level = o.level;
    wNodeNumber = o.wNodeNumber;
    nFirstBit = o.nFirstBit;
    nLastBit = o.nLastBit;
    strBitPattern = o.strBitPattern;
    CViewDataTexts::AssignPtr(pTexts, o.pTexts.get());
    return *this;
}

CViewDataTexts& view_data::Columns()
{
    if (!pTexts) pTexts = std::make_unique<CViewDataTexts>();
    return *pTexts;
}

void view_data::MakeFrameHeader(DWORD seconds, DWORD nanoseconds, ULONGLONG secondTime)
{
    kind = kindHeader;
    CViewDataTexts& c = Columns();
    c.dwTimeSeconds = seconds;
    c.dwTimeNanoseconds = nanoseconds;
    c.qwSecondTime = secondTime;
}

void view_data::SetAddresses(const CSockAddr& source, const CSockAddr& destination)
{
    CViewDataTexts& c = Columns();
    c.texts[CViewDataTexts::colSource] = source.ToString(true);
    c.texts[CViewDataTexts::colDestination] = destination.ToString(true);
}

void CViewList::AppendRow(DWORD kind, DWORD attribute, const CString& text)
{
    view_data& row = AddEmptyRow();
    row.kind = static_cast<WORD>(kind);
    row.flags = static_cast<WORD>(attribute);
    row.text = text;
}

size_t CViewList::CountRows(bool shownOnly) const
{
    if (!shownOnly) return size();
    size_t n = 0;
    for (const view_data& r : *this)
        if (r.treeFlags & view_data::treeShown) ++n;
    return n;
}

const view_data* CViewList::FirstRow(bool shownOnly) const
{
    for (const view_data& r : *this)
        if (!shownOnly || (r.treeFlags & view_data::treeShown)) return &r;
    return nullptr;
}

void CViewList::SetTreeFlags(bool /*trace*/, const void* /*expansion*/)
{
    size_t groupStart = 0;
    WORD nextNode = 2;
    for (size_t i = 0; i < size(); ++i) {
        view_data& r = (*this)[i];
        const bool first = i == 0 || (*this)[i - 1].dwMessageNumber != r.dwMessageNumber;
        if (first) {
            groupStart = i;
            nextNode = 2;
        }
        r.wIndex = static_cast<WORD>(i - groupStart);
        r.treeFlags = 0;
        if (first) {
            r.treeFlags = view_data::treeShown;
            if (r.kind == view_data::kindHeader || r.kind == view_data::kindFrameHeader ||
                r.kind == view_data::kindFrameHeader13) {
                r.treeFlags |= view_data::treeParent;
                r.wNodeNumber = 1;
            }
            continue;
        }
        // A following row is a parent when the next row of its message lies deeper; a dump line
        // without a level never is.
        if (r.kind == view_data::kindTextDump && r.level == view_data::none16) continue;
        if (i + 1 < size()) {
            const view_data& next = (*this)[i + 1];
            if (next.dwMessageNumber == r.dwMessageNumber && next.level != view_data::none16 && next.level > r.level) {
                r.treeFlags |= view_data::treeParent;
                r.wNodeNumber = nextNode++;
            }
        }
    }
}
