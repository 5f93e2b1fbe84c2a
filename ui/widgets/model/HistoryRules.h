// The search histories of the find dialogs: a most-recently-used list of texts kept in the user's
// profile under "<section>\Find" (and "\Replace", "\Folder"), values "0" to "15", newest first.
// The rules apart from any combo box; the windows keep their combos in step with a list.
#pragma once

#include "platform/String.h"

#include <functional>
#include <vector>

// Entries a history keeps in the profile.
constexpr int kZuHistorySize = 16;

// Moves text to the top of a list: an entry equal to it without regard to case is removed and the
// text is inserted at position 0. An empty text changes nothing. The list in memory is not cut.
// Answers whether the list changed.
bool ZuMoveTextToTop(std::vector<CString>& list, const CString& text);

// The first entry equal to text without regard to case, -1 when none.
int ZuFindHistoryEntry(const std::vector<CString>& list, const CString& text);

// Profile access by section and value name; sections keep their "\" between levels.
using ZuProfileReader = std::function<CString(const CString& section, const CString& entry)>;
using ZuProfileWriter = std::function<bool(const CString& section, const CString& entry, const CString& text)>;

// The non-empty texts of the values "0" to "15" of the section, in order.
std::vector<CString> ZuLoadHistory(const CString& section, const ZuProfileReader& read);
// Writes the non-empty entries from index 0 while the index is below both the list's size and
// 16, each under its own index. Values of higher indexes already in the profile stay. Answers
// false when a write failed.
bool ZuSaveHistory(const CString& section, const std::vector<CString>& list, const ZuProfileWriter& write);

// The per-user store of the running program (Software/Tessvar/Marlowin/<section>, "\" becoming
// "/"), used when no application object gives its own profile.
CString ZuProfileKeyPath(const CString& registryKey, const CString& profileName, const CString& section);
CString ZuReadUserProfile(const CString& section, const CString& entry);
bool ZuWriteUserProfile(const CString& section, const CString& entry, const CString& text);
