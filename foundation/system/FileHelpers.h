// File-system helpers: path parts, existence tests, temporary and collision-free names, whole-file
// and block reads and writes, recursive copy, delete and directory creation, wildcard file lists
// and ZIP packing. None of them shows a message; they report by result (only ZuReadFileText
// raises a CFileException).
//
// Paths use "/"; "\\" is also taken as a separator when paths are split. A drive-letter path
// ("C:...") or a UNC path counts as absolute (and does not exist here). Directory walks never
// follow symbolic links: recursive delete and copy never leave the tree they were given.
#pragma once

#include "foundation/containers/ArrayEx.h"
#include "platform/String.h"
#include "platform/Types.h"

#include <functional>

// Path parts.
CString ZuGetFileDir(const char* path, bool keepSlash = false); // drive and directory
CString ZuGetFileExt(const char* path, bool lowerCase = false); // extension with its dot
CString ZuGetFileName(const char* path);                        // title and extension
CString ZuGetFileTitle(const char* path);                       // title without extension
CString ZuStripFileExt(const char* path);                       // the path without its extension
bool ZuIsAbsolutePath(const char* path);
bool ZuFileExists(const char* path); // exists and is not a directory
bool ZuDirExists(const char* path);  // exists and is a directory
uint64_t ZuGetFileSize(const char* path);

// Names.
CString ZuGetTempPath(); // $TMPDIR or /tmp, without a trailing slash
// Creates a new empty file with a unique name in the temporary folder; its path, or empty.
CString ZuGetTempFileName(const char* prefix);
// Turns an existing path into "base(n).ext" (n = 2, 3, ...) that does not exist yet; a path
// that does not exist stays unchanged.
void ZuMakeUniqueFileName(CString& path);
// Makes a relative name a full path against base; empty or absolute names stay. False when no
// full path can be made.
bool ZuMakeFullPath(const char* base, CString& name);

// Files.
// Reads the whole file; open and read errors raise CFileException.
void ZuReadFileText(const char* path, CString& text);
bool ZuReadFileBlock(const char* path, void* buffer, size_t length, uint64_t offset = 0, bool exact = true);
// Writes a block. create: a missing file is created, and with position >= 0 an existing one is
// emptied first. position > 0 seeks from the start, < 0 to position + 1 bytes from the end
// (-1 appends), 0 writes at the start. Without data only the open (and creation) happens.
bool ZuWriteFileBlock(const char* path, const void* data, size_t length, bool create, int64_t position = 0);
// Deletes a file that is not read-only (a symbolic link is removed itself).
bool ZuDeleteFile(const char* path);

// Folders.
bool ZuCreateDirPath(const char* path);
bool ZuCreateFileDir(const char* path);
// Deletes a folder tree; true also when there is no such folder. Read-only files are kept (and
// make the result false); symbolic links are removed, never followed.
bool ZuDeleteFolder(const char* path);

// Accepts a file (its full path) for copying.
using ZuCopyFilter = std::function<bool(const CString& path)>;
// Told the progress position; false stops the copy.
using ZuCopyProgress = std::function<bool(int32_t position)>;
enum
{
    ZU_COPY_DONE = 0,
    ZU_COPY_FAILED = 1,
    ZU_COPY_STOPPED = 2
};
// Copies the files of folder (a folder at or below root) to target + their path below root.
// A folder at or inside target is not walked. Symbolic links are copied as links; an existing
// destination is replaced unless it is read-only (then the copy fails).
int ZuCopyFolder(const char* root, const char* folder, const char* target, const ZuCopyFilter& filter = nullptr,
                 const ZuCopyProgress& progress = nullptr, int32_t base = 0, double step = 0,
                 int32_t* counter = nullptr);

// Appends the files of a folder (and, with recurse, of its subfolders) to the list. patterns:
// wildcard tokens separated by ";", "," or "|" ("*" and "*.*" mean all files).
void ZuFindFiles(const char* folder, CArrayEx<CString>& list, const char* patterns = nullptr, bool recurse = false);

// Packs a file or a folder's content into a new ZIP archive (an existing one is replaced).
bool ZuZip(const char* source, const char* zipPath);
