#include "ui/panes/model/FormattedRows.h"

#include "foundation/text/StringHelpers.h"

#include <cstring>

namespace {

// Cuts the first row line off rest: up to the next line break, and within a line at most 200
// characters broken after a blank among the last 10, also when a line break follows later.
void CutRowLine(CString& rest, CString& line)
{
    const char* text = rest.GetString();
    const char* lineBreak = std::strpbrk(text, "\r\n");
    const int length = lineBreak ? static_cast<int>(lineBreak - text) : rest.GetLength();
    if (!lineBreak || length <= kZuRowLineWidth) {
        ZuCutLine(rest, kZuRowLineWidth, kZuRowLineLookBack, line, " ");
        return;
    }
    CString head = rest.Left(length);
    const CString tail = rest.Mid(length);
    ZuCutLine(head, kZuRowLineWidth, kZuRowLineLookBack, line, " ");
    rest = head + tail;
}

} // namespace

std::vector<CString> ZuFormattedLines(const CString& text, bool wrap)
{
    std::string flat = text.GetString();
    for (char& c : flat)
        if (c == '\t') c = ' ';
    CString rest(flat.c_str());
    std::vector<CString> lines;
    bool previousMarked = false;
    do {
        const bool hasLineBreak = std::strstr(rest.GetString(), "\r\n") != nullptr;
        CString line;
        if (wrap) {
            CutRowLine(rest, line);
        } else {
            line = rest;
            rest = CString();
        }
        if (previousMarked) line = CString("...") + line;
        previousMarked = !hasLineBreak && !rest.IsEmpty();
        if (previousMarked) line += " ...";
        lines.push_back(line);
    } while (!rest.IsEmpty());
    return lines;
}

HTREEITEM ZuInsertFormatted(CTreeItems& tree, HTREEITEM parent, int image, int childImage, const CZuFormatted& piece,
                            bool skipOwnText, bool skipChildren, HTREEITEM* inOut, bool wrap, HTREEITEM after)
{
    HTREEITEM first = parent;
    HTREEITEM last = nullptr;
    if (!skipOwnText) {
        first = nullptr;
        HTREEITEM target = inOut ? *inOut : nullptr;
        HTREEITEM previous = after;
        for (const CString& line : ZuFormattedLines(piece.GetText(), wrap)) {
            HTREEITEM item;
            if (!first && target) {
                tree.SetItemText(target, target->text + line);
                if (image != -1) {
                    target->image = image;
                    target->selectedImage = image;
                }
                item = target;
            } else {
                item = tree.InsertItem(line, parent, previous, first ? 0 : image, first ? 0 : image);
            }
            if (!first) first = item;
            previous = item;
            if (inOut) *inOut = item;
        }
        last = previous;
    }
    if (!skipChildren) {
        const int subImage = childImage == -1 ? image : childImage;
        HTREEITEM position = TVI_LAST;
        for (int32_t i = 0; i < piece.GetSubItemCount(); ++i) {
            HTREEITEM lastOfPiece = nullptr;
            ZuInsertFormatted(tree, first, subImage, subImage, piece.GetSubItem(i), false, false, &lastOfPiece, wrap,
                              position);
            if (lastOfPiece) position = lastOfPiece;
            last = lastOfPiece ? lastOfPiece : last;
        }
        if (skipOwnText && inOut && last) *inOut = last;
    }
    return first;
}
