// The private folder that holds one import's trace store: made with mkdtemp (0700) under
// $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp, marked with its owner's process id, removed with
// everything in it when its owner goes; folders whose owner no longer runs are swept.
#pragma once

#include "platform/String.h"

#include <sys/types.h>

// Where the store folders are made.
CString ZuTraceStoreRoot();

// Creates a file that did not exist, for reading and writing, 0600, never through a symbolic
// link; -1 with errno on failure.
int ZuCreatePrivateFile(const char* path);

class CTraceStoreFolder
{
public:
    // Makes the folder under the root (ZuTraceStoreRoot when empty); IsValid is false on failure.
    explicit CTraceStoreFolder(const char* root = nullptr);
    ~CTraceStoreFolder();
    CTraceStoreFolder(const CTraceStoreFolder&) = delete;
    CTraceStoreFolder& operator=(const CTraceStoreFolder&) = delete;

    bool IsValid() const { return !m_path.IsEmpty(); }
    const CString& GetPath() const { return m_path; }
    // Removes the folder and every file in it now.
    void Remove();

    // The prefix of the folders' names.
    static constexpr const char* kPrefix = "Tessvar-store-";

private:
    CString m_path;
};

// Removes the store folders under the root that belong to this user and whose owner process no
// longer runs (or that name none); the number removed.
int ZuSweepStaleTraceStores(const char* root = nullptr);
