// The include editors' rules without the toolkit: the text a new entry starts with, whether the
// edited list differs from the one at opening, the script extension given to a typed path, the
// entry check and the tooltips of both dialogs.
#pragma once

#include "platform/String.h"

#include <vector>

// The flowchart script extension.
constexpr const char* kZuScriptExtension = ".qdl";

// The entry editor's start text for entry index of list: the entry's path; for a new entry
// (index = count) the last entry's path, or empty for an empty list.
CString ZuIncludeEntryStartText(const std::vector<CString>& list, int32_t index);
// Another count, or any path different by exact comparison.
bool ZuIncludesDiffer(const std::vector<CString>& edited, const std::vector<CString>& atOpening);
// The path with its extension replaced by the script extension (empty stays empty); "\\" and
// "/" both end a folder.
CString ZuWithScriptExtension(const CString& path);
// The entry editor's check when its data is saved: the message, or null when accepted.
const char* ZuCheckIncludeEntry(const CString& text);
// The tooltip of a control of the list editor (355) or of the entry editor (359); empty when none.
CString ZuIncludesEditorTip(int32_t controlId);
CString ZuIncludeEditorTip(int32_t controlId);

// What Open does after its question ("Save changes to includes?"): stay, or open with or
// without the edits.
enum class EZuIncludesOpen
{
    Stay,
    OpenWithEdits,
    OpenDiscarding
};
// answer: the question's button (6 yes, 7 no, 2 cancel); not asked when the lists are equal.
EZuIncludesOpen ZuIncludesOpenDecision(bool differ, int32_t answer);
