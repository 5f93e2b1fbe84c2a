// The rich text that the workbench shows in its information windows: a reader of the RTF subset
// that the program writes (paragraphs and line breaks, bold, italic, tabs, escaped characters and
// hyperlink fields), plain-text link detection, the link field writer, and the rule for which
// link targets may be opened.
//
// The reader takes any bytes: unknown control words are skipped, destinations other than
// hyperlink fields ({\*...}, font and colour tables, info) are dropped, groups deeper than
// kZuMaxRtfDepth are flattened, and the text it returns is never longer than its input.
#pragma once

#include "platform/String.h"

#include <string>
#include <vector>

constexpr int kZuMaxRtfDepth = 64;

// A piece of text in one style; link is the target when the piece is a hyperlink.
struct CRichRun
{
    std::string text;
    bool bold = false;
    bool italic = false;
    std::string link;
    bool operator==(const CRichRun&) const = default;
};

// Paragraphs of runs; "\n" inside a run is a line break.
struct CRichDocument
{
    std::vector<std::vector<CRichRun>> paragraphs;
    // The document's text with "\n" between paragraphs.
    std::string PlainText() const;
};

// Whether the text begins as RTF ("{\rtf", blanks before it allowed).
bool ZuIsRtfText(const char* text);
// Reads RTF of the subset.
CRichDocument ZuReadRtfSubset(const std::string& rtf);
// Plain text as a document: one paragraph per line; with detectLinks, URLs (http://, https://,
// ftp://, mailto:, file:, www.) become links to themselves (www. to http://www.).
CRichDocument ZuPlainTextDocument(const std::string& text, bool detectLinks);

// The RTF hyperlink field of a target and its shown text; "\", "{" and "}" in both are escaped,
// and a quotation mark in the target becomes "%22" (it would end the target).
CString ZuRtfHyperlink(const char* url, const char* text);

// Whether a clicked link may be opened: http, https and mailto targets (scheme compared without
// regard to case); every other scheme, and anything without one, is refused.
bool ZuIsOpenableLink(const char* target);
